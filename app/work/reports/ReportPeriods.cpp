/*
 * Turns a report type and a moment into the periods a report can be written for, and back again.
 * titles writes the entries, dateForIndex gives the moment for a chosen entry, and restore finds a
 * draft's entry by comparing texts. That match works only while titles and restore write their
 * texts through the same helpers and share the entry counts.
 */
#include "work/reports/ReportPeriods.h"

#include "SDK/categories/CalendarAdditions.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace ReportPeriods {

namespace {

constexpr int kDailyEntries = 7;
constexpr int kWeeklyEntries = 4;
constexpr int kMonthlyEntries = 4;

std::string periodText(const char* pattern, double date)
{
    KRDateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

std::string dayText(double date) { return periodText("yyyy年M月d日 EEEE", date); }
std::string monthText(double date) { return periodText("yyyy年M月", date); }

// Both ends without the year inside one year; a week across New Year
// carries it on both, so neither end reads as the wrong year.
std::string weekText(double monday, double sunday)
{
    const auto& calendar = Calendar::defaultCalendar();
    const char* pattern = calendar.components(monday).year == calendar.components(sunday).year ? "M月d日" : "yyyy年M月d日";
    return periodText(pattern, monday) + " - " + periodText(pattern, sunday);
}

// The Monday of the date's week, at the date's clock time.
double mondayOf(double date)
{
    const auto& calendar = Calendar::defaultCalendar();
    // With weekdays numbered from Sunday as 1, (weekday + 5) % 7 is 0 for Monday and 6 for Sunday,
    // so Sunday belongs to the week that began six days earlier.
    return calendar.dateByAddingDays(date, -((calendar.components(date).weekday + 5) % 7));
}

std::optional<int> indexOf(const std::vector<std::string>& entries, const std::string& text)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text)
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace

int normalizedType(int type) { return type < kGeneral || type > kMonthly ? kGeneral : type; }

std::string typeName(int type)
{
    static const char* const names[] = { "一般汇报", "日报", "周报", "月报" };
    // Normalizing first keeps the index within the four names.
    return names[normalizedType(type)];
}

std::string typeNameOfCode(const std::string& code)
{
    if (code == "1")
        return typeName(kDaily);
    if (code == "2")
        return typeName(kWeekly);
    if (code == "3")
        return typeName(kMonthly);
    // "0", an empty text and unknown codes all end here.
    return typeName(kGeneral);
}

std::string screenTitle(int type)
{
    static const char* const titles[] = { "发汇报", "发日报", "发周报", "发月报" };
    return titles[normalizedType(type)];
}

std::vector<std::string> titles(int type, double now)
{
    const auto& calendar = Calendar::defaultCalendar();
    std::vector<std::string> entries;
    switch (normalizedType(type)) {
    case kDaily:
        for (int k = 0; k < kDailyEntries; ++k)
            entries.push_back(dayText(calendar.dateByAddingDays(now, -k)));
        break;
    case kWeekly: {
        const double monday = mondayOf(now);
        for (int k = 0; k < kWeeklyEntries; ++k) {
            const double start = calendar.dateByAddingWeeks(monday, -k);
            entries.push_back(weekText(start, calendar.dateByAddingDays(start, 6)));
        }
        break;
    }
    case kMonthly:
        for (int k = 0; k < kMonthlyEntries; ++k)
            entries.push_back(monthText(calendar.dateByAddingMonths(now, -k)));
        break;
    default:
        break;
    }
    return entries;
}

// The index is not checked against the entries. For a weekly report, index 2 goes back 14 days to
// the same weekday, which lies inside the third week listed.
double dateForIndex(int type, int index, double now)
{
    const auto& calendar = Calendar::defaultCalendar();
    switch (normalizedType(type)) {
    case kDaily:
        return calendar.dateByAddingDays(now, -index);
    case kWeekly:
        return calendar.dateByAddingWeeks(now, -index);
    case kMonthly:
        return calendar.dateByAddingMonths(now, -index);
    default:
        return now;
    }
}

std::optional<Restored> restore(int type, double draftDate, double now)
{
    const auto& calendar = Calendar::defaultCalendar();
    type = normalizedType(type);
    if (type == kGeneral)
        return std::nullopt;

    double earliest = 0;
    Restored restored;
    if (type == kDaily) {
        // Reaches one day further back than the list, which ends six days ago. A draft from later
        // on that seventh day is accepted without an entry and keeps its own date.
        earliest = calendar.dateByAddingDays(now, -kDailyEntries);
        restored.title = dayText(draftDate);
    } else if (type == kWeekly) {
        // From the start of the oldest week's Monday: a draft written early
        // that Monday is still inside the week the list offers.
        earliest = calendar.startOfDay(calendar.dateByAddingWeeks(mondayOf(now), 1 - kWeeklyEntries));
        const double start = calendar.startOfDay(mondayOf(draftDate));
        // One second before the next Monday, so the end is still written as Sunday.
        restored.title = weekText(start, calendar.dateByAddingDays(start, 7) - 1);
    } else {
        // The oldest month offered is three back: in May the limit is the first of February.
        const auto parts = calendar.components(calendar.dateByAddingMonths(now, 1 - kMonthlyEntries));
        earliest = calendar.dateFromComponents(parts.year, parts.month, 1);
        restored.title = monthText(draftDate);
    }
    if (draftDate < earliest)
        return std::nullopt;
    // A draft from after the current period also passes the limit, finds no entry and keeps its
    // date.
    restored.index = indexOf(titles(type, now), restored.title);
    // Exactly one of index and date is set in the result.
    if (!restored.index)
        restored.date = draftDate;
    return restored;
}

} // namespace ReportPeriods
