/*
 * Shows one attendance record as a card with author, time, customer name and place. The
 * constructor builds the views, setAttendance fills them from a record and asks for a new layout,
 * and layoutSubviews decides from the customer label's text where the place goes. A tap on the
 * author's icon hands the held record to iconClick, so the owner of the row decides what opens.
 */
#include "work/attendances/QZReceiveAttendanceTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "work/attendances/QZAttendance.h"

using namespace platform;

QZReceiveAttendanceTableViewCell::QZReceiveAttendanceTableViewCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(Color::clear());
    auto background = bundleImage("me_approval_info");
    // The image may be missing; the card then has no picture behind it, but its labels still work.
    if (background)
        background = background->resizableImage({ 15, 51, 15, 51 });
    // The insets keep the picture's borders at their own size while its middle stretches to the
    // card.
    backImageView = std::make_shared<ImageView>(background);
    icon = std::make_shared<MLSCircleRemoteImageButton>(Rect { 0, 0, 40, 40 });
    icon->tapBlock = [this] { iconButtonClick(); };
    fromUserNameLabel = std::make_shared<Label>();
    fromUserNameLabel->setFont(Font::systemFont(14));
    fromUserNameLabel->setTextColor(Color::rgb(51, 51, 51));
    timeLabel = std::make_shared<Label>();
    timeLabel->setFont(Font::systemFont(12));
    timeLabel->setTextColor(Color::rgb(153, 153, 153));
    timeLabel->setTextAlignment(TextAlignment::Right);
    customerNameLabel = std::make_shared<Label>();
    customerNameLabel->setFont(Font::systemFont(15));
    customerNameLabel->setTextColor(Color::rgb(51, 51, 51));
    placeLabel = std::make_shared<Label>();
    placeLabel->setFont(Font::systemFont(13));
    placeLabel->setTextColor(Color::rgb(102, 102, 102));
    // The order matters: later views lie over earlier ones, so the background has to come first or
    // it would cover the texts.
    for (const auto& view : std::initializer_list<std::shared_ptr<View>> { backImageView, icon, fromUserNameLabel,
                                                                           timeLabel, customerNameLabel, placeLabel })
        contentView()->addSubview(view);
}

QZReceiveAttendanceTableViewCell::~QZReceiveAttendanceTableViewCell() = default;

void QZReceiveAttendanceTableViewCell::setAttendance(const std::shared_ptr<QZAttendance>& attendance)
{
    // A null record leaves the row as it stands. For one that would look the same, attendance_
    // stays the earlier object, which has the same id and author.
    if (!attendance || attendance == attendance_ || (attendance_ && attendance_->showsSameAs(*attendance)))
        return;
    attendance_ = attendance;
    if (attendance->createdByUser())
        qrb::qrb_setContact(*icon, attendance->createdByUser());
    // Every label is written, with an empty text for a missing value, so nothing of a previous
    // record stays in a reused row.
    customerNameLabel->setText(attendance->customerName().value_or(""));
    placeLabel->setText(attendance->place().value_or(""));
    fromUserNameLabel->setText(attendance->createdByUser() ? attendance->createdByUser()->fullname() : "");
    timeLabel->setText(attendance->time() ? formatedDateStringStyle9(*attendance->time()) : "");
    // The place's position depends on whether there is a customer name, so a change of texts calls
    // for a new layout.
    setNeedsLayout();
}

// Does nothing until the row has both a callback and a record.
void QZReceiveAttendanceTableViewCell::iconButtonClick()
{
    if (iconClick && attendance_)
        iconClick(attendance_);
}

void QZReceiveAttendanceTableViewCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    icon->cancelCurrentImageLoad();
}

void QZReceiveAttendanceTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    backImageView->setFrame({ 10, 6, width - 20, kRowHeight - 12 });
    icon->setFrame({ 20, 16, 40, 40 });
    fromUserNameLabel->setFrame({ 70, 16, width - 70 - 120, 20 });
    timeLabel->setFrame({ width - 130, 16, 110, 20 });
    customerNameLabel->setFrame({ 70, 40, width - 90, 20 });
    // A record without a title shows its place right under the author, not
    // under an empty line.
    const bool titled = !customerNameLabel->text().empty();
    // Set on both paths, so a row reused for a record with a name shows the label again.
    customerNameLabel->setHidden(!titled);
    // With a name the place sits at 64, below the name's 40 to 60; without one it moves up to 40.
    placeLabel->setFrame({ 70, titled ? 64.0 : 40.0, width - 90, 20 });
}
