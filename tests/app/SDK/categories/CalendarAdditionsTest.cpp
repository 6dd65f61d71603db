/*
 * Checks the shared calendar and the date conversions built around it. Dates are seconds since
 * 1970 as doubles, and a helper in the fixture turns local year, month and day into such a value.
 * The process time zone is the shared state: the fixture sets it before each test and resets it
 * afterwards, and some tests switch it midway to show that the same calendar object follows.
 * Expected values are mostly built with the same helper, with a few fixed second counts as
 * anchors.
 */
#include "SDK/categories/CalendarAdditions.h"

#include <nlohmann/json.hpp>
#include "SDK/categories/DateConversion.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The shared calendar follows the process zone; the zones below keep no
// daylight saving so that the expected local times are fixed.
class CalendarTest : public ::testing::Test {
protected:
    // Without this zone the fixed second counts and local hours below would not hold, so a failure
    // here ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }

    Calendar& calendar = Calendar::defaultCalendar();
    // Reads the zone at the moment of the call: the same arguments give another instant after a
    // test switches the zone.
    double local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return calendar.dateFromComponents(y, mo, d, h, mi, s);
    }
};

} // namespace

TEST_F(CalendarTest, SharedCalendarIsGregorianZhCnWeeksFromMondayInTheProcessZone)
{
    EXPECT_EQ(&Calendar::defaultCalendar(), &calendar);
    EXPECT_EQ(calendar.timeZoneId(), "Asia/Shanghai");
    EXPECT_EQ(calendar.localeId(), "zh_CN");
    // Weekdays count from 1 for Sunday, so 2 is Monday.
    EXPECT_EQ(calendar.firstWeekday(), 2);
    EXPECT_EQ(calendar.minimumDaysInFirstWeek(), 1);
    // 2026-03-02 01:00 UTC is 09:00 in Beijing.
    DateComponents c = calendar.components(1772413200);
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 2);
    EXPECT_EQ(c.hour, 9);
    EXPECT_EQ(c.weekday, 2);  // Monday

    // The calendar object is not rebuilt. Tokyo is an hour ahead of Beijing, so the same instant
    // now reads as 10 o'clock.
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Tokyo"));
    EXPECT_EQ(calendar.timeZoneId(), "Asia/Tokyo");
    EXPECT_EQ(calendar.components(1772413200).hour, 10);
}

TEST_F(CalendarTest, SameDayWeekAndMonthTests)
{
    struct Case {
        const char* name;
        std::optional<double> a, b;
        bool day, week, month;
    };
    // Two absent dates count as the same, one absent date as different. The week and month tests
    // compare the number alone and ignore the year: 2 March 2026 and 1 March 2027 both lie in week
    // 10 and match, and so do two Januaries.
    const Case cases[] = {
        { "both absent", std::nullopt, std::nullopt, true, true, true },
        { "one absent", local(2026, 3, 2), std::nullopt, false, false, false },
        { "23:59 and 00:01 of the next day", local(2026, 3, 2, 23, 59), local(2026, 3, 3, 0, 1), false, true, true },
        { "Sunday and the next Monday", local(2026, 3, 8, 12), local(2026, 3, 9, 12), false, false, true },
        { "Monday and Sunday of one week", local(2026, 3, 9), local(2026, 3, 15, 23, 59), false, true, true },
        { "week 10 in two years", local(2026, 3, 2), local(2027, 3, 1), false, true, true },
        { "January of two years", local(2025, 1, 15), local(2026, 1, 20), false, false, true },
        // 31 Dec 2024 is a Tuesday: with one day enough for week 1, it lies in
        // week 1 of 2025, the week of 1 January.
        { "across New Year in one week", local(2024, 12, 31), local(2025, 1, 1), false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calendar.isDateInSameDayAsDate(c.a, c.b), c.day);
        EXPECT_EQ(calendar.isDateInSameWeekAsDate(c.a, c.b), c.week);
        EXPECT_EQ(calendar.isDateInSameMonthAsDate(c.a, c.b), c.month);
    }
}

