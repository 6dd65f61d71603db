/*
 * Drives the manager's punch from judgement to request to reload against a scripted service, and
 * judges the outcome by the returned message, status and day and by how many requests reached each
 * endpoint. A test first sets the day the service will answer with, usually loads it, then
 * punches; a punch that finds no usable day loads one itself. Once punch/do is accepted the day is
 * fetched again, while a refusal decided on the device leaves punch/do untouched. Request counts
 * run on through a test, so the expected numbers include the requests made by load().
 */
#include "AttendanceFixture.h"

#include <cstdlib>

#include "SDK/categories/CalendarAdditions.h"

class QRBKaoqinManagerPunchTest : public AttendanceFixture { };

TEST_F(QRBKaoqinManagerPunchTest, InsideTheAreaAndTheWindowThePunchIsSentAndTheDayReloaded)
{
    // The punch-in window opened 600 s, that is ten minutes, before now, so a punch is due and not
    // yet made.
    attendance.setDay(dayOpenedAgo(600));
    ASSERT_EQ(load().status, "0");
    ASSERT_EQ(manager->checkinStatus(), 2u);

    const auto result = punch();
    EXPECT_EQ(result.message, std::nullopt);
    EXPECT_EQ(result.status, "0");
    ASSERT_TRUE(result.day);
    EXPECT_TRUE(result.day->startChecked());
    EXPECT_EQ(attendance.requestsTo("punch/do"), 1);
    EXPECT_EQ(attendance.requestsTo("punch/do_fail"), 0);
    // One fetch comes from load() and one follows the accepted punch. A count of 1 would mean the
    // day was not refreshed after the punch.
    EXPECT_EQ(attendance.requestsTo("interval/now"), 2);
    const auto sent = attendance.lastRequestTo("punch/do");
    ASSERT_TRUE(sent);
    for (const char* key : { "gps", "wifi", "cellular_data", "location", "type", "device_id", "latitude", "longitude" })
        EXPECT_FALSE(sent->queryValue(key).empty()) << key;
    EXPECT_EQ(sent->queryValue("type"), "ios");

    // Punching in again inside the window is refused on the device.
    const auto again = punch();
    EXPECT_EQ(again.message, "你已经打过上班卡了");
    EXPECT_EQ(again.status, "4");
    EXPECT_EQ(attendance.requestsTo("punch/do"), 1);
}

TEST_F(QRBKaoqinManagerPunchTest, ThePositionIsSentInTheDatumOfTheDaysPlace)
{
    attendance.setDay(dayOpenedAgo(600));
    // The phone stands at the office, given in WGS-84 as the system's source reports it. The
    // request must carry the same point in BD-09: 1e-4 degrees of latitude is about 11 m, while
    // these datums differ by hundreds of metres inside China, so an unconverted position would
    // fail the check.
    source->coordinate = bd09ToWgs84({ kOfficeLat, kOfficeLon });
    source->type = LocationSourceIOS;
    ASSERT_EQ(load().status, "0");
    punch();
    const auto sent = attendance.lastRequestTo("punch/do");
    ASSERT_TRUE(sent);
    EXPECT_NEAR(std::atof(sent->queryValue("latitude").c_str()), kOfficeLat, 1e-4);
    EXPECT_NEAR(std::atof(sent->queryValue("longitude").c_str()), kOfficeLon, 1e-4);
}

TEST_F(QRBKaoqinManagerPunchTest, OutsideTheAreaTheRefusalIsReportedThenShown)
{
    attendance.setDay(dayOpenedAgo(600));
    // A shift of 0.01 degrees of latitude is about 1.1 km, enough to leave the punching area.
    source->coordinate = { kOfficeLat + 0.01, kOfficeLon };
    ASSERT_EQ(load().status, "0");
    const auto result = punch();
    EXPECT_EQ(result.message, "未在考勤区域，暂时不能打卡");
    EXPECT_EQ(result.status, "514");
    EXPECT_EQ(attendance.requestsTo("punch/do_fail"), 1);
    EXPECT_EQ(attendance.requestsTo("punch/do"), 0);
}

