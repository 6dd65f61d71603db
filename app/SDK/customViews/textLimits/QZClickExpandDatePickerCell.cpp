/*
 * Shows a date in a label and, once opened, in a date picker under it, keeping both in step with
 * one stored date. Setters, the picker's change event and opening write the date or format first
 * and then run updateUI, which pushes it to the label and the picker. Opening and closing go
 * through internalExpand: a virtual hook, the host's block, then a second hook on the main queue.
 * The picker is made only when asked for, so a row that stays closed need not carry one.
 */
#include "SDK/customViews/textLimits/QZClickExpandDatePickerCell.h"

#include "SDK/customViews/textLimits/DateExpandCell.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr const char* kExpandCellDefaultFormat = "yyyy-M-d HH:mm";
constexpr double kExpandCellInset = 15;

} // namespace

QZClickExpandDatePickerCell::QZClickExpandDatePickerCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier))
{
    internalInit();
}

QZClickExpandDatePickerCell::QZClickExpandDatePickerCell(platform::Rect frame)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, {})
{
    setFrame(frame);
    internalInit();
}

void QZClickExpandDatePickerCell::internalInit()
{
    datePickerMode_ = platform::DatePickerMode::Date;
    dateFormat_ = kExpandCellDefaultFormat;
    // The picker waits below the collapsed band; only a row opened to
    // contentHeight shows it.
    setClipsToBounds(true);
    dateLabel_ = std::make_shared<platform::Label>();
    dateLabel_->setFont(platform::Font::systemFont(15));
    dateLabel_->setTextColor(platform::Color::hex(0x333333));
    contentView()->addSubview(dateLabel_);
}

// The band's height is also the picker's top edge, so a picker already made moves with it; one
// made later reads baseHeight_ itself.
void QZClickExpandDatePickerCell::setBaseHeight(long height)
{
    baseHeight_ = height;
    if (datePicker_) {
        const platform::Rect f = datePicker_->frame();
        datePicker_->setFrame(platform::Rect(f.x(), double(baseHeight_), f.width(), f.height()));
    }
    setNeedsLayout();
}

void QZClickExpandDatePickerCell::setDateLabel(std::shared_ptr<platform::Label> label)
{
    // The label the cell made goes when another takes its place.
    if (dateLabel_ && dateLabel_ != label && ownsDateLabel_)
        dateLabel_->removeFromSuperview();
    // Ownership is given up for good here: a label from outside still gets its text from updateUI,
    // but layoutSubviews no longer sets its frame.
    if (dateLabel_ != label)
        ownsDateLabel_ = false;
    dateLabel_ = std::move(label);
    updateUI();
}

const std::shared_ptr<platform::DatePicker>& QZClickExpandDatePickerCell::datePicker()
{
    if (datePicker_)
        return datePicker_;
    auto picker = std::make_shared<platform::DatePicker>(
        platform::Rect(0, double(baseHeight_), platform::Screen::main().width(), kPickerHeight));
    picker->setLocale("zh_CN");
    picker->setBackgroundColor(platform::Color::whiteColor());
    picker->setDatePickerMode(datePickerMode_);
    // Without a stored date the picker starts at now; date_ itself stays empty until the cell
    // opens or the user picks.
    picker->setDate(date_ ? *date_ : platform::RunLoop::main().now());
    // The handler holds the cell weakly, because the cell owns the picker and a strong pointer
    // would keep both alive.
    std::weak_ptr<platform::Responder> weakSelf = weak_from_this();
    picker->addTarget(platform::ControlEvent::ValueChanged, [weakSelf](platform::Control&) {
        if (auto self = std::dynamic_pointer_cast<QZClickExpandDatePickerCell>(weakSelf.lock()))
            self->datePickerValueDidChange();
    });
    contentView()->addSubview(picker);
    contentView()->sendSubviewToBack(picker.get());
    datePicker_ = picker;
    return datePicker_;
}

void QZClickExpandDatePickerCell::setDatePicker(std::shared_ptr<platform::DatePicker> picker)
{
    datePicker_ = std::move(picker);
}

void QZClickExpandDatePickerCell::setDate(std::optional<double> date)
{
    date_ = date;
    updateUI();
}

void QZClickExpandDatePickerCell::setDateFormat(std::string format)
{
    dateFormat_ = std::move(format);
    updateUI();
}

void QZClickExpandDatePickerCell::setDatePickerMode(platform::DatePickerMode mode)
{
    datePickerMode_ = mode;
    if (datePicker_)
        datePicker_->setDatePickerMode(mode);
}

void QZClickExpandDatePickerCell::toggleExpand()
{
    expanded_ = !expanded_;
    internalExpand();
}

void QZClickExpandDatePickerCell::changeExpandTo(bool expanded)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    internalExpand();
}

// With baseHeight_ 44 a closed cell gives 44 and an open one 44 + 216 = 260; a picker with another
// frame height counts with its own. A fraction is cut off.
long QZClickExpandDatePickerCell::contentHeight() const
{
    double height = double(baseHeight_);
    if (expanded_)
        height += datePicker_ ? datePicker_->frame().height() : kPickerHeight;
    return long(height);
}

void QZClickExpandDatePickerCell::internalExpand()
{
    // The state is copied because the block may change it again; both hooks then report the change
    // they belong to.
    const bool expanded = expanded_;
    // The picker must exist before viewWillChangeExpand, which reads the date from it.
    if (expanded)
        datePicker();
    viewWillChangeExpand(expanded);
    if (expandBlock_) {
        // Called through a copy, so the block may replace expandBlock_ while it runs.
        auto block = expandBlock_;
        block(expanded);
    }
    std::weak_ptr<platform::Responder> weakSelf = weak_from_this();
    platform::DispatchQueue::main().async([weakSelf, expanded] {
        if (auto self = std::dynamic_pointer_cast<QZClickExpandDatePickerCell>(weakSelf.lock()))
            self->viewDidChangeExpand(expanded);
    });
}

void QZClickExpandDatePickerCell::viewWillChangeExpand(bool expanded)
{
    if (!expanded || !datePicker_)
        return;
    date_ = datePicker_->date();
    updateUI();
}

void QZClickExpandDatePickerCell::datePickerValueDidChange()
{
    if (!datePicker_)
        return;
    date_ = datePicker_->date();
    updateUI();
    if (datePickerValueChangedBlock_) {
        auto block = datePickerValueChangedBlock_;
        block();
    }
}

// With no date the label goes blank, while the picker keeps the date it already has.
void QZClickExpandDatePickerCell::updateUI()
{
    if (dateLabel_)
        dateLabel_->setText(date_ ? titleForFormat(*date_, dateFormat_) : std::string());
    if (datePicker_ && date_)
        datePicker_->setDate(*date_);
}

// A cell 320 wide leaves the label 290; under 30 the width stops at 0 instead of going negative.
void QZClickExpandDatePickerCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The label the cell made fills the collapsed band; one given by a
    // subclass is placed by the subclass.
    if (dateLabel_ && ownsDateLabel_)
        dateLabel_->setFrame(platform::Rect(kExpandCellInset, 0,
            std::max(0.0, bounds().width() - 2 * kExpandCellInset), double(baseHeight_)));
}
