/*
 * Builds and fills a table row holding two header-and-value pairs, the required time on the left
 * and the punch time on the right. The constructor creates the four labels once, so later updates
 * through updateWithRequriedTime just replace their text. layoutSubviews works out the frames
 * separately, from the content view's current size.
 */
#include "work/attendances/QRBKaoqinCheckinListCell.h"

#include "platform/ui/Label.h"
#include "work/attendances/QRBKaoqinDateFormats.h"
#include "work/attendances/QRBKaoqinManager.h"

using namespace platform;

namespace {

std::shared_ptr<Label> rowLabel(double size, Color color, TextAlignment alignment)
{
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor({ 0, 0, 0, 0 });
    return label;
}

} // namespace

QRBKaoqinCheckinListCell::QRBKaoqinCheckinListCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier)
{
    const Color grey = Color::rgb(136, 136, 136);
    const Color dark = Color::rgb(51, 51, 51);
    requiredTimeHeaderLabel = rowLabel(14, grey, TextAlignment::Left);
    requiredTimeLabel = rowLabel(16, dark, TextAlignment::Left);
    checkInTimeHeaderLabel = rowLabel(14, grey, TextAlignment::Right);
    // This header's text is fixed, so it is set once here; the left header's title arrives with
    // each update.
    checkInTimeHeaderLabel->setText("打卡时间");
    checkInTimeLabel = rowLabel(16, dark, TextAlignment::Right);
    for (const auto& label : { requiredTimeHeaderLabel, requiredTimeLabel, checkInTimeHeaderLabel, checkInTimeLabel })
        contentView()->addSubview(label);
}

void QRBKaoqinCheckinListCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Size size = contentView()->bounds().size;
    // The 15-point margins come off first and the rest is halved. At width 375, half is 172.5: the
    // left pair spans 15 to 187.5, the right header 187.5 to 300 and the punch time 300 to 360.
    const double half = (size.width - 30) / 2;
    requiredTimeHeaderLabel->setFrame({ 15, 0, 70, size.height });
    requiredTimeLabel->setFrame({ 85, 0, half - 70, size.height });
    checkInTimeHeaderLabel->setFrame({ 15 + half, 0, half - 60, size.height });
    checkInTimeLabel->setFrame({ size.width - 75, 0, 60, size.height });
}

void QRBKaoqinCheckinListCell::updateWithRequriedTime(std::optional<double> requiredTime,
                                                      const std::string& requiredTimeTitle,
                                                      std::optional<double> checkinTime, unsigned displayMode)
{
    requiredTimeHeaderLabel->setText(requiredTimeTitle);
    // The mode changes just the required time; the punch time below is set whatever the mode.
    if (displayMode == QRBKaoqinManager::kDisplayNotScheduled)
        requiredTimeLabel->setText("未排班");
    else if (displayMode == QRBKaoqinManager::kDisplayRestDay)
        requiredTimeLabel->setText("休息日");
    else
        requiredTimeLabel->setText(formatedDateWithShortStyle1(requiredTime));
    checkInTimeLabel->setText(formatedDateWithShortStyle1(checkinTime));
}
