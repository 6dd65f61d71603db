/*
 * Shows the publicity period as one row with a caption, the last day and a switch, and opens a
 * date picker beneath it. The row button, the switch and the picker each change the state, refresh
 * the label and then report through one callback. The switch decides whether the period is on; the
 * date lives in the base class and is kept even while the label is hidden. A default date should
 * be set before use, or the current time is taken the first time the switch goes off.
 */
#include "work/QZComposeAnnouncementDatePickerCell.h"

#include <cmath>
#include <ctime>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

namespace {

constexpr double kAnnouncementDay = 86400;

} // namespace

QZComposeAnnouncementDatePickerCell::QZComposeAnnouncementDatePickerCell(platform::Rect frame)
    : QZClickExpandDatePickerCell(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    contentView()->setBackgroundColor(platform::Color::whiteColor());
    caption_ = std::make_shared<platform::Label>(platform::Rect(14, 12, 80, 20));
    caption_->setText("置顶公示");
    caption_->setFont(platform::Font::systemFont(16));
    auto label = std::make_shared<platform::Label>(platform::Rect(100, 12, 160, 20));
    label->setTextColor(platform::Color::hex(0x999999));
    label->setFont(platform::Font::systemFont(15));
    dueDateButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, frame.size.width - 70, kCellHeight));
    dueDateButton_->setAccessibilityIdentifier("QZComposeAnnouncement.periodRow");
    toggleSwitch_ = std::make_shared<platform::Switch>(platform::Rect(frame.size.width - 65, 7, 51, 31));
    toggleSwitch_->setAccessibilityIdentifier("QZComposeAnnouncement.period");
    contentView()->addSubview(caption_);
    contentView()->addSubview(label);
    contentView()->addSubview(dueDateButton_);
    contentView()->addSubview(toggleSwitch_);
    setDateLabel(label);
    setBaseHeight(long(kCellHeight));
    // The switch starts off, and the label is shown only while it is on.
    label->setHidden(true);

    dueDateButton_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) {
        changeValueButtonClicked();
    });
    toggleSwitch_->addTarget(platform::ControlEvent::ValueChanged, [this](platform::Control&) {
        switchValueChanged();
    });
    // Runs when the picker's value changes; the label is refreshed before the owner hears of it.
    setDatePickerValueChangedBlock([this] {
        updateTitleLabel();
        reportPeriod();
    });
}

std::string QZComposeAnnouncementDatePickerCell::dateLabelTextForDate(double secondsSince1970)
{
    // Shift to local time, then count whole days. At UTC+8, 61200 seconds becomes 90000, which is
    // day 1, so the text is "1970-1-2 23:59". Floor, unlike a plain cast, also keeps moments
    // before 1970 on the right day.
    const auto day = std::int64_t(std::floor((secondsSince1970 + platform::TimeZone::secondsFromGMT(secondsSince1970)) / kAnnouncementDay));
    // The shift is already in the day number, so gmtime_r must read it as UTC; localtime_r would
    // shift it twice.
    const std::time_t midday = std::time_t(day * kAnnouncementDay + kAnnouncementDay / 2);
    std::tm parts {};
    gmtime_r(&midday, &parts);
    // Month and day are not padded with zeros, and the time is fixed text.
    return std::to_string(parts.tm_year + 1900) + "-" + std::to_string(parts.tm_mon + 1) + "-"
        + std::to_string(parts.tm_mday) + " 23:59";
}

void QZComposeAnnouncementDatePickerCell::updateTitleLabel()
{
    if (!dateLabel())
        return;
    const bool on = toggleSwitch_ && toggleSwitch_->isOn();
    dateLabel()->setText(date() ? dateLabelTextForDate(*date()) : std::string());
    dateLabel()->setHidden(!on);
}

void QZComposeAnnouncementDatePickerCell::changeValueButtonClicked()
{
    toggleExpand();
    // Closing the picker by the row leaves the period on; only the switch turns it off.
    if (expanded() && toggleSwitch_ && !toggleSwitch_->isOn()) {
        toggleSwitch_->setOn(true, true);
        updateTitleLabel();
        reportPeriod();
    }
}

void QZComposeAnnouncementDatePickerCell::switchValueChanged()
{
    const bool on = toggleSwitch_ && toggleSwitch_->isOn();
    if (!on) {
        // Off goes back to the default date, so on again starts from there.
        if (!defaultDate_)
            defaultDate_ = platform::RunLoop::main().now();
        // Reset before the report below, so the owner is told of "off" together with the default
        // date.
        setDate(defaultDate_);
    }
    changeExpandTo(on);
    updateTitleLabel();
    reportPeriod();
}

void QZComposeAnnouncementDatePickerCell::viewWillChangeExpand(bool expanded)
{
    // Opening shows the picker's date, which starts at the date the row had.
    if (expanded && date())
        datePicker()->setDate(*date());
    QZClickExpandDatePickerCell::viewWillChangeExpand(expanded);
    // Called after the base has done its part, so the text follows the date that is then current.
    updateTitleLabel();
}

void QZComposeAnnouncementDatePickerCell::reportPeriod()
{
    if (onPeriodChange)
        onPeriodChange(toggleSwitch_ && toggleSwitch_->isOn(), date());
}

void QZComposeAnnouncementDatePickerCell::layoutSubviews()
{
    QZClickExpandDatePickerCell::layoutSubviews();
    const double width = bounds().width();
    caption_->setFrame(platform::Rect(14, 12, 80, 20));
    if (dateLabel())
        dateLabel()->setFrame(platform::Rect(100, 12, std::max(0.0, width - 180), 20));
    // The button stops 5 points short of the switch, so the two do not compete for touches. At
    // width 320 it ends at 250 and the switch starts at 255. The lower bound of 0 keeps a very
    // narrow cell from getting a negative width.
    dueDateButton_->setFrame(platform::Rect(0, 0, std::max(0.0, width - 70), kCellHeight));
    toggleSwitch_->setFrame(platform::Rect(width - 65, 7, 51, 31));
}
