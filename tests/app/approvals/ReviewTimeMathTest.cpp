/*
 * Checks the arithmetic of time ranges: rounding a moment to a minute step, counting ranges in
 * half hours or half days, summing them, listing the days of a half-day picker, and building the
 * JSON fields that carry ranges. Moments are seconds held in doubles and come from at(); ranges
 * are counted from whole milliseconds, made by ms(). The fixture sets the default time zone before
 * each test and resets it afterwards, because expected and computed moments both go through the
 * shared default calendar.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/CalendarAdditions.h"
#include "approvals/ReviewTimeMath.h"
#include "platform/foundation/TimeZone.h"

namespace {

// Moments in Shanghai (no clock changes) unless a case says otherwise.
class ReviewTimeMathTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }

    // Uses the zone in force when it is called, so a test that changes the zone must do so before
    // it builds its moments.
    static double at(int y, int mo, int d, int h, int mi, int s = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, mo, d, h, mi, s);
    }
    static std::int64_t ms(double seconds) { return static_cast<std::int64_t>(seconds * 1000); }
    // Bound before SetUp() runs, so this calendar has to follow later zone changes; the New York
    // test relies on that.
    const Calendar& calendar = Calendar::defaultCalendar();
};

TEST_F(ReviewTimeMathTest, RoundsDownToTheMinuteInterval)
{
    // Minute 44 drops to 30, the last multiple of 15 not above it, and the seconds go too.
    EXPECT_EQ(roundDownToMinuteInterval(at(2026, 3, 2, 10, 44, 59), 15, calendar), at(2026, 3, 2, 10, 30));
    EXPECT_EQ(roundDownToMinuteInterval(at(2026, 3, 2, 10, 44, 59), 30, calendar), at(2026, 3, 2, 10, 30));
    // Interval 1 leaves the moment as it is, seconds included, while 0 on the next line goes back
    // to the start of the hour.
    EXPECT_EQ(roundDownToMinuteInterval(at(2026, 3, 2, 10, 44, 59), 1, calendar), at(2026, 3, 2, 10, 44, 59));
    EXPECT_EQ(roundDownToMinuteInterval(at(2026, 3, 2, 10, 44, 59), 0, calendar), at(2026, 3, 2, 10, 0));
}

// In hour mode a unit is 30 minutes, rounded up: 31 minutes make 2 units, or 1.0 hours. In day
// mode the half day of the end counts as well, so one morning to itself is 1 unit, and 1 March
// morning to 3 March afternoon is 6 units, or 3.0 days. An end before the start shows as ---.
TEST_F(ReviewTimeMathTest, CountsRangesInHalfUnits)
{
    struct Case {
        double start;
        double end;
        bool hourMode;
        const char* summary;
    };
    // A half day is written as one second past midnight or one second past noon.
    const double morning1 = at(2026, 3, 1, 0, 0, 1);
    const double afternoon1 = at(2026, 3, 1, 12, 0, 1);
    const Case cases[] = {
        { at(2026, 3, 2, 9, 0), at(2026, 3, 2, 18, 0), true, "9.0小时" },
        { at(2026, 3, 2, 9, 0), at(2026, 3, 2, 9, 0), true, "0.0小时" },
        { at(2026, 3, 2, 9, 0), at(2026, 3, 2, 9, 30), true, "0.5小时" },
        { at(2026, 3, 2, 9, 0), at(2026, 3, 2, 9, 31), true, "1.0小时" },
        { morning1, morning1, false, "0.5天" },
        { morning1, afternoon1, false, "1.0天" },
        { afternoon1, at(2026, 3, 2, 0, 0, 1), false, "1.0天" },
        { morning1, at(2026, 3, 3, 12, 0, 1), false, "3.0天" },
        { at(2026, 3, 2, 18, 0), at(2026, 3, 2, 9, 0), true, "---" },
        { afternoon1, morning1, false, "---" },
    };
    for (const auto& c : cases) {
        auto units = reviewHalfUnits(ms(c.start), ms(c.end), c.hourMode, calendar);
        EXPECT_EQ(reviewRangeSummary(units, c.hourMode), c.summary) << c.start << " " << c.end;
    }
}

TEST_F(ReviewTimeMathTest, SubtractsLargeMomentsBeforeRounding)
{
    // 2033: milliseconds beyond what single precision holds to the minute.
    const double start = at(2033, 5, 18, 9, 0);
    // Near 2e12 milliseconds, neighbouring single-precision values lie 131072 ms apart. The one
    // second between 1800 and 1801, which lifts the count from 1 to 2, would be lost if the
    // moments were narrowed before the subtraction.
    EXPECT_EQ(reviewHalfUnits(ms(start), ms(start + 1800), true, calendar), 1);
    EXPECT_EQ(reviewHalfUnits(ms(start), ms(start + 1801), true, calendar), 2);
    EXPECT_EQ(reviewHalfUnits(ms(start), ms(start), true, calendar), 0);
}

TEST_F(ReviewTimeMathTest, CountsCalendarDaysAcrossAClockChange)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("America/New_York"));
    // 2026-11-01 has 25 hours in New York.
    const double morning = at(2026, 11, 1, 0, 0, 1);
    const double nextMorning = at(2026, 11, 2, 0, 0, 1);
    // Proves that the new zone took hold; on a 24-hour day the counts below would show nothing
    // special.
    ASSERT_EQ(nextMorning - morning, 25 * 3600);
    // Morning, afternoon and next morning make 3. Elapsed time would mislead: 25 hours is more
    // than two spans of 12, and rounding up would add a half day.
    EXPECT_EQ(reviewHalfUnits(ms(morning), ms(nextMorning), false, calendar), 3);
    EXPECT_EQ(reviewHalfUnits(ms(morning), ms(at(2026, 11, 1, 12, 0, 1)), false, calendar), 2);
}

TEST_F(ReviewTimeMathTest, SumsAPeriod)
{
    Json ranges = Json::array({
        { { "start", ms(at(2026, 3, 2, 0, 0, 1)) }, { "end", ms(at(2026, 3, 2, 12, 0, 1)) } },
        { { "start", ms(at(2026, 3, 5, 0, 0, 1)) }, { "end", ms(at(2026, 3, 5, 0, 0, 1)) } },
    });
    // Morning to afternoon gives 2 and the single morning 1, so 3 half days, or 1.5 days.
    auto total = reviewPeriodHalfUnits(ranges, false, calendar);
    ASSERT_EQ(total, 3);
    EXPECT_EQ(reviewPeriodSum(*total), "1.5");

    Json hours = Json::array({
        { { "start", ms(at(2026, 3, 2, 9, 0)) }, { "end", ms(at(2026, 3, 2, 12, 0)) } },
        { { "start", ms(at(2026, 3, 2, 13, 30)) }, { "end", ms(at(2026, 3, 2, 18, 0)) } },
    });
    // 3 hours give 6 and 4.5 hours give 9. The empty list below gives 0, whereas a reversed or
    // unreadable range gives no sum at all.
    EXPECT_EQ(reviewPeriodHalfUnits(hours, true, calendar), 15);
    EXPECT_EQ(reviewPeriodHalfUnits(Json::array(), true, calendar), 0);
    Json backwards = Json::array({ { { "start", 2000 }, { "end", 1000 } } });
    EXPECT_EQ(reviewPeriodHalfUnits(backwards, true, calendar), std::nullopt);
    EXPECT_EQ(reviewPeriodHalfUnits(Json::array({ { { "start", "x" } } }), true, calendar), std::nullopt);
}

TEST_F(ReviewTimeMathTest, HalfDayMomentsAndPickerRows)
{
    EXPECT_EQ(halfDayMoment(at(2026, 3, 2, 14, 20), calendar), at(2026, 3, 2, 12, 0, 1));
    EXPECT_EQ(halfDayMoment(at(2026, 3, 2, 9, 0), calendar), at(2026, 3, 2, 0, 0, 1));

    const double value = at(2026, 3, 2, 14, 20);
    const double span = kHalfDayPickerSpanDays * 86400.0;
    HalfDayDays days(value - span, value + span, calendar);
    // 3650 days on each side plus the day of value itself: 2 * 3650 + 1.
    ASSERT_EQ(days.daysCount(), 7301);
    struct Case {
        std::int64_t row;
        double dayStart;
    };
    // Rows step by days, not years: the ten years before 2 March 2026 hold 3652 days, so row 0 is
    // 4 March 2016.
    const Case cases[] = {
        { 0, at(2016, 3, 4, 0, 0) },
        { 3650, at(2026, 3, 2, 0, 0) },
        { 7300, at(2036, 2, 28, 0, 0) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(days.dayStart(c.row), c.dayStart) << c.row;
        EXPECT_EQ(days.rowOfDate(c.dayStart + 3600), c.row);
        EXPECT_EQ(days.momentOf(c.row, true), c.dayStart + 43201);
        EXPECT_EQ(days.momentOf(c.row, false), c.dayStart + 1);
    }
    // A date past the window is held at the last row. The reversed window on the next line has no
    // days.
    EXPECT_EQ(days.rowOfDate(value + 2 * span), 7300);
    EXPECT_EQ(HalfDayDays(value + 86400, value, calendar).daysCount(), 0);
}

TEST_F(ReviewTimeMathTest, BuildsRangeRowsAsObjects)
{
    // The label contains quotes and a scrap of JSON. Pasted into a text template it would end the
    // name early and add a second type; set on an object it stays a plain name.
    const std::string quoted = "开始\",\"type\":\"img";
    Json row = reviewRangeRowField("start", quoted, true, 1772442000123.0);
    EXPECT_EQ(row["name"], quoted);
    EXPECT_EQ(row["type"], "datetime");
    // The double must come out as plain digits, with no exponent or decimal point.
    EXPECT_EQ(row["value"], "1772442000123");
    EXPECT_EQ(row["properties"]["minuteInterval"], "30");
    EXPECT_EQ(reviewRangeRowField("end", "结束", false, 0)["type"], "halfDay");

    Json range = reviewPeriodRangeField("timeRange_0", R"({"start":1,"end":2})", "从\"", "到\\", false);
    EXPECT_EQ(range["type"], "timeRange");
    EXPECT_EQ(range["properties"]["label1"], "从\"");
    EXPECT_EQ(range["properties"]["label2"], "到\\");
    EXPECT_EQ(range["properties"]["accuracy"], "day");
    EXPECT_EQ(range.size(), 5u);
    auto read = reviewRangeOfValue(range["value"]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->startMs, 1);
    EXPECT_EQ(read->endMs, 2);
    // Each argument is a JSON string that holds JSON text, like the value read back above. An
    // array, a missing end and moments out of range are refused; -9e15 would fit a 64-bit integer,
    // so the accepted range is narrower than the type.
    EXPECT_FALSE(reviewRangeOfValue(Json("[1,2]")));
    EXPECT_FALSE(reviewRangeOfValue(Json(R"({"start":1})")));
    EXPECT_FALSE(reviewRangeOfValue(Json(R"({"start":1.77245e80,"end":1})"))) << "no moment a date holds";
    EXPECT_FALSE(reviewRangeOfValue(Json(R"({"start":1,"end":-9e15})")));
}

} // namespace
