/*
 * Checks the Chinese names given to a moment's lunar day, month, cycle year and animal, all of
 * which depend on the process's default zone. Hand-picked dates cover new years and leap months,
 * extreme numbers cover input without a date, and a long sweep compares the names with ICU's own
 * Chinese calendar. The sweep also changes the order of the questions and the zone between cases,
 * so an answer remembered from an earlier call would show up as a wrong name.
 */
#include "work/calendar/KRCalendar/LunarDate.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class LunarDateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    // Noon keeps a case well away from the local midnight at which the lunar day changes.
    static double noon(int y, int m, int d) { return Calendar::defaultCalendar().dateFromComponents(y, m, d, 12); }
};

// A leap month carries the plain name of the month it repeats: 23 July 2017 begins the leap sixth
// month and is still called 六月. The year changes at the spring festival, not on 1 January, so 9
// February 2024 belongs to 癸卯 and the next day to 甲辰.
TEST_F(LunarDateTest, NamesTheDayMonthCycleYearAndAnimal)
{
    struct Case {
        const char* name;
        double date;
        const char* day;
        const char* month;
        const char* year;
        const char* zodiac;
    } cases[] = {
        { "spring festival 2016", noon(2016, 2, 8), "初一", "正月", "丙申", "猴" },
        { "in the leap sixth month of 2017", noon(2017, 7, 23), "初一", "六月", "丁酉", "鸡" },
        { "in the leap fourth month of 2020", noon(2020, 5, 23), "初一", "四月", "庚子", "鼠" },
        { "new year's eve 2024", noon(2024, 2, 9), "三十", "腊月", "癸卯", "兔" },
        { "spring festival 2024", noon(2024, 2, 10), "初一", "正月", "甲辰", "龙" },
        { "spring festival 1984", noon(1984, 2, 2), "初一", "正月", "甲子", "鼠" },
        { "the fifteenth", noon(2024, 2, 24), "十五", "正月", "甲辰", "龙" },
        { "the twenty-first", noon(2024, 3, 1), "廿一", "正月", "甲辰", "龙" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lunarDay(c.date), c.day) << c.name;
        EXPECT_EQ(lunarMonth(c.date), c.month) << c.name;
        EXPECT_EQ(lunarYear(c.date), c.year) << c.name;
        EXPECT_EQ(lunarZodiac(c.date), c.zodiac) << c.name;
    }
}

TEST_F(LunarDateTest, TheLunarDayTurnsAtLocalMidnight)
{
    // 2024-02-10 00:30 in Shanghai is still 2024-02-09 in Berlin.
    const double justAfter = Calendar::defaultCalendar().dateFromComponents(2024, 2, 10, 0, 30);
    // The moment stays the same and only the default zone changes. In Berlin it is 17:30 on 9
    // February, so the answer must go back a day even though Shanghai's was asked for just before.
    EXPECT_EQ(lunarDay(justAfter), "初一");
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    EXPECT_EQ(lunarDay(justAfter), "三十");
}

TEST_F(LunarDateTest, DatesNoCalendarReckonsGiveNamesOrNothing)
{
    const double cases[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1e15, -1e15 };
    for (const double date : cases) {
        // A name is one or two Chinese characters of three UTF-8 bytes each, hence the sizes 3 and
        // 6. Which name comes back for such input is left open; the calls must return, and with
        // nothing malformed.
        for (const auto& text : { lunarDay(date), lunarMonth(date), lunarYear(date), lunarZodiac(date) })
            EXPECT_TRUE(text.empty() || text.size() == 3 || text.size() == 6) << date << ": " << text;
    }
    // An ordinary day is still named afterwards.
    EXPECT_EQ(lunarDay(noon(2024, 2, 10)), "初一");
}

// What a Chinese calendar of its own says of one moment in a zone: the
// cycle year, the month and the day, as numbers.
struct IcuLunar {
    int year = 0, month = 0, day = 0;
};

// Builds a new ICU calendar on each call, so the expected value can't depend on earlier questions.
// The calendar takes ownership of the zone object passed to it.
IcuLunar icuLunarOf(double date, const std::string& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale("zh_CN@calendar=chinese"), status));
    // ICU counts milliseconds, the tests seconds.
    calendar->setTime(date * 1000.0, status);
    // ICU months start at 0, so 1 is added to let 1 stand for 正月. Leap months keep the number of
    // the month they repeat.
    IcuLunar lunar { calendar->get(UCAL_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
        calendar->get(UCAL_DATE, status) };
    EXPECT_TRUE(U_SUCCESS(status));
    return lunar;
}

