/*
 * Checks that changing the app's default time zone also changes the one ICU uses. Each zone is set
 * through the platform class and then read back both from it and from ICU, by zone id and by the
 * hour a new calendar shows.
 */
#include "platform/foundation/TimeZone.h"
#include "support/TestHome.h"

#include <cstdlib>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

using platform::TimeZone;

namespace {

std::string icuDefaultId()
{
    // createDefault hands over a new zone object that the caller must delete.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

int icuCalendarHourAt(double seconds)
{
    UErrorCode status = U_ZERO_ERROR;
    // A calendar created without a zone takes ICU's default at that moment, so its hour reveals
    // which zone is set. ICU counts time in milliseconds, hence the factor of 1000.
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(status));
    cal->setTime(seconds * 1000.0, status);
    return cal->get(UCAL_HOUR_OF_DAY, status);
}

} // namespace

TEST(TimeZoneTest, SettingTheDefaultChangesIcusDefault)
{
    constexpr double kMorningUtc = testsupport::VirtualClock::kDefaultStart;  // 09:00 UTC
    struct Case {
        const char* name;
        int offset;
        int hour;
    };
    // 09:00 UTC is 17:00 at +8 hours and 04:00 at -5. UTC comes last because the refused names
    // below must leave it in place.
    for (const Case& c : { Case { "Asia/Shanghai", 8 * 3600, 17 }, Case { "America/New_York", -5 * 3600, 4 },
             Case { "UTC", 0, 9 } }) {
        ASSERT_TRUE(TimeZone::setDefault(c.name)) << c.name;
        EXPECT_EQ(TimeZone::defaultName(), c.name);
        EXPECT_EQ(icuDefaultId(), c.name);
        EXPECT_EQ(TimeZone::secondsFromGMT(kMorningUtc), c.offset) << c.name;
        EXPECT_EQ(icuCalendarHourAt(kMorningUtc), c.hour) << c.name;
    }
    for (const char* unknown : { "", "Mars/Olympus_Mons", "Asia/Shanghai\n" }) {
        EXPECT_FALSE(TimeZone::setDefault(unknown)) << unknown;
        EXPECT_EQ(TimeZone::defaultName(), "UTC");
    }
}

TEST(TimeZoneTest, ResetFollowsTheTzEnvironment)
{
    setenv("TZ", "Asia/Tokyo", 1);
    // Gives the reset a different zone to undo.
    TimeZone::setDefault("Asia/Shanghai");
    TimeZone::resetDefault();
    EXPECT_EQ(TimeZone::systemName(), "Asia/Tokyo");
    EXPECT_EQ(TimeZone::defaultName(), "Asia/Tokyo");
    unsetenv("TZ");
}
