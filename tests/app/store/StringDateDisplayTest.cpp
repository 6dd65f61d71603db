/*
 * Checks the text that each date style writes for a time given as a string of milliseconds. A
 * virtual clock holds the present still and the default time zone is set for each test, so that
 * relative words such as yesterday have one right answer. Times are built as offsets from the
 * clock's starting point, passed to the style functions and compared with exact text. Later tests
 * change the zone or move the clock between calls, because formatters kept from an earlier call
 * must follow the zone in use. The zone is a process-wide setting and is therefore put back after
 * each test.
 */
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/TimeZone.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <cmath>
#include <functional>
#include <thread>

namespace {

// The clock stands at 2026-03-02 17:00:00 Beijing time, a Monday.
class StringDateDisplayTest : public apptest::AppTest {
protected:
    void SetUp() override { platform::TimeZone::setDefault("Asia/Shanghai"); }
    void TearDown() override { platform::TimeZone::resetDefault(); }

    // Milliseconds text of now plus the seconds.
    static std::string at(double seconds)
    {
        // Rounding keeps a product that lands a hair under a whole millisecond from losing one.
        // The base is the clock's fixed start and not its present time, which matters once a test
        // advances the clock.
        return std::to_string(static_cast<long long>(std::llround((testsupport::VirtualClock::kDefaultStart + seconds) * 1000)));
    }

