/*
 * Formats an event's start and end into one or two labels for reading. setEvent() decides whether
 * both fall on one day, and that choice then drives the texts, the second label's visibility, the
 * label positions and the row height.
 */
#include "work/calendar/OAEventTimeSummaryCell.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/calendar/OAEvent.h"

namespace {

// The device's own zone: the summary reads as the phone's clock does.
std::string summaryTimeText(double date, const char* pattern)
{
    KRDateFormatter formatter;
    formatter.setDateFormat(pattern);
    formatter.setTimeZone(platform::TimeZone::defaultName());
    return formatter.stringFromDate(date);
}

} // namespace

std::shared_ptr<OAEventTimeSummaryCell> OAEventTimeSummaryCell::create()
{
    return std::shared_ptr<OAEventTimeSummaryCell>(new OAEventTimeSummaryCell());
}

OAEventTimeSummaryCell::OAEventTimeSummaryCell()
    : OAEventTableViewCell("OAEventTimeSummaryCell")
{
    // The summary keeps the table's own highlight.
    setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
    firstLineLabel_ = std::make_shared<platform::Label>();
    secondLineLabel_ = std::make_shared<platform::Label>();
    for (const auto& label : { firstLineLabel_, secondLineLabel_ }) {
        label->setFont(platform::Font::systemFont(14));
        label->setTextColor(platform::Color::rgb(102, 102, 102));
        contentView()->addSubview(label);
    }
    secondLineLabel_->setHidden(true);
}

void OAEventTimeSummaryCell::setEvent(std::shared_ptr<const OAEvent> event)
{
    event_ = std::move(event);
    // Both labels are emptied first, so a reused cell given no event, or one without a start,
    // keeps no old text and falls back to the one-line height.
    firstLineLabel_->setText("");
    secondLineLabel_->setText("");
    oneDay_ = true;
    if (event_ && event_->timeRange().startTime()) {
        const double start = *event_->timeRange().startTime();
        // An event without an end counts as ending when it starts, which gives one line such as
        // "09:00 - 09:00" after the date.
        const double end = event_->timeRange().endTime().value_or(start);
        oneDay_ = Calendar::defaultCalendar().isDateInSameDayAsDate(start, end);
        const std::string startText = summaryTimeText(start, "yyyy-M-d EEEE HH:mm");
        if (oneDay_) {
            firstLineLabel_->setText(startText + " - " + summaryTimeText(end, "HH:mm"));
        } else {
            firstLineLabel_->setText(startText);
            secondLineLabel_->setText(summaryTimeText(end, "yyyy-M-d EEEE HH:mm"));
        }
    }
    secondLineLabel_->setHidden(oneDay_);
    setNeedsLayout();
}

void OAEventTimeSummaryCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width() - 30;
    // One line spans 8 to 28 in a row of 37. Two lines span 10 to 30 and 32 to 52 in a row of 60.
    firstLineLabel_->setFrame({ 15, oneDay_ ? 8.0 : 10.0, width, 20 });
    secondLineLabel_->setFrame({ 15, 32, width, 20 });
}