TEST_F(CalendarTest, SameDayIsReckonedInTheLocalZoneNotUtc)
{
    // 23:59 and 00:01 Beijing time are the same UTC day but not the same day here.
    double lateEvening = local(2026, 3, 2, 23, 59);
    // 120 seconds after 23:59 is 00:01. In UTC the two are 15:59 and 16:01 of one day, which the
    // separate UTC calendar below confirms.
    double afterMidnight = lateEvening + 120;
    EXPECT_FALSE(calendar.isDateInSameDayAsDate(lateEvening, afterMidnight));
    EXPECT_TRUE(Calendar("UTC").isDateInSameDayAsDate(lateEvening, afterMidnight));
}

TEST_F(CalendarTest, FirstOfJanuaryIsAlwaysInWeekOne)
{
    // The range covers years in which 1 January is a Sunday, such as 2017 and 2023. With weeks
    // from Monday, week 1 then has a single day in the new year, and the one-day minimum is what
    // still makes it week 1.
    for (int year = 2015; year <= 2030; ++year) {
        DateComponents c = calendar.components(local(year, 1, 1, 12));
        EXPECT_EQ(c.weekOfYear, 1) << year;
        EXPECT_EQ(c.yearForWeekOfYear, year) << year;
    }
    // The week-based year runs ahead of the calendar year at the end of December.
    DateComponents dec31 = calendar.components(local(2024, 12, 31, 12));
    EXPECT_EQ(dec31.year, 2024);
    EXPECT_EQ(dec31.yearForWeekOfYear, 2025);
}

TEST_F(CalendarTest, CompareDateOrdersYearsOnly)
{
    EXPECT_EQ(calendar.compareDate(local(2025, 12, 31, 23, 59), local(2026, 1, 1), CalendarUnit::Year), -1);
    EXPECT_EQ(calendar.compareDate(local(2026, 1, 1), local(2025, 12, 31), CalendarUnit::Year), 1);
    EXPECT_EQ(calendar.compareDate(local(2026, 1, 1), local(2026, 12, 31), CalendarUnit::Year), 0);
    // For units other than the year the result here is 0, even for dates six years apart, so 0
    // does not mean that the dates are equal.
    EXPECT_EQ(calendar.compareDate(local(2020, 1, 1), local(2026, 5, 1), CalendarUnit::Month), 0);
    EXPECT_EQ(calendar.compareDate(local(2020, 1, 1), local(2026, 5, 1), CalendarUnit::Day), 0);
}

TEST_F(CalendarTest, MonthsRollIntoYearsAndComponentsPastTheCalendarGiveZero)
{
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        double date;
        double expected;
    };
    // Months outside 1 to 12 carry into the year: -12 is 13 months before January 2026, which is
    // December 2024, and 12003 is a thousand years and March. Where the result would leave the
    // calendar's range it is 0, so extreme integers must not overflow on the way. A million days
    // can be checked with 86400 seconds each because this zone has no switches in that span.
    const Case cases[] = {
        { "month 13", local(2025, 13, 1), local(2026, 1, 1) },
        { "month 0", local(2026, 0, 15), local(2025, 12, 15) },
        { "month -11", local(2026, -11, 1), local(2025, 1, 1) },
        { "month -12", local(2026, -12, 1), local(2024, 12, 1) },
        { "a thousand years of months", local(2026, 12 * 1000 + 3, 2), local(3026, 3, 2) },
        { "lowest month", local(2026, kLowest, 1), 0 },
        { "highest month", local(2026, kHighest, 1), 0 },
        { "highest month of the lowest year", local(kLowest, kHighest, 1), 0 },
        { "lowest year", local(kLowest, 1, 1), 0 },
        { "highest year", local(kHighest, 1, 1), 0 },
        { "lowest day", local(2026, 1, kLowest), 0 },
        { "highest day", local(2026, 1, kHighest), 0 },
        { "a million days", local(2026, 1, 1000001), local(2026, 1, 1) + 1e6 * 86400 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.date, c.expected) << c.name;
    // Hours, minutes and seconds past their ranges still roll over.
    EXPECT_EQ(local(2026, 3, 2, 0, 0, kHighest), local(2026, 3, 2) + kHighest);
    // 48 hours before midnight on 2 March lands on 28 February, as 2026 is no leap year.
    EXPECT_EQ(local(2026, 3, 2, -48), local(2026, 2, 28));
}

