#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class Calendar;

// The arithmetic of the date, half-day, time-range and period fields. Moments
// are seconds since 1970 (double) unless named in milliseconds; days are the
// days of the given calendar (the app's shared one in the fields), so a day
// with a clock change is still one day.

constexpr std::int64_t kHalfDayPickerSpanDays = 3650;
constexpr const char* kReviewMorningTitle = "上午";
constexpr const char* kReviewAfternoonTitle = "下午";
constexpr const char* kReviewNoRangeText = "---";
constexpr const char* kReviewHourUnit = "小时";
constexpr const char* kReviewDayUnit = "天";

// The moment rounded down to the minute interval (seconds dropped) in the
// calendar; an interval of 1 leaves it as it is, 0 gives the whole hour.
double roundDownToMinuteInterval(double date, int minuteInterval, const Calendar& calendar);

// The number of the moment's day (days since 1970-01-01 in the calendar's
// zone), and the moment of a day number at a time of that day.
std::int64_t reviewDayNumber(double date, const Calendar& calendar);
double reviewMomentOfDay(std::int64_t dayNumber, int hour, int minute, int second, const Calendar& calendar);
// 00:00:01 (morning) or 12:00:01 (afternoon) of the moment's day.
double halfDayMoment(double date, const Calendar& calendar);
bool isAfternoon(double date, const Calendar& calendar);

// The length of a range in half units: half hours (hour accuracy, rounded up)
// or half days (day accuracy, both ends included). Nothing when the end lies
// before the start.
std::optional<std::int64_t> reviewHalfUnits(std::int64_t startMs, std::int64_t endMs, bool hourMode,
    const Calendar& calendar);
// "%.1f小时" / "%.1f天" of the half units, "---" for nothing.
std::string reviewRangeSummary(std::optional<std::int64_t> halfUnits, bool hourMode);

// The period's total of its ranges ({"start", "end"} in milliseconds); nothing
// when a range is unreadable or ends before it starts.
std::optional<std::int64_t> reviewPeriodHalfUnits(const Json& ranges, bool hourMode, const Calendar& calendar);
// The packed "sum": the half units times 0.5 as "%0.1f".
std::string reviewPeriodSum(std::int64_t halfUnits);

// The days a half-day picker offers, from the day of `minimumDate` to the day
// of `maximumDate`, both included; no days when the minimum is later.
class HalfDayDays {
public:
    HalfDayDays(double minimumDate, double maximumDate, const Calendar& calendar);

    std::int64_t daysCount() const { return daysCount_; }
    // The row of the moment's day, kept within the rows (0 without rows).
    std::int64_t rowOfDate(double date) const;
    // 00:00:01 or 12:00:01 of the row's day.
    double momentOf(std::int64_t row, bool afternoon) const;
    // The row's day at its start, for its title.
    double dayStart(std::int64_t row) const;

private:
    const Calendar& calendar_;
    std::int64_t firstDay_ = 0;
    std::int64_t daysCount_ = 0;
};

// --- The inner fields of the time-range and period fields ---
// Built as objects, so that a title holding a quote or a backslash stays a
// title and can add no key.
struct ReviewRange {
    double startMs = 0;
    double endMs = 0;
};
// The range a time-range field's "value" holds (a JSON object text, or an
// object, with numeric "start" and "end"); nothing otherwise.
std::optional<ReviewRange> reviewRangeOfValue(const Json& value);
// {"start", "end"} in milliseconds.
Json reviewRangeJson(const ReviewRange& range);
// The start or end row of a time range: a "datetime" stepping in half hours
// (hour accuracy) or a "halfDay" (day accuracy), valued in milliseconds.
Json reviewRangeRowField(const std::string& id, const std::string& title, bool hourMode, double valueMs);
// One range of a period: a "timeRange" field with the range's JSON text (empty
// for a new range) and the period's titles and accuracy.
Json reviewPeriodRangeField(const std::string& id, const std::string& valueText, const std::string& startTitle,
    const std::string& endTitle, bool hourMode);
