/*
 * Turns moments into calendar days, half days and half hours, and builds and reads the JSON of the
 * range fields. Lengths are counted as whole half units in 64-bit integers and only become
 * decimals when text is made, so sums gather no rounding error. Day arithmetic goes through a day
 * number: one function gives the number of a moment, another turns a number back into a date of
 * the given calendar. The range and period totals and the half-day picker rest on these two.
 */
#include "approvals/ReviewTimeMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/CivilDays.h"

namespace {

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Inverse of daysFromCivil, in integers only. The shift moves day 0 to 1 March of year 0, so a
// leap day ends its counted year. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of
// the era, day 306 of the March year, which comes out as 1970-01-01.
CivilDate civilFromDays(std::int64_t z)
{
    z += 719468;
    // Division truncates towards zero, so negative days are moved down first to land in the era
    // below.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March year before, hence the added year.
    return { y + (m <= 2), m, d };
}

std::string formatHalves(std::int64_t halfUnits, const char* unit)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f%s", static_cast<double>(halfUnits) * 0.5, unit);
    return buffer;
}

} // namespace

double roundDownToMinuteInterval(double date, int minuteInterval, const Calendar& calendar)
{
    if (minuteInterval == 1)
        return date;
    auto c = calendar.components(date);
    // With an interval of 30, 10:47:20 becomes 10:30:00. Zero is caught before it could divide.
    int minute = minuteInterval == 0 ? 0 : minuteInterval * (c.minute / minuteInterval);
    return calendar.dateFromComponents(c.year, c.month, c.day, c.hour, minute, 0);
}

std::int64_t reviewDayNumber(double date, const Calendar& calendar)
{
    auto c = calendar.components(date);
    return daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
}

double reviewMomentOfDay(std::int64_t dayNumber, int hour, int minute, int second, const Calendar& calendar)
{
    auto d = civilFromDays(dayNumber);
    return calendar.dateFromComponents(static_cast<int>(d.year), static_cast<int>(d.month), static_cast<int>(d.day),
        hour, minute, second);
}

bool isAfternoon(double date, const Calendar& calendar)
{
    return calendar.components(date).hour >= 12;
}

double halfDayMoment(double date, const Calendar& calendar)
{
    auto c = calendar.components(date);
    return calendar.dateFromComponents(c.year, c.month, c.day, c.hour >= 12 ? 12 : 0, 0, 1);
}

// Day accuracy counts half days with both ends included: Monday morning to Tuesday afternoon is 2
// * 1 + 1 + 1 = 4 halves, Monday afternoon to Tuesday morning 2 * 1 - 1 + 1 = 2. Hour accuracy
// gives 0 for equal moments, day accuracy at least 1.
std::optional<std::int64_t> reviewHalfUnits(std::int64_t startMs, std::int64_t endMs, bool hourMode,
    const Calendar& calendar)
{
    if (endMs < startMs)
        return std::nullopt;
    if (hourMode) {
        // The difference first, in 64 bits: moments near 1.7e12 ms lose whole
        // minutes in single precision.
        double halfHours = static_cast<double>(endMs - startMs) / 1800000.0;
        // A started half hour counts whole: 70 minutes are 2.33 half hours and give 3.
        return static_cast<std::int64_t>(std::ceil(halfHours));
    }
    double start = static_cast<double>(startMs) / 1000.0;
    double end = static_cast<double>(endMs) / 1000.0;
    std::int64_t days = reviewDayNumber(end, calendar) - reviewDayNumber(start, calendar);
    std::int64_t halves = (isAfternoon(end, calendar) ? 1 : 0) - (isAfternoon(start, calendar) ? 1 : 0);
    return std::max<std::int64_t>(1, 2 * days + halves + 1);
}

std::string reviewRangeSummary(std::optional<std::int64_t> halfUnits, bool hourMode)
{
    if (!halfUnits)
        return kReviewNoRangeText;
    return formatHalves(*halfUnits, hourMode ? kReviewHourUnit : kReviewDayUnit);
}

