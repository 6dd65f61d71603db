#include "work/calendar/KRCalendar/KRCalendarEventCell.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "SDK/categories/CalendarAdditions.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/calendar/OAEvent.h"

namespace {

const platform::Color kEventBarBlue = platform::Color::rgb(47, 138, 226);
const platform::Color kNotAcceptedRed = platform::Color::rgb(244, 67, 54);
const platform::Color kAcceptedBlue = platform::Color::rgb(40, 136, 229);
const platform::Color kCountGrey = platform::Color::rgb(155, 155, 155);

// "H:mm" from one formatter all rows share, kept in the zone the row asks
// for (the device may change zone while a list shows).
std::string eventCellTimeText(const std::string& zone, double date)
{
    static std::unique_ptr<KRDateFormatter> formatter;
    static std::string formatterZone;
    if (!formatter) {
        formatter = std::make_unique<KRDateFormatter>();
        formatter->setDateFormat("H:mm");
    }
    if (!zone.empty() && zone != formatterZone) {
        formatter->setTimeZone(zone);
        formatterZone = zone;
    }
    return formatter->stringFromDate(date);
}

// "H:mm" of the minutes since midnight, in place: every row of a long day
// makes two of these.
std::string eventCellClockText(int minutes)
{
    const int hour = minutes / 60, minute = minutes % 60;
    char text[5];
    std::size_t length = 0;
    if (hour >= 10)
        text[length++] = static_cast<char>('0' + hour / 10);
    text[length++] = static_cast<char>('0' + hour % 10);
    text[length++] = ':';
    text[length++] = static_cast<char>('0' + minute / 10);
    text[length++] = static_cast<char>('0' + minute % 10);
    return std::string(text, length);
}

// A reused row mostly shows what its last event showed (empty second
// times, the same place): a label told its own text again would still ask
// the window for a layout pass.
void setEventCellText(platform::Label& label, const std::string& text)
{
    if (!label.attributedText() && label.text() == text)
        return;
    label.setText(text);
}

// The status texts of a day's rows: a list repeats a handful of them (the
// state and the two counts), and the rows of a long day are refilled as
// they scroll in, so each text is built once.
const platform::AttributedString& eventCellStatusText(int status, std::int64_t people, std::int64_t accepted)
{
    struct Made {
        int status;
        std::int64_t people, accepted;
        platform::AttributedString text;
    };
    static std::vector<Made> made;
    for (const auto& known : made)
        if (known.status == status && known.people == people && known.accepted == accepted)
            return known.text;
    constexpr std::size_t kMostStatusTexts = 64;
    if (made.size() >= kMostStatusTexts)
        made.clear();
    platform::TextAttributes base;
    base.font = platform::Font::systemFont(13);
    base.alignment = platform::TextAlignment::Right;
    platform::AttributedString text;
    if (status == 0) {
        base.color = kNotAcceptedRed;
        text = platform::AttributedString("未接受", base);
    } else if (people != 1) {
        // The creator is counted in both; the row shows the others.
        platform::TextAttributes shownAccepted = base;
        shownAccepted.color = kAcceptedBlue;
        platform::TextAttributes rest = base;
        rest.color = kCountGrey;
        text = platform::AttributedString(std::to_string(accepted - 1), shownAccepted);
        text.append("/" + std::to_string(people - 1) + "\n接受", rest);
    }
    made.push_back({ status, people, accepted, std::move(text) });
    return made.back().text;
}

std::shared_ptr<platform::Label> eventCellLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

} // namespace

std::shared_ptr<KRCalendarEventCell> KRCalendarEventCell::create()
{
    return std::shared_ptr<KRCalendarEventCell>(new KRCalendarEventCell());
}

KRCalendarEventCell::KRCalendarEventCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    label1_ = eventCellLabel(13, platform::Color::rgb(51, 51, 51));
    label2_ = eventCellLabel(12, kCountGrey);
    eventTitleLabel_ = eventCellLabel(15, platform::Color::rgb(51, 51, 51));
    eventLocationLabel_ = eventCellLabel(12, kCountGrey);
    statusLabel_ = eventCellLabel(13, kCountGrey);
    statusLabel_->setTextAlignment(platform::TextAlignment::Right);
    leftVerticalBarView_ = std::make_shared<platform::View>();
    leftVerticalBarView_->setBackgroundColor(kEventBarBlue);
    bottomSeparatorView_ = std::make_shared<platform::View>();
    bottomSeparatorView_->setBackgroundColor(platform::Color::rgb(224, 224, 224));
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> { leftVerticalBarView_, label1_, label2_,
             eventTitleLabel_, eventLocationLabel_, statusLabel_, bottomSeparatorView_ })
        contentView()->addSubview(view);
}

KRCalendarEventCell::~KRCalendarEventCell() = default;

