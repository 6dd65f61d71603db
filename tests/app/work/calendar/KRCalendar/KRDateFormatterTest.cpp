/*
 * Checks the date formatter against fixed moments and fixed texts: the zone it takes when built,
 * its Chinese names, and how it turns text back into dates. The tests that depend on a zone set
 * the process default before they build a formatter, because a new formatter is expected to take
 * that zone. The fixture restores the default after each test, so one test's zone doesn't reach
 * the next.
 */
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

namespace {

class KRDateFormatterTest : public ::testing::Test {
protected:
    void TearDown() override { platform::TimeZone::resetDefault(); }
};

constexpr double k0030Beijing = 1772382600;  // 2026-03-02 00:30 in Beijing, still 1 March in UTC

} // namespace

// The constant is 16:30 UTC on 1 March. That is 08:30 the same day in Los Angeles, 00:30 on 2
// March in Shanghai and 01:30 in Tokyo, so the four zones split into two expected days.
TEST_F(KRDateFormatterTest, NewFormattersTakeZhCnAndTheSharedCalendarsZone)
{
    struct Case {
        const char* zone;
        const char* day;
    };
    // Shortly after local midnight the day is the local day, whatever the zone.
    const Case cases[] = { { "Asia/Shanghai", "2026-03-02" }, { "UTC", "2026-03-01" }, { "America/Los_Angeles", "2026-03-01" },
        { "Asia/Tokyo", "2026-03-02" } };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::TimeZone::setDefault(c.zone));
        KRDateFormatter formatter;
        EXPECT_EQ(formatter.timeZone(), c.zone);
        formatter.setDateFormat("yyyy-MM-dd");
        EXPECT_EQ(formatter.stringFromDate(k0030Beijing), c.day) << c.zone;
    }
}

TEST_F(KRDateFormatterTest, ChineseNamesAndDayPeriods)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    KRDateFormatter formatter;
    struct Case {
        const char* pattern;
        double date;
        const char* text;
    };
    const double afternoon = k0030Beijing + 13.5 * 3600 + 300;  // 14:05
    // The last two rows use midnight UTC on Monday 29 December 2025, 08:00 in Shanghai. Its week
    // also holds 1 January.
    const Case cases[] = {
        { "EEEE", k0030Beijing, "星期一" },
        { "yyyy-M-d EEEE HH:mm", afternoon, "2026-3-2 星期一 14:05" },
        { "a HH:mm", afternoon, "下午 14:05" },
        { "aa HH:mm", k0030Beijing, "上午 00:30" },
        { "yyyy年M月d日", k0030Beijing, "2026年3月2日" },
        { "M月d号", k0030Beijing, "3月2号" },
        // yyyy is the calendar year; YYYY, the week-based year, is already 2026 on 29 Dec 2025.
        { "yyyy-MM-dd", 1766966400, "2025-12-29" },
        { "YYYY-MM-dd", 1766966400, "2026-12-29" },
    };
    for (const auto& c : cases) {
        formatter.setDateFormat(c.pattern);
        EXPECT_EQ(formatter.dateFormat(), c.pattern);
        EXPECT_EQ(formatter.stringFromDate(c.date), c.text) << c.pattern;
    }
}

TEST_F(KRDateFormatterTest, FormattersAreIndependentAndParseWholeTexts)
{
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    KRDateFormatter a;
    KRDateFormatter b;
    a.setDateFormat("yyyy-MM-dd");
    b.setDateFormat("HH:mm");
    EXPECT_EQ(a.stringFromDate(k0030Beijing), "2026-03-02");
    EXPECT_EQ(b.stringFromDate(k0030Beijing), "00:30");
    // A pattern without a time gives local midnight, 1800 s before 00:30.
    EXPECT_EQ(a.dateFromString("2026-03-02"), k0030Beijing - 1800);
    // Text left over after a match fails the whole parse.
    EXPECT_EQ(a.dateFromString("2026-03-02 extra"), std::nullopt);
    EXPECT_EQ(a.dateFromString(""), std::nullopt);
    // Changing one formatter's zone must leave the other's alone.
    b.setTimeZone("UTC");
    EXPECT_EQ(b.stringFromDate(k0030Beijing), "16:30");
    EXPECT_EQ(a.timeZone(), "Asia/Shanghai");
}

TEST_F(KRDateFormatterTest, StandaloneNamesOfTheLocale)
{
    KRDateFormatter formatter;
    auto weekdays = formatter.standaloneWeekdaySymbols();
    ASSERT_EQ(weekdays.size(), 7u);
    EXPECT_EQ(weekdays.front(), "星期日");
    EXPECT_EQ(weekdays.back(), "星期六");
    auto months = formatter.standaloneMonthSymbols();
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months.front(), "一月");
}