TEST_F(QRBKaoqinManagerPunchTest, WithoutLocationPermissionTheRefusalIsReportedToo)
{
    attendance.setDay(dayOpenedAgo(600));
    platform::LocationServices::shared().setLocationServicesEnabled(false);
    // Loading works without location; the permission matters only when the punch is judged.
    ASSERT_EQ(load().status, "0");
    const auto result = punch();
    EXPECT_EQ(result.message, "获得不到定位权限");
    EXPECT_EQ(result.status, "258");
    EXPECT_EQ(attendance.requestsTo("punch/do_fail"), 1);
}

TEST_F(QRBKaoqinManagerPunchTest, DaysWithoutPunchingSendNothingButTheLoad)
{
    struct Case {
        int dayStatus;
        const char* text;
        unsigned mode;
    };
    const Case cases[] = {
        { 1032, "休息日，不用打卡", QRBKaoqinManager::kDisplayRestDay },
        { 1010, "考勤管理员未为你排班，请联系考勤管理员", QRBKaoqinManager::kDisplayNotScheduled },
    };
    for (const auto& c : cases) {
        // Each case needs a fresh manager. One that still held the session and day of the previous
        // case would send fewer than the two requests counted below.
        manager = QRBKaoqinManager::managerWithLocationSource(source);
        attendance.setDayStatus(c.dayStatus);
        const auto before = service.requestCount();
        // The punch loads the day itself when none has arrived.
        const auto result = punch();
        EXPECT_EQ(result.message, c.text);
        // Both refusals share status 1024, as does a punch whose load brought no day, so the text
        // and the display mode have to tell them apart.
        EXPECT_EQ(result.status, "1024");
        EXPECT_EQ(manager->checkinDisplayMode(), c.mode);
        EXPECT_TRUE(manager->checkinListHasArrived());
        // The token and the load, nothing else.
        EXPECT_EQ(service.requestCount() - before, 2u);
    }
}

TEST_F(QRBKaoqinManagerPunchTest, AnOfflinePunchIsAFailure)
{
    attendance.setDay(dayOpenedAgo(600));
    ASSERT_EQ(load().status, "0");
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    const auto result = punch();
    // The network comes back before the second half, whose punch has to reach the service to get
    // its odd reply.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(result.message && !result.message->empty());
    EXPECT_NE(result.status, "0");
    EXPECT_EQ(attendance.requestsTo("punch/do"), 0);
    EXPECT_FALSE(manager->checkinList()->startChecked());

    // A reply that names no status recorded nothing either, even when the
    // day loads fine afterwards.
    service.on("GET", "/api/kaoqin/api/punch/do", testsupport::FakeRestReply::json(Json::object()));
    const auto unnamed = punch();
    EXPECT_EQ(unnamed.message, "未知错误");
    EXPECT_NE(unnamed.status, "0");
    // Still only the fetch made by load(): neither the offline punch nor the unnamed reply counts
    // as success, so neither triggers a reload.
    EXPECT_EQ(attendance.requestsTo("interval/now"), 1);
}

TEST_F(QRBKaoqinManagerPunchTest, APunchRecordedButNotReloadedStillSaysSuccess)
{
    attendance.setDay(dayOpenedAgo(600));
    ASSERT_EQ(load().status, "0");
    // The reload after the punch fails.
    int loads = 0;
    // Installed after load() has succeeded, so the punch is judged on a good day and only the
    // reload meets the 500.
    service.on("GET", "/api/kaoqin/api/interval/now", [&loads](const testsupport::FakeRestRequest&) {
        ++loads;
        return testsupport::FakeRestReply::json({ { "status", "500" }, { "message", "服务器错误" } });
    });
    const auto result = punch();
    // The result follows the reply to punch/do. Passing on the reload's error would tell the user
    // to punch again although the punch is recorded.
    EXPECT_EQ(result.message, std::nullopt);
    EXPECT_EQ(result.status, "0");
    EXPECT_EQ(attendance.requestsTo("punch/do"), 1);
    // The screen covers the lost day with its tap-to-refresh cover.
    EXPECT_FALSE(manager->checkinListHasArrived());
}