const Calendar& KRCalendarEventCell::cellCalendar() const
{
    auto calendar = calendarManager_.lock();
    return calendar ? calendar->calendarAppearance().calendar() : Calendar::defaultCalendar();
}

void KRCalendarEventCell::setShouldHideBottomSeparator(bool hide)
{
    shouldHideBottomSeparator_ = hide;
    bottomSeparatorView_->setHidden(hide);
}

std::pair<double, double> KRCalendarEventCell::dayBounds(double date) const
{
    return dayBoundsInZone(date, cellCalendar().timeZoneId());
}

std::pair<double, double> KRCalendarEventCell::dayBoundsInZone(double date, std::string zone) const
{
    const auto& calendar = cellCalendar();
    if (dayBoundsMemo_ && dayBoundsMemo_->date == date && dayBoundsMemo_->zone == zone)
        return dayBoundsMemo_->bounds;
    const double start = calendar.startOfDay(date);
    // The next local midnight, not 86,400 s on: the days the clocks change
    // last 23 or 25 hours.
    const std::pair<double, double> bounds { start, calendar.dateByAddingDays(start, 1) };
    dayBoundsMemo_ = DayBoundsMemo { date, std::move(zone), bounds };
    return bounds;
}

void KRCalendarEventCell::reloadData()
{
    std::string first, second;
    if (event_ && date_ && event_->timeRange().startTime() && event_->timeRange().endTime()) {
        // The zone's name is asked of the time-zone library: once a row.
        const std::string zone = cellCalendar().timeZoneId();
        const auto bounds = dayBoundsInZone(*date_, zone);
        const double dayStart = bounds.first;
        const double nextDay = bounds.second;
        // The day's last second: an event ending at 23:59:59 covers its day.
        const double dayEnd = nextDay - 1;
        const double start = *event_->timeRange().startTime();
        const double end = *event_->timeRange().endTime();
        const bool startedBefore = start <= dayStart;
        const bool endsAfter = end >= dayEnd;
        // On a day of exactly 24 hours the clock reads the time since its
        // midnight; a day the clocks change on asks the formatter.
        const auto timeText = [&](double moment) {
            if (nextDay - dayStart != 86400 || moment < dayStart || moment >= nextDay)
                return eventCellTimeText(zone, moment);
            return eventCellClockText(static_cast<int>((moment - dayStart) / 60));
        };
        first = startedBefore ? (endsAfter ? "全天" : "结束") : timeText(start);
        second = endsAfter ? std::string() : timeText(end);
    }
    setEventCellText(*label1_, first);
    setEventCellText(*label2_, second);
    setEventCellText(*eventTitleLabel_, event_ ? event_->title().value_or("") : "");
    const std::string location = event_ ? event_->location().value_or("") : "";
    setEventCellText(*eventLocationLabel_, location);
    // The place alone moves the title; a row whose frames already suit its
    // event needs no new layout pass.
    if (eventLocationLabel_->isHidden() != location.empty()) {
        eventLocationLabel_->setHidden(location.empty());
        setNeedsLayout();
    }
    updateStatusLabel();
}

void KRCalendarEventCell::updateStatusLabel()
{
    const int status = event_ ? event_->inviteStatus() : -1;
    // What the status shows follows from these three numbers alone; rows of
    // one list repeat a few of them.
    const StatusKey key { status, status == 1 ? event_->personCount() : 0, status == 1 ? event_->acceptedCount() : 0 };
    if (shownStatus_ && *shownStatus_ == key)
        return;
    shownStatus_ = key;
    // Each setting lays the label out again: rows in a run of one state
    // keep their line count.
    const int lines = status == 0 ? 1 : status == 1 ? 2 : 0;
    if (statusLabel_->numberOfLines() != lines)
        statusLabel_->setNumberOfLines(lines);
    if (status == 0 || status == 1)
        statusLabel_->setAttributedText(eventCellStatusText(key.status, key.people, key.accepted));
    else
        statusLabel_->setText("");
}

void KRCalendarEventCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    const double height = contentView()->bounds().size.height;
    leftVerticalBarView_->setFrame({ 0, 6, 3, height - 12 });
    label1_->setFrame({ 12, 5, 44, 17 });
    label2_->setFrame({ 12, 23, 44, 16 });
    const double textLeft = 64;
    const double statusWidth = 70;
    const double textWidth = std::max(0.0, width - textLeft - statusWidth - 12);
    if (eventLocationLabel_->isHidden()) {
        eventTitleLabel_->setFrame({ textLeft, 0, textWidth, height });
    } else {
        eventTitleLabel_->setFrame({ textLeft, 4, textWidth, 19 });
        eventLocationLabel_->setFrame({ textLeft, 24, textWidth, 16 });
    }
    statusLabel_->setFrame({ width - statusWidth - 12, 0, statusWidth, height });
    bottomSeparatorView_->setFrame({ textLeft, height - 0.5, width - textLeft, 0.5 });
}
