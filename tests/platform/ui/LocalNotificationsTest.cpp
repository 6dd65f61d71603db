/*
 * Checks when scheduled notifications are delivered, on a virtual clock that the tests advance by
 * hand. Each test starts with a reset centre, Shanghai as the default time zone and a launched
 * application. One test compares the active application with the background, the other a zoned
 * notification with an absolute one after the default zone changes.
 */
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/LocalNotifications.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace platform;

namespace {

class LocalNotificationsTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        LocalNotifications::shared().reset();
        ASSERT_TRUE(TimeZone::setDefault("Asia/Shanghai"));
        AppLifecycle::shared().launch();
    }
    void TearDown() override
    {
        // The centre, the lifecycle and the default zone are shared by the whole process, so what
        // a test changed must not reach the next one.
        LocalNotifications::shared().reset();
        AppLifecycle::shared().terminate();
        TimeZone::resetDefault();
    }
    // An empty zone ties the notification to an absolute moment; a named one ties it to the
    // wall-clock time there.
    LocalNotification at(double fireDate, std::string zone = "")
    {
        LocalNotification n;
        n.fireDate = fireDate;
        n.timeZone = std::move(zone);
        n.alertBody = "body";
        n.userInfo = { { "k", std::to_string(fireDate) } };
        return n;
    }
    testsupport::VirtualClock clock;
    LocalNotifications& center = LocalNotifications::shared();
};

TEST_F(LocalNotificationsTest, DeliveredOnlyWhenTheirMomentPassesInTheBackground)
{
    const double now = clock.now();
    std::vector<std::string> printed;
    center.onDeliver = [&](const LocalNotification& n) { printed.push_back(n.alertBody); };
    center.scheduleLocalNotification(at(now + 10));
    const auto cancelled = center.scheduleLocalNotification(at(now + 20));
    center.scheduleLocalNotification(at(now + 30));
    center.scheduleLocalNotification(at(now + 40));
    EXPECT_EQ(center.scheduledLocalNotifications().size(), 4u);

    clock.advance(10);
    EXPECT_TRUE(center.delivered().empty()) << "the active application gets none shown";
    EXPECT_EQ(center.scheduledLocalNotifications().size(), 3u);

    AppLifecycle::shared().enterBackground();
    center.cancelLocalNotification(cancelled.identifier);
    // This goes from 10 to 30 seconds and so passes the cancelled one at 20 as well; only the one
    // at 30 may arrive.
    clock.advance(20);
    ASSERT_EQ(center.delivered().size(), 1u);
    EXPECT_EQ(center.delivered()[0].fireDate, now + 30);
    EXPECT_EQ(printed, std::vector<std::string> { "body" });

    center.cancelAllLocalNotifications();
    clock.advance(100);
    EXPECT_EQ(center.delivered().size(), 1u);
}

TEST_F(LocalNotificationsTest, AZonedOneKeepsItsWallClockTimeAcrossAZoneChange)
{
    const double now = clock.now();
    AppLifecycle::shared().enterBackground();
    center.scheduleLocalNotification(at(now + 60, "Asia/Shanghai"));
    center.scheduleLocalNotification(at(now + 60));
    ASSERT_TRUE(TimeZone::setDefault("Europe/Berlin"));
    clock.advance(60);
    ASSERT_EQ(center.delivered().size(), 1u);
    EXPECT_TRUE(center.delivered()[0].timeZone.empty()) << "the absolute one fires at its moment";
    // Shanghai is 8 hours ahead of GMT. With Berlin at 1 hour the wait is 7 hours, or 25200
    // seconds; at 2 hours it is 21600. The clock already stands at the absolute moment, so this is
    // what remains.
    const double shift = 8 * 3600 - TimeZone::secondsFromGMT(now);
    clock.advance(shift - 1);
    EXPECT_EQ(center.delivered().size(), 1u);
    clock.advance(1);
    EXPECT_EQ(center.delivered().size(), 2u) << "the zoned one when Berlin shows Shanghai's time";
}

} // namespace
