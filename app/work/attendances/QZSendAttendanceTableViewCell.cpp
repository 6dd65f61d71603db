/*
 * Lays out one sent record as a time column on the left with the customer and the place beside it.
 * The constructor builds the three labels once; setAttendance then only swaps their texts, and
 * layoutSubviews fits them to the row's width. The record kept is the one iconButtonClick hands to
 * the callback.
 */
#include "work/attendances/QZSendAttendanceTableViewCell.h"

#include "SDK/categories/StringDateDisplay.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "work/attendances/QZAttendance.h"

using namespace platform;

QZSendAttendanceTableViewCell::QZSendAttendanceTableViewCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    timeLabel = std::make_shared<Label>();
    timeLabel->setFont(Font::systemFont(12));
    timeLabel->setTextColor(Color::rgb(153, 153, 153));
    customerLabel = std::make_shared<Label>();
    customerLabel->setFont(Font::systemFont(15));
    customerLabel->setTextColor(Color::rgb(51, 51, 51));
    placeLabel = std::make_shared<Label>();
    placeLabel->setFont(Font::systemFont(13));
    placeLabel->setTextColor(Color::rgb(102, 102, 102));
    for (const auto& label : { timeLabel, customerLabel, placeLabel })
        contentView()->addSubview(label);
}

void QZSendAttendanceTableViewCell::setAttendance(const std::shared_ptr<QZAttendance>& attendance)
{
    // A record that merely looks the same also returns here, so attendance_ keeps the earlier
    // object.
    if (!attendance || attendance == attendance_ || (attendance_ && attendance_->showsSameAs(*attendance)))
        return;
    attendance_ = attendance;
    // A missing value becomes an empty text, or a reused row would still show the previous
    // record's.
    timeLabel->setText(attendance->time() ? formatedDateStringStyle7(*attendance->time()) : "");
    customerLabel->setText(attendance->customerName().value_or(""));
    placeLabel->setText(attendance->place().value_or(""));
}

void QZSendAttendanceTableViewCell::iconButtonClick()
{
    if (iconClick && attendance_)
        iconClick(attendance_);
}

void QZSendAttendanceTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    timeLabel->setFrame({ 20, 16, 60, 20 });
    // Starts at 90 and leaves 20 on the right: a width of 320 gives 210.
    customerLabel->setFrame({ 90, 16, width - 110, 20 });
    placeLabel->setFrame({ 90, 44, width - 110, 40 });
}