    testsupport::VirtualClock clock;
};

// Both are in seconds, the unit of the offsets given to at().
constexpr double kDisplayHour = 3600, kDisplayDay = 86400;

TEST_F(StringDateDisplayTest, EachStyleWritesItsPattern)
{
    using Style = std::string (*)(std::string_view);
    // Offsets count from Monday 2 March 2026, 17:00. Going back 61 days (2 + 28 + 31) reaches 31
    // December, the nearest day of the previous year; 400 days back is 26 January 2025, which the
    // chat list writes without its year. Six days ahead still gets a weekday in style 4, seven
    // days get a date. The work console counts minutes up to 3539 seconds ago, written as 59; at
    // 3540 it changes to the clock time, 16:01.
    struct Case {
        const char* name;
        Style style;
        double offset;
        const char* expected;
    } cases[] = {
        { "0", formatedDateStringStyle0, 0, "2026-03-02 17:00" },
        { "01", formatedDateStringStyle01, 0, "2026年3月2日 17:00" },
        { "02", formatedDateStringStyle02, 0, "2026年3月2日" },
        { "03", formatedDateStringStyle03, 0, "2026-3-2 星期一 17:00" },
        { "04", formatedDateStringStyle04, 0, "2026年3月2日 星期一" },
        { "Full", formatedDateStringStyleFull, 0, "2026-3-2 17:00" },
        { "3", formatedDateStringStyle3, 0, "3-2" },
        { "5", formatedDateStringStyle5, 0, "3月2号" },
        { "6", formatedDateStringStyle6, 0, "2026-3-2" },
        { "6_1", formatedDateStringStyle6_1, 0, "2026-03-02" },
        { "8", formatedDateStringStyle8, 0, "3月2日 17:00" },
        { "9", formatedDateStringStyle9, 0, "3-2 17:00" },
        // Relative styles.
        { "1 today", formatedDateStringStyle1, -kDisplayHour, "16:00" },
        { "1 this year", formatedDateStringStyle1, -kDisplayDay, "3-1 17:00" },
        { "1 last 31 December", formatedDateStringStyle1, -61 * kDisplayDay, "2025-12-31 17:00" },
        { "default is style 1", formatedDateString, -kDisplayDay, "3-1 17:00" },
        { "4 today", formatedDateStringStyle4, kDisplayHour, "18:00" },
        { "4 six days ahead", formatedDateStringStyle4, 6 * kDisplayDay, "星期日 17:00" },
        { "4 a week ago", formatedDateStringStyle4, -7 * kDisplayDay, "2-23" },
        { "4 a week ahead", formatedDateStringStyle4, 7 * kDisplayDay, "3-9" },
        { "7 today", formatedDateStringStyle7, 0, "17:00" },
        { "7 other day", formatedDateStringStyle7, -kDisplayDay, "3-1" },
        { "11 as 7", formatedDateStringStyle11, -kDisplayDay, "3-1" },
        { "10 today", formatedDateStringStyle10, -kDisplayHour, "今天16:00" },
        { "10 other day", formatedDateStringStyle10, kDisplayDay, "3-3" },
        { "12 afternoon", formatedDateStringStyle12, -kDisplayHour * 2, "下午 15:00" },
        { "12 morning", formatedDateStringStyle12, -kDisplayHour * 8, "上午 09:00" },
        { "12 yesterday", formatedDateStringStyle12, -kDisplayDay, "昨天 下午 17:00" },
        { "12 day before", formatedDateStringStyle12, -2 * kDisplayDay, "前天 下午 17:00" },
        { "12 earlier", formatedDateStringStyle12, -3 * kDisplayDay, "2-27 下午 17:00" },
        { "search today", formatedDateStringStyleForSearch, -kDisplayHour, "16:00" },
        { "search yesterday", formatedDateStringStyleForSearch, -kDisplayDay, "昨天" },
        { "search this year", formatedDateStringStyleForSearch, -3 * kDisplayDay, "2-27" },
        { "search last year", formatedDateStringStyleForSearch, -61 * kDisplayDay, "2025-12-31" },
        { "chat list today", formatedChatListDateString, -kDisplayHour * 8, "上午 09:00" },
        { "chat list yesterday", formatedChatListDateString, -kDisplayDay, "昨天" },
        { "chat list day before", formatedChatListDateString, -2 * kDisplayDay, "前天" },
        { "chat list earlier year", formatedChatListDateString, -400 * kDisplayDay, "1-26" },
        { "console 30 s ago", formatedDateStringStyleForWorkConsole, -30, "1分钟前" },
        { "console now", formatedDateStringStyleForWorkConsole, 0, "0分钟前" },
        { "console 3539 s ago", formatedDateStringStyleForWorkConsole, -3539, "59分钟前" },
        { "console 3540 s ago", formatedDateStringStyleForWorkConsole, -3540, "今天 16:01" },
        { "console ten minutes ahead", formatedDateStringStyleForWorkConsole, 600, "今天 17:10" },
        { "console yesterday", formatedDateStringStyleForWorkConsole, -kDisplayDay, "昨天" },
        { "console this year", formatedDateStringStyleForWorkConsole, -3 * kDisplayDay, "2-27" },
        { "console last year", formatedDateStringStyleForWorkConsole, -61 * kDisplayDay, "2025-12-31" },
    };
    for (int round = 0; round < 2; ++round)  // the second round reuses every formatter
        for (const auto& c : cases)
            EXPECT_EQ(c.style(at(c.offset)), c.expected) << c.name;
}

TEST_F(StringDateDisplayTest, ChatListDatesPreparedOnAWorkerInAnotherZoneFollowTheZoneInUse)
{
    platform::TimeZone::setDefault("America/New_York");
    // The join makes sure the formats are prepared while New York is still the default zone.
    std::thread(prepareChatListDateFormats).join();
    platform::TimeZone::setDefault("Asia/Shanghai");
    // This instant is 01:00 UTC on 2 March, which in New York is 20:00 on 1 March. A format still
    // tied to the worker's zone would get both the hour and the day wrong.
    EXPECT_EQ(formatedChatListDateString(at(-kDisplayHour * 8)), "上午 09:00");
    EXPECT_EQ(formatedChatListDateString(at(-400 * kDisplayDay)), "1-26");
}

TEST_F(StringDateDisplayTest, JustAfterMidnightTwoMinutesEarlierIsYesterday)
{
    // Seven hours and one minute after 17:00.
    clock.advance(7 * kDisplayHour + 60);  // 00:01 on Tuesday
    // at() still counts from 17:00, so this is 23:59 on Monday, two minutes before the clock. The
    // change of calendar day decides the text, even in the work console style, which writes
    // minutes for such a short gap within one day.
    EXPECT_EQ(formatedDateStringStyleForSearch(at(7 * kDisplayHour - 60)), "昨天");
    EXPECT_EQ(formatedDateStringStyleForWorkConsole(at(7 * kDisplayHour - 60)), "昨天");
}

TEST_F(StringDateDisplayTest, MillisecondsAreCutAndCommasIgnored)
{
    swizzling_numberMethod();
    const auto ms = at(0);
    // Replaces the last three digits, giving 17:00:00.999, which is still in the same minute.
    EXPECT_EQ(formatedDateStringStyle0(ms.substr(0, ms.size() - 3) + "999"), "2026-03-02 17:00");
    std::string withCommas = ms;
    // The later position goes in first, so that it does not shift the earlier one: 1772442000000
    // becomes 1772,442000000 and then 1,772,442000000.
    withCommas.insert(4, ",");
    withCommas.insert(1, ",");
    EXPECT_EQ(formatedDateStringStyle0(withCommas), "2026-03-02 17:00");
}

TEST_F(StringDateDisplayTest, FollowsAChangeOfTheProcessTimeZone)
{
    EXPECT_EQ(formatedDateStringStyle0(at(0)), "2026-03-02 17:00");
    platform::TimeZone::setDefault("UTC");
    // The same instant is formatted again, eight hours earlier on the clock, so a formatter kept
    // from the first call must not keep its zone.
    EXPECT_EQ(formatedDateStringStyle0(at(0)), "2026-03-02 09:00");
}

// A due date's day is the local day of the process zone on both sides of
// a midnight, on the day the clocks change, and for the old dates the
// written years do not cover.
TEST_F(StringDateDisplayTest, DueDayIsTheLocalDayOfTheZone)
{
    // The first two rows are one second apart across midnight in Shanghai, and the second instant
    // is still 08:00 on 31 December in Los Angeles. Kiritimati, at UTC+14, begins its new year at
    // 1767175200000. Berlin's 29 March has 23 hours: its last second is 21:59:59 UTC in summer
    // time, and the winter offset would put the next row at 23:00 on the 29th instead of midnight
    // on the 30th. The negative value is midnight UTC on 27 November 1898, the afternoon before in
    // Los Angeles.
    struct Case {
        const char* zone;
        const char* milliseconds;
        const char* expected;
    } cases[] = {
        { "Asia/Shanghai", "1767196799000", "2025年12月31日" },
        { "Asia/Shanghai", "1767196800000", "2026年1月1日" },
        { "America/Los_Angeles", "1767196800000", "2025年12月31日" },
        { "Pacific/Kiritimati", "1767175200000", "2026年1月1日" },
        { "Europe/Berlin", "1774742399000", "2026年3月29日" },
        { "Europe/Berlin", "1774821599000", "2026年3月29日" },
        { "Europe/Berlin", "1774821600000", "2026年3月30日" },
        { "America/Los_Angeles", "-2243548800000", "1898年11月26日" },
    };
    for (const auto& c : cases) {
        platform::TimeZone::setDefault(c.zone);
        EXPECT_EQ(formatedDateStringStyle02(c.milliseconds), c.expected) << c.zone << " " << c.milliseconds;
    }
}

} // namespace