TEST_F(QRBKaoqinManagerPunchTest, ALoadThatBringsNoDayIsRepeatedOnceOnly)
{
    attendance.setDay(Json::object());
    const auto result = punch();
    EXPECT_EQ(result.message, "打卡失败，请退出重试");
    EXPECT_EQ(result.status, "1024");
    // One attempt for each punch, giving 1 here and 2 after the next. The empty day is not retried
    // within a punch, but it does not block a later one either.
    EXPECT_EQ(attendance.requestsTo("interval/now"), 1);
    const auto again = punch();
    EXPECT_EQ(again.status, "1024");
    EXPECT_EQ(attendance.requestsTo("interval/now"), 2);
}

TEST_F(QRBKaoqinManagerPunchTest, LeavingEarlyIsAPunchLikeAnyOther)
{
    // Punch-out window opened ten minutes ago; the end of work is 20 min on.
    attendance.setDay(dayOpenedAgo(8 * 3600 + 600));
    ASSERT_EQ(load().status, "0");
    // Inside the punch-out window but before the end of work the state is 16, against 2 for an
    // open punch-in. The manager sends the punch without asking; the question about leaving early
    // belongs to the screen.
    EXPECT_EQ(manager->checkinStatus(), 16u);
    EXPECT_EQ(punch().status, "0");
    EXPECT_EQ(attendance.requestsTo("punch/do"), 1);
}

TEST_F(QRBKaoqinManagerPunchTest, ADayLeftOpenPastMidnightIsReloadedOnce)
{
    // The clock starts at 09:00 UTC; the app calendar reckons in UTC here.
    attendance.setDay(dayOpenedAgo(600));
    ASSERT_EQ(load().status, "0");
    EXPECT_FALSE(manager->dayNeedsReload());
    // Past the day's last window: once.
    clock.advance(9 * 3600);
    EXPECT_TRUE(manager->dayNeedsReload());
    ASSERT_EQ(load().status, "0");
    EXPECT_FALSE(manager->dayNeedsReload());
    // Into tomorrow: once more, and a punch then loads before judging.
    clock.advance(8 * 3600);
    // 18:00 plus 8 h is 02:00 tomorrow, and 17 h back is the 09:00 start. The check makes sure the
    // clock really crossed midnight in the calendar the app uses.
    ASSERT_FALSE(Calendar::defaultCalendar().isDateInSameDayAsDate(clock.now() - 17 * 3600, clock.now()));
    EXPECT_TRUE(manager->dayNeedsReload());
    // A window opened a minute ago, so that the punch succeeds once it has loaded the new day.
    attendance.setDay(dayOpenedAgo(60));
    const int loads = attendance.requestsTo("interval/now");
    const auto result = punch();
    EXPECT_EQ(attendance.requestsTo("interval/now"), loads + 2);  // before the punch and after it
    EXPECT_EQ(result.status, "0");
    EXPECT_FALSE(manager->dayNeedsReload());
}

TEST_F(QRBKaoqinManagerPunchTest, AServiceRefusalOfThePunchIsPassedOn)
{
    attendance.setDay(dayOpenedAgo(600));
    attendance.setPunchStatus("30510", "设备已绑定其他账号");
    ASSERT_EQ(load().status, "0");
    const auto result = punch();
    EXPECT_EQ(result.message, "设备已绑定其他账号");
    EXPECT_EQ(result.status, "30510");
    // Only load() fetched the day; a punch refused by the service changes nothing and is not
    // followed by a reload.
    EXPECT_EQ(attendance.requestsTo("interval/now"), 1);
}

TEST_F(QRBKaoqinManagerPunchTest, ALoadWithTooOldAClientKeepsItsStatus)
{
    attendance.setDayStatus(30621);
    const auto result = load();
    EXPECT_EQ(result.status, "30621");
    // Unlike 1032 and 1010, which count as an arrived day without punching, 30621 leaves the
    // manager without a day.
    EXPECT_FALSE(manager->checkinListHasArrived());
}