TEST_F(LunarDateTest, EveryDayOfASpanNamesWhatTheChineseCalendarSaysInWhateverOrderItIsAsked)
{
    static const char* const kDayNames[] = { "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九",
        "初十", "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三",
        "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十" };
    static const char* const kMonthNames[] = { "正月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月",
        "十月", "冬月", "腊月" };
    static const char* const kStems[] = { "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸" };
    static const char* const kBranches[] = { "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥" };
    static const char* const kAnimals[] = { "鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪" };
    enum class Order { Forward, Backward, Scattered };
    struct Case {
        const char* name;
        const char* zone;
        int year, month, day;  // the span's first local day
        int days;
        Order order;
    } cases[] = {
        { "the leap sixth month of 2025 and the new year 2026", "Asia/Shanghai", 2025, 5, 1, 330, Order::Forward },
        { "the same days asked from the last", "Asia/Shanghai", 2025, 5, 1, 330, Order::Backward },
        { "the same days asked out of order", "Asia/Shanghai", 2025, 5, 1, 330, Order::Scattered },
        { "both clock changes of 2025 in Berlin", "Europe/Berlin", 2025, 3, 1, 250, Order::Scattered },
        { "behind China by a day in Los Angeles", "America/Los_Angeles", 2025, 10, 15, 150, Order::Forward },
        { "the leap eleventh month of 2033", "Asia/Shanghai", 2033, 10, 1, 150, Order::Scattered },
        { "the leap second month of 2023", "Asia/Shanghai", 2023, 2, 1, 90, Order::Backward },
    };
    for (const auto& c : cases) {
        // Another zone first, so that nothing known of the case's zone is kept.
        ASSERT_TRUE(platform::TimeZone::setDefault("UTC"));
        // The answer itself doesn't matter here. Asking in UTC replaces whatever the previous case
        // left behind, which counts because most neighbouring cases share Shanghai.
        ASSERT_FALSE(lunarDay(noon(2000, 1, 1)).empty());
        ASSERT_TRUE(platform::TimeZone::setDefault(c.zone));
        const auto& calendar = Calendar::defaultCalendar();
        std::vector<int> asked;
        // Scattered steps by 37, which has no common factor with the spans that use it (330, 250
        // and 150), so each day is asked exactly once. With 330 days the order runs 0, 37, 74 and
        // so on, and the tenth question wraps to day 3.
        for (int i = 0; i < c.days; ++i)
            asked.push_back(c.order == Order::Backward ? c.days - 1 - i : c.order == Order::Scattered ? i * 37 % c.days : i);
        for (const int i : asked) {
            // Each day at another hour, from just after midnight to late evening.
            const double moment = calendar.dateFromComponents(c.year, c.month, c.day + i, i * 5 % 24, i % 2 == 0 ? 1 : 59);
            const auto expected = icuLunarOf(moment, c.zone);
            // These bounds must hold before the values, less one, index the name tables.
            ASSERT_GE(expected.day, 1);
            ASSERT_LE(expected.day, 30);
            ASSERT_GE(expected.month, 1);
            ASSERT_LE(expected.month, 12);
            const auto where = std::string(c.name) + ", day " + std::to_string(i);
            EXPECT_EQ(lunarDay(moment), kDayNames[expected.day - 1]) << where;
            EXPECT_EQ(lunarMonth(moment), kMonthNames[expected.month - 1]) << where;
            // The cycle year runs from 1 to 60. For 甲辰 it is 41, so the index is 40: 40 % 10 = 0
            // gives 甲, and 40 % 12 = 4 gives 辰 and the animal 龙.
            const auto cycle = static_cast<std::size_t>(expected.year - 1);
            EXPECT_EQ(lunarYear(moment), std::string(kStems[cycle % 10]) + kBranches[cycle % 12]) << where;
            EXPECT_EQ(lunarZodiac(moment), kAnimals[cycle % 12]) << where;
        }
    }
}

} // namespace
