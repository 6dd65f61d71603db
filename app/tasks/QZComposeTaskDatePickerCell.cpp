/*
 * Draws a row with a caption, a date and a switch, and keeps these in step with the picker the
 * base class opens. A tap on the button or a change of the switch moves the picker, and the
 * handler then sets the switch or the date label to match. The base holds the date, but date()
 * passes it on only while the switch is on. Rows come from create(), because the other methods
 * count on the views made in build().
 */
#include "tasks/QZComposeTaskDatePickerCell.h"

#include <cmath>

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

namespace {

constexpr double kRowInset = 15;
constexpr double kSwitchWidth = 51;
constexpr double kSwitchHeight = 31;
constexpr double kCaptionWidth = 80;

} // namespace

std::shared_ptr<QZComposeTaskDatePickerCell> QZComposeTaskDatePickerCell::create(platform::Rect frame)
{
    auto row = std::make_shared<QZComposeTaskDatePickerCell>(frame);
    row->build();
    row->awakeFromNib();
    return row;
}

QZComposeTaskDatePickerCell::QZComposeTaskDatePickerCell(platform::Rect frame)
    : QZClickExpandDatePickerCell(frame)
{
}

// Runs from create() and not from the constructor: weak_from_this() is empty until a shared_ptr
// owns the row, and both handlers would then do nothing.
void QZComposeTaskDatePickerCell::build()
{
    setBackgroundColor(platform::Color::whiteColor());
    auto band = contentView();
    captionLabel_ = std::make_shared<platform::Label>();
    captionLabel_->setText("截止时间");
    captionLabel_->setFont(platform::Font::systemFont(16));
    captionLabel_->setTextColor(platform::Color::hex(0x333333));
    band->addSubview(captionLabel_);
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(15));
    label->setTextColor(platform::Color::hex(0x666666));
    label->setTextAlignment(platform::TextAlignment::Right);
    label->setAccessibilityIdentifier("QZComposeTask.dueDate");
    band->addSubview(label);
    setDateLabel(label);
    dueDateButton_ = std::make_shared<platform::Button>();
    dueDateButton_->setAccessibilityIdentifier("QZComposeTask.dueDateRow");
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    dueDateButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto row = std::dynamic_pointer_cast<QZComposeTaskDatePickerCell>(weak.lock()))
            row->changeValueButtonClicked();
    });
    band->addSubview(dueDateButton_);
    toggleSwitch_ = std::make_shared<platform::Switch>();
    toggleSwitch_->setAccessibilityIdentifier("QZComposeTask.dueDateSwitch");
    toggleSwitch_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto row = std::dynamic_pointer_cast<QZComposeTaskDatePickerCell>(weak.lock()))
            row->switchValueChanged();
    });
    band->addSubview(toggleSwitch_);
    showDate(false);
}

void QZComposeTaskDatePickerCell::awakeFromNib()
{
    // Taken while the frame still has its collapsed height. layoutSubviews() works from this
    // value, so the caption, date and switch stay in the top band when the row grows.
    setBaseHeight(long(std::floor(frame().height())));
    setDatePickerMode(platform::DatePickerMode::DateAndTime);
}

void QZComposeTaskDatePickerCell::layoutSubviews()
{
    QZClickExpandDatePickerCell::layoutSubviews();
    const double width = bounds().width();
    const double band = double(baseHeight());
    captionLabel_->setFrame({ kRowInset, 0, kCaptionWidth, band });
    // In a row 375 wide and 44 high the switch starts at 375 - 15 - 51 = 309, 6.5 down. The button
    // then ends at 301 and the date label runs from 95 to 301.
    toggleSwitch_->setFrame({ width - kRowInset - kSwitchWidth, (band - kSwitchHeight) / 2, kSwitchWidth, kSwitchHeight });
    // The row's tap area stops short of the switch.
    dueDateButton_->setFrame({ 0, 0, std::max(0.0, toggleSwitch_->frame().minX() - 8), band });
    if (auto label = dateLabel())
        label->setFrame({ kRowInset + kCaptionWidth, 0, std::max(0.0, toggleSwitch_->frame().minX() - 8 - kRowInset - kCaptionWidth), band });
}

void QZComposeTaskDatePickerCell::showDate(bool shown)
{
    if (auto label = dateLabel())
        label->setHidden(!shown);
}

// Closing the picker by a tap leaves the switch on and the date in view.
void QZComposeTaskDatePickerCell::changeValueButtonClicked()
{
    toggleExpand();
    if (expanded()) {
        toggleSwitch_->setOn(true, true);
        showDate(true);
    }
}

void QZComposeTaskDatePickerCell::switchValueChanged()
{
    const bool on = toggleSwitch_->isOn();
    changeExpandTo(on);
    showDate(on);
}

// An empty date goes to the base but leaves the switch and the label as they were.
void QZComposeTaskDatePickerCell::setDate(std::optional<double> date)
{
    QZClickExpandDatePickerCell::setDate(date);
    if (date) {
        toggleSwitch_->setOn(true, true);
        showDate(true);
    }
}

std::optional<double> QZComposeTaskDatePickerCell::date() const
{
    // The switch is null until build() has run, which counts as off.
    if (!toggleSwitch_ || !toggleSwitch_->isOn())
        return std::nullopt;
    return QZClickExpandDatePickerCell::date();
}
