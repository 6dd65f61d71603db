/*
 * Shows one moment of an event as a title and a formatted time, with a date picker that opens
 * below the row. Dates from the form and from the picker both pass through setDate(), which rounds
 * them and keeps the label, the picker and date_ in step. Only a change made in the picker is
 * reported to the delegate; a date set by code is silent.
 */
#include "work/calendar/OAEventTimeCell.h"

#include <algorithm>
#include <cmath>

#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/OASeparatorView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

const platform::Color OAEventTimeCell::kExpandedTextColor = platform::Color::rgb(40, 136, 245);

namespace {

std::string eventTimeCellText(double date)
{
    // One formatter serves all time rows. The pattern is set once, by the static's initializer,
    // while the zone is set on each call so that a changed calendar zone takes effect.
    static KRDateFormatter formatter;
    static const bool patterned = (formatter.setDateFormat("yyyy-M-d EEEE HH:mm"), true);
    (void)patterned;
    formatter.setTimeZone(Calendar::defaultCalendar().timeZoneId());
    return formatter.stringFromDate(date);
}

} // namespace

std::shared_ptr<OAEventTimeCell> OAEventTimeCell::create()
{
    return std::shared_ptr<OAEventTimeCell>(new OAEventTimeCell());
}

OAEventTimeCell::OAEventTimeCell()
    : OAEventTableViewCell("OAEventTimeCell_create_edit")
{
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    timeLabel_ = std::make_shared<platform::Label>();
    timeLabel_->setFont(platform::Font::systemFont(15));
    timeLabel_->setTextColor(platform::Color::black());
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(timeLabel_);
    topSeperator_ = std::make_shared<OASeparatorView>();
    bottomSperator_ = std::make_shared<OASeparatorView>();
    bottomSperator1_ = std::make_shared<OASeparatorView>();
    bottomSperator1_->setSeperatorColor(kNonShrinkSeperatorLineColor);
    for (const auto& line : { topSeperator_, bottomSperator_, bottomSperator1_ })
        addSubview(line);
    setIsStartTimeCell(false);
}

void OAEventTimeCell::setIsStartTimeCell(bool start)
{
    isStartTimeCell_ = start;
    // The inset line and the full line share the bottom edge, so one of them is hidden at a time.
    topSeperator_->setHidden(!start);
    // The end row has a full line of its own; the inset one is the start's.
    bottomSperator_->setHidden(!start && bottomSperator1_);
    bottomSperator1_->setHidden(start);
    bottomSeperatorLeftGap_ = start ? 15 : 0;
    bottomSeperatorAlignGap_ = start ? 0 : 100;
    if (start) {
        topSeperator_->setSeperatorColor(kNonShrinkSeperatorLineColor);
        bottomSperator_->setSeperatorColor(kShrinkSeperatorLineColor);
    } else {
        bottomSperator_->setSeperatorColor(kNonShrinkSeperatorLineColor);
    }
    setNeedsLayout();
}

double OAEventTimeCell::roundedToQuarter(double date)
{
    const auto& calendar = Calendar::defaultCalendar();
    const auto parts = calendar.components(date);
    // Integer division rounds up: minute 31 gives 15 * (45 / 15) = 45, and minute 46 gives 15 *
    // (60 / 15) = 60. A minute already on a quarter stays, and its seconds are dropped, so
    // 10:15:40 becomes 10:15:00.
    const int minute = parts.minute % 15 == 0 ? parts.minute : 15 * ((parts.minute + 14) / 15);
    // 60 minutes carry into the next hour.
    return calendar.dateFromComponents(parts.year, parts.month, parts.day, parts.hour, minute, 0);
}

void OAEventTimeCell::setDate(std::optional<double> date)
{
    date_ = roundedToQuarter(date.value_or(platform::RunLoop::main().now()));
    timeLabel_->setText(eventTimeCellText(date_));
    if (datePicker_)
        datePicker_->setDate(date_);
}

void OAEventTimeCell::setTitle(const std::string& title) { titleLabel_->setText(title); }

void OAEventTimeCell::setExpanded(bool expanded)
{
    expanded_ = expanded;
    timeLabel_->setTextColor(expanded ? kExpandedTextColor : platform::Color::black());
    // The picker is made once and then kept, even when the first call collapses the row. Whether
    // it can be seen depends on the row height and on clipping to bounds.
    if (datePicker_)
        return;
    datePicker_ = std::make_shared<platform::DatePicker>(platform::Rect(0, 44, bounds().width(), kPickerHeight));
    datePicker_->setMode(platform::DatePickerMode::DateAndTime);
    datePicker_->setMinuteInterval(15);
    datePicker_->setLocale("zh_CN");
    datePicker_->setMinimumDate(0.0);
    // setDate() skips a picker that does not exist yet, so the new one takes over the stored date
    // here.
    datePicker_->setDate(date_);
    std::weak_ptr<OAEventTimeCell> weak = std::static_pointer_cast<OAEventTimeCell>(shared_from_this());
    datePicker_->onValueChanged = [weak](platform::DatePicker&) {
        if (auto self = weak.lock())
            self->datePickerValueChanged();
    };
    // Under the row's lines.
    insertSubviewBelow(datePicker_, topSeperator_.get());
}

void OAEventTimeCell::datePickerValueChanged()
{
    // The rounded date is written back to the picker before the delegate is told, so a listener
    // that reads date() gets the final value.
    setDate(datePicker_->date());
    tellValueChanged();
}

void OAEventTimeCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    titleLabel_->setFrame({ 15, 0, 80, 44 });
    // Starts after the title's 15 + 80 and leaves 15 at the right: in a width of 375 it runs from
    // 95 to 360.
    timeLabel_->setFrame({ 95, 0, width - 110, 44 });
    if (datePicker_)
        datePicker_->setFrame({ 0, 44, width, kPickerHeight });
    // The lines stay at the row's edges, expanded or not (the picker lies
    // below a collapsed row).
    const double bottom = eventCellHeight() - 0.5;
    topSeperator_->setFrame({ 0, 0, width, 0.5 });
    const double inset = bottomSeperatorLeftGap_ + bottomSeperatorAlignGap_;
    bottomSperator_->setFrame({ inset, bottom, std::max(0.0, width - inset), 0.5 });
    bottomSperator1_->setFrame({ 0, bottom, width, 0.5 });
}
