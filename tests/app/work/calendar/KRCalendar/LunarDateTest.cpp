#include "work/calendar/KRCalendar/LunarDate.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

namespace {

class LunarDateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    static double noon(int y, int m, int d) { return Calendar::defaultCalendar().dateFromComponents(y, m, d, 12); }
};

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
    EXPECT_EQ(lunarDay(justAfter), "初一");
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    EXPECT_EQ(lunarDay(justAfter), "三十");
}

} // namespace