std::optional<std::int64_t> reviewPeriodHalfUnits(const Json& ranges, bool hourMode, const Calendar& calendar)
{
    if (!ranges.is_array())
        return std::nullopt;
    std::int64_t total = 0;
    for (const auto& range : ranges) {
        auto start = jsonObjectAtPath(range, "start");
        auto end = jsonObjectAtPath(range, "end");
        if (!start.is_number() || !end.is_number())
            return std::nullopt;
        auto units = reviewHalfUnits(jsonNumberAsInt64(start), jsonNumberAsInt64(end), hourMode, calendar);
        if (!units)
            return std::nullopt;
        // Each range is rounded before it is added, so two ranges of 40 minutes make 2 + 2 = 4
        // half hours, not the 3 of 80 minutes in one piece. An empty array totals 0.
        total += *units;
    }
    return total;
}

std::string reviewPeriodSum(std::int64_t halfUnits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.1f", static_cast<double>(halfUnits) * 0.5);
    return buffer;
}

// Keeps a reference to the calendar, which must outlive this object.
HalfDayDays::HalfDayDays(double minimumDate, double maximumDate, const Calendar& calendar)
    : calendar_(calendar)
{
    firstDay_ = reviewDayNumber(minimumDate, calendar);
    std::int64_t lastDay = reviewDayNumber(maximumDate, calendar);
    // The moments are compared as well as the days, because a minimum later on the same day would
    // otherwise still count one day.
    daysCount_ = minimumDate > maximumDate ? 0 : std::max<std::int64_t>(0, lastDay - firstDay_ + 1);
}

std::int64_t HalfDayDays::rowOfDate(double date) const
{
    // Without rows the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (daysCount_ == 0)
        return 0;
    return std::clamp<std::int64_t>(reviewDayNumber(date, calendar_) - firstDay_, 0, daysCount_ - 1);
}

// The row is not checked against the count. The second 1 matches halfDayMoment, so both give the
// same moment for the same half day.
double HalfDayDays::momentOf(std::int64_t row, bool afternoon) const
{
    return reviewMomentOfDay(firstDay_ + row, afternoon ? 12 : 0, 0, 1, calendar_);
}

double HalfDayDays::dayStart(std::int64_t row) const
{
    return reviewMomentOfDay(firstDay_ + row, 0, 0, 0, calendar_);
}

std::optional<ReviewRange> reviewRangeOfValue(const Json& value)
{
    Json object = value.is_string() ? dictionaryWithJsonString(value.get<std::string>()) : value;
    if (!object.is_object())
        return std::nullopt;
    auto start = jsonObjectAtPath(object, "start");
    auto end = jsonObjectAtPath(object, "end");
    if (!start.is_number() || !end.is_number())
        return std::nullopt;
    // Moments a date can hold (±10^8 days of milliseconds); a reply's number
    // beyond them names no moment and is no range.
    constexpr double kLimitMs = 8.64e15;
    const double startMs = start.get<double>();
    const double endMs = end.get<double>();
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(startMs) <= kLimitMs) || !(std::fabs(endMs) <= kLimitMs))
        return std::nullopt;
    return ReviewRange { startMs, endMs };
}

Json reviewRangeJson(const ReviewRange& range)
{
    return { { "start", range.startMs }, { "end", range.endMs } };
}

Json reviewRangeRowField(const std::string& id, const std::string& title, bool hourMode, double valueMs)
{
    Json properties = Json::object();
    if (hourMode)
        properties["minuteInterval"] = "30";
    // The moment's text as the rows read it: whole milliseconds.
    return { { "id", id }, { "name", title }, { "type", hourMode ? "datetime" : "halfDay" },
        { "value", std::to_string(static_cast<std::int64_t>(valueMs)) }, { "properties", std::move(properties) } };
}

Json reviewPeriodRangeField(const std::string& id, const std::string& valueText, const std::string& startTitle,
    const std::string& endTitle, bool hourMode)
{
    return { { "id", id }, { "value", valueText }, { "name", "时间区间选择器" }, { "type", "timeRange" },
        { "properties", { { "label1", startTitle }, { "label2", endTitle }, { "accuracy", hourMode ? "hour" : "day" } } } };
}