TEST_F(CalendarTest, DaysOfMonth)
{
    struct Case {
        int month, year;
        std::size_t count;
    };
    // The month comes first, then the year. 2000 and 1900 cover the century rule: only a century
    // divisible by 400 has a 29 February.
    const Case cases[] = { { 2, 2016, 29 }, { 2, 2015, 28 }, { 2, 2000, 29 }, { 2, 1900, 28 }, { 4, 2026, 30 },
        { 12, 2026, 31 }, { 1, 2027, 31 } };
    for (const auto& c : cases) {
        auto days = daysOfMonth(c.month, c.year);
        ASSERT_EQ(days.size(), c.count) << c.month << "/" << c.year;
        // The days are texts without a leading zero, running from "1" to the length of the month.
        EXPECT_EQ(days.front(), "1");
        EXPECT_EQ(days.back(), std::to_string(c.count));
    }
}

TEST_F(CalendarTest, DateFromStringNeedsTheWholePattern)
{
    struct Case {
        const char* text;
        std::optional<double> date;
    };
    // The text is read as local time: 09:00 in Beijing is 01:00 UTC, the same instant as in the
    // first test. A day that does not exist is refused and does not roll into March.
    const Case cases[] = {
        { "2026-03-02 09:00:00", 1772413200 },
        { "2025-12-31 23:59:59", 1767196799 },
        { "2026-03-02 09:00", std::nullopt },       // no seconds
        { "2026-03-02 09:00:00 x", std::nullopt },  // trailing text
        { "2026-02-30 09:00:00", std::nullopt },    // no such day
        { "", std::nullopt },
        { "garbage", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateFromString(c.text), c.date) << c.text;
}

TEST_F(CalendarTest, Rfc1123DatesWithAndWithoutWeekdayAndSeconds)
{
    struct Case {
        const char* text;
        std::optional<double> date;
    };
    // The zone in the text decides, not the process zone: 16:49:37 at GMT+8 is the same instant as
    // 08:49:37 GMT. Missing seconds count as zero, hence the value 37 lower. The form with the
    // full weekday name and a two-digit year is refused.
    const Case cases[] = {
        { "Sun, 06 Nov 1994 08:49:37 GMT", 784111777 },
        { "06 Nov 1994 08:49 GMT", 784111740 },
        { "Sun, 06 Nov 1994 08:49 GMT", 784111740 },
        { "Sun, 06 Nov 1994 16:49:37 GMT+8", 784111777 },
        { "Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateFromRFC1123String(c.text), c.date) << c.text;
}

TEST_F(CalendarTest, DateDictionarySplitsInTheProcessZone)
{
    // Sunday 2026-03-01 23:05 in Beijing, still Sunday afternoon in UTC.
    Json parts = dateDictionary(local(2026, 3, 1, 23, 5));
    // The parts are unpadded texts, and dayOfWeek runs from "0" for Sunday to "6" for Saturday,
    // one less than the calendar's own weekday.
    EXPECT_EQ(parts, (Json { { "year", "2026" }, { "month", "3" }, { "day", "1" }, { "hour", "23" }, { "minute", "5" },
                         { "dayOfWeek", "0" } }));
    EXPECT_EQ(dateDictionary(local(2026, 3, 7, 12)).at("dayOfWeek"), "6");
}

TEST_F(CalendarTest, AddsDaysWeeksAndMonthsWithCarry)
{
    struct Case {
        const char* name;
        double from;
        int days, weeks, months;
        double to;
    } cases[] = {
        { "a day into the next month", local(2026, 1, 31, 9, 30), 1, 0, 0, local(2026, 2, 1, 9, 30) },
        { "a day back into the last year", local(2026, 1, 1, 8), -1, 0, 0, local(2025, 12, 31, 8) },
        { "a week across the year", local(2025, 12, 29, 7), 0, 1, 0, local(2026, 1, 5, 7) },
        { "a month into the next year", local(2025, 12, 15, 10), 0, 0, 1, local(2026, 1, 15, 10) },
        { "a month from the 31st keeps to February's end", local(2026, 1, 31, 10), 0, 0, 1, local(2026, 2, 28, 10) },
        { "a leap February", local(2024, 1, 31), 0, 0, 1, local(2024, 2, 29) },
        { "thirteen months back", local(2026, 3, 2, 12), 0, 0, -13, local(2025, 2, 2, 12) },
    };
    for (const auto& c : cases) {
        // Each case sets one of the three amounts, so a single call is made and the order of the
        // steps does not matter.
        double got = c.from;
        if (c.days)
            got = calendar.dateByAddingDays(got, c.days);
        if (c.weeks)
            got = calendar.dateByAddingWeeks(got, c.weeks);
        if (c.months)
            got = calendar.dateByAddingMonths(got, c.months);
        EXPECT_EQ(got, c.to) << c.name;
    }
    // A sum past the calendar's range gives back the date unchanged, not 0 as when building a date
    // from components.
    EXPECT_EQ(calendar.dateByAddingDays(local(2026, 3, 2), std::numeric_limits<int>::max()), local(2026, 3, 2));
}

TEST_F(CalendarTest, DaysKeepTheirWallClockAcrossASwitchAndStartAtLocalMidnight)
{
    // Berlin has daylight saving, unlike the fixture's zone at these dates. The dates built below
    // are local to Berlin, and TearDown still resets the zone.
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    const double before = local(2026, 3, 28, 12);
    // Noon on the 28th to noon on the 29th spans the spring switch, so adding a day must not
    // simply add 86400 seconds.
    EXPECT_EQ(calendar.dateByAddingDays(before, 1) - before, 23 * 3600) << "the spring day is 23 hours";
    EXPECT_EQ(calendar.startOfDay(local(2026, 10, 25, 23, 59)), local(2026, 10, 25));
    // The autumn day has 25 hours, so the two midnights lie that far apart.
    EXPECT_EQ(calendar.startOfDay(local(2026, 10, 26, 0, 30)) - calendar.startOfDay(local(2026, 10, 25, 12)), 25 * 3600);
}

TEST_F(CalendarTest, WeeksOfAMonthFollowTheFirstWeekday)
{
    // This gives a separate calendar: the shared one goes on counting from Monday, as the loop
    // below shows by asking both.
    const Calendar sundays = calendar.withFirstWeekday(1);
    EXPECT_EQ(sundays.firstWeekday(), 1);
    EXPECT_EQ(sundays.timeZoneId(), calendar.timeZoneId());
    struct Case {
        int y, m, d;
        // The week in which the date lies, counted from 1 for the week holding the first of the
        // month, under either first weekday.
        int weekFromMonday, weekFromSunday;
        // How many weeks the month touches, partial ones included. March 2026 from Monday has 1
        // March alone, four whole weeks up to the 29th and then the 30th and 31st, which makes 6.
        // From Sunday it takes 5.
        int weeksFromMonday, weeksFromSunday;
    } cases[] = {
        // March 2026 starts on a Sunday and has 31 days.
        { 2026, 3, 1, 1, 1, 6, 5 },
        { 2026, 3, 2, 2, 1, 6, 5 },
        { 2026, 3, 31, 6, 5, 6, 5 },
        // February 2026 starts on a Sunday and has 28 days.
        { 2026, 2, 28, 5, 4, 5, 4 },
        // February 2021 starts on a Monday: four whole weeks from Monday.
        { 2021, 2, 14, 2, 3, 4, 5 },
    };
    for (const auto& c : cases) {
        const double date = local(c.y, c.m, c.d, 12);
        EXPECT_EQ(calendar.weekOfMonth(date), c.weekFromMonday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(sundays.weekOfMonth(date), c.weekFromSunday) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(calendar.weeksInMonth(date), c.weeksFromMonday) << c.y << "-" << c.m;
        EXPECT_EQ(sundays.weeksInMonth(date), c.weeksFromSunday) << c.y << "-" << c.m;
    }
}
