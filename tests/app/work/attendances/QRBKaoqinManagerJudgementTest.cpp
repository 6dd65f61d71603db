/*
 * Checks how the manager judges a punch: time and place each give status bits, which are joined
 * into one number and turned into a message by priority. Time is judged from the manager's
 * settable clock against the windows of the day, place from the coordinate and type held by the
 * fixture's source together with the phone's location permission. These inputs have to be set
 * before a validate call, which reads them as they stand at that moment.
 */
#include "AttendanceFixture.h"

namespace {

// Windows of a fixed day: punch-in 1000..2000 (start 1500), punch-out
// 5000..6000 (stop 5500), in seconds.
Json fixedDay(bool startChecked, bool stopChecked)
{
    // Written in milliseconds, as the service sends them, while the manager's clock counts
    // seconds: 1500000 here is 1500 there.
    return {
        { "start_begin", "1000000" }, { "start", "1500000" }, { "start_end", "2000000" },
        { "stop_begin", "5000000" }, { "stop", "5500000" }, { "stop_end", "6000000" },
        { "if_punched_start", startChecked ? 1 : 0 }, { "if_punched_stop", stopChecked ? 1 : 0 },
    };
}

} // namespace

class QRBKaoqinManagerJudgementTest : public AttendanceFixture { };

TEST_F(QRBKaoqinManagerJudgementTest, TimeAtEveryBoundaryAndInside)
{
    struct Case {
        double now;
        bool startChecked;
        bool stopChecked;
        unsigned status;
    };
    // Inside the punch-in window the flag turns 2 into 4; at 2001 it no longer matters and 8
    // results. The punch-out flag outlasts its window: 6001 gives 64 with it and 128 without. 5500
    // splits that window into 16 before and 32 after.
    const Case cases[] = {
        { 999, false, false, 1 },
        { 1000, false, false, 4096 },  // on a boundary: no rule holds
        { 1001, false, false, 2 },
        { 1001, true, false, 4 },
        { 2000, false, false, 4096 },
        { 2001, true, false, 8 },
        { 5000, false, false, 4096 },
        { 5001, false, false, 16 },
        { 5001, false, true, 64 },
        { 5500, false, false, 4096 },
        { 5501, false, false, 32 },
        { 5501, false, true, 64 },
        { 6000, false, false, 4096 },
        { 6001, false, false, 128 },
        { 6001, false, true, 64 },
        { 999, true, true, 1 },        // punch flags matter only inside their windows
    };
    for (const auto& c : cases) {
        manager->setKaoqinCurrentDate(c.now);
        auto day = QRBKaoqinCheckin::fromDict(fixedDay(c.startChecked, c.stopChecked));
        EXPECT_EQ(manager->validateCheckinTime(*day), c.status) << c.now << " " << c.startChecked << c.stopChecked;
    }
    // A day without its punch-out window, and no clock at all.
    manager->setKaoqinCurrentDate(3000);
    // Only start_begin is known and 3000 lies past it. The absent times must satisfy no rule,
    // rather than act as 0.
    auto partial = QRBKaoqinCheckin::fromDict({ { "start_begin", "1000000" } });
    EXPECT_EQ(manager->validateCheckinTime(*partial), 4096u);
    manager->setKaoqinCurrentDate(std::nullopt);
    EXPECT_EQ(manager->validateCheckinTime(*QRBKaoqinCheckin::fromDict(fixedDay(false, false))), 4096u);
}

TEST_F(QRBKaoqinManagerJudgementTest, PlaceNeedsPermissionAValidFixAndAValidPlace)
{
    auto& services = platform::LocationServices::shared();
    const Json office { { "latitude", kOfficeLat }, { "longitude", kOfficeLon }, { "allow_distance", 300 } };
    // 0.002° of latitude is about 222 m; 0.004° about 444 m.
    struct Case {
        const char* what;
        bool servicesOn;
        platform::CLAuthorizationStatus authorisation;
        platform::CLLocationCoordinate2D position;
        Json place;
        unsigned status;
    };
    using S = platform::CLAuthorizationStatus;
    // 0 means no objection. Lacking permission gives 256 alone, even at the very centre. With a
    // radius of 300 m, 222 m passes and 444 m does not. An unusable fix, centre or radius gives
    // 512, the same as being outside. The row without any place stands at 0, 0, where a centre
    // defaulting to zero would be at distance 0.
    const Case cases[] = {
        { "inside", true, S::AuthorizedWhenInUse, { kOfficeLat + 0.002, kOfficeLon }, office, 0 },
        { "always authorised", true, S::AuthorizedAlways, { kOfficeLat, kOfficeLon }, office, 0 },
        { "outside", true, S::AuthorizedWhenInUse, { kOfficeLat + 0.004, kOfficeLon }, office, 512 },
        { "services off (bit 16)", false, S::AuthorizedWhenInUse, { kOfficeLat, kOfficeLon }, office, 256 },
        { "not authorised (bit 8)", true, S::Denied, { kOfficeLat, kOfficeLon }, office, 256 },
        { "not determined", true, S::NotDetermined, { kOfficeLat, kOfficeLon }, office, 256 },
        { "no fix", true, S::AuthorizedWhenInUse, platform::kCLLocationCoordinate2DInvalid, office, 512 },
        { "no radius", true, S::AuthorizedWhenInUse, { kOfficeLat, kOfficeLon },
          { { "latitude", kOfficeLat }, { "longitude", kOfficeLon } }, 512 },
        { "no centre", true, S::AuthorizedWhenInUse, { kOfficeLat, kOfficeLon }, { { "allow_distance", 300 } }, 512 },
        { "no place at all", true, S::AuthorizedWhenInUse, { 0, 0 }, Json { { "id", "x" } }, 512 },
        { "centre not a number", true, S::AuthorizedWhenInUse, { kOfficeLat, kOfficeLon },
          { { "latitude", std::nan("") }, { "longitude", kOfficeLon }, { "allow_distance", 300 } }, 512 },
    };
    for (const auto& c : cases) {
        services.setLocationServicesEnabled(c.servicesOn);
        services.setAuthorizationStatus(c.authorisation);
        source->coordinate = c.position;
        Json dict = c.place;
        dict["id"] = "d";
        auto day = QRBKaoqinCheckin::fromDict(dict);
        EXPECT_EQ(manager->validateCheckinSpace(*day), c.status) << c.what;
    }
}

TEST_F(QRBKaoqinManagerJudgementTest, ADistanceEqualToTheRadiusIsInside)
{
    source->coordinate = { kOfficeLat + 0.002, kOfficeLon };
    // The radius is taken from the measured distance itself, as a round figure could not hit
    // equality exactly.
    const double distance = QRBCoordinate2D::distanceBetweenCoordinate(source->coordinate, LocationSourceBaidu,
        { kOfficeLat, kOfficeLon }, LocationSourceBaidu);
    auto at = [&](double radius) {
        return QRBKaoqinCheckin::fromDict(
            { { "latitude", kOfficeLat }, { "longitude", kOfficeLon }, { "allow_distance", radius } });
    };
    EXPECT_EQ(manager->validateCheckinSpace(*at(distance)), 0u);
    // nextafter gives the largest double below the distance, the smallest step that puts the
    // position outside.
    EXPECT_EQ(manager->validateCheckinSpace(*at(std::nextafter(distance, 0.0))), 512u);
}

TEST_F(QRBKaoqinManagerJudgementTest, ThePositionOfAnySourceIsComparedInOneDatum)
{
    // The office read by the system's location service (WGS-84) and by AMap
    // (GCJ-02) is hundreds of metres from the BD-09 figures as numbers, yet
    // the same place.
    const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
    // 50 m is far tighter than the gap between the datums, so comparing the raw figures would give
    // 512.
    auto day = QRBKaoqinCheckin::fromDict(
        { { "latitude", kOfficeLat }, { "longitude", kOfficeLon }, { "allow_distance", 50 } });
    // Coordinate and type have to change together: the type says which datum the figures are in.
    source->coordinate = wgs;
    source->type = LocationSourceIOS;
    EXPECT_EQ(manager->validateCheckinSpace(*day), 0u);
    source->coordinate = bd09ToGcj02({ kOfficeLat, kOfficeLon });
    source->type = LocationSourceGaode;
    EXPECT_EQ(manager->validateCheckinSpace(*day), 0u);
}

TEST_F(QRBKaoqinManagerJudgementTest, MessageOfAStatusByPriority)
{
    struct Case {
        unsigned status;
        std::optional<std::string> text;
    };
    // The mixed rows set the ranks against each other: 1024 beats 2048, 2048 beats 1, 1 beats 512,
    // 8 beats 256, 64 beats 4, 4 beats 256 and 256 beats 512. Without an error bit, 2 or 16 | 32
    // has no message, while 4096 shares the general failure text of 1024.
    const Case cases[] = {
        { 1024 | 2048 | 1, "打卡失败，请退出重试" },
        { 2048 | 1 | 512, "考勤管理员未启用手机打卡功能，请联系考勤管理员" },
        { 1 | 512, "未到打卡时间" },
        { 8 | 256, "未到打卡时间" },
        { 128, "未到打卡时间" },
        { 64 | 4, "你已经打过下班卡了" },
        { 4 | 256, "你已经打过上班卡了" },
        { 256 | 512, "获得不到定位权限" },
        { 2 | 512, "未在考勤区域，暂时不能打卡" },
        { 4096, "打卡失败，请退出重试" },
        { 2, std::nullopt },
        { 16 | 32, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->errorMessageForCheckinResult(c.status), c.text) << c.status;

    EXPECT_TRUE(QRBKaoqinManager::checkinStatusIsSuccess(2));
    EXPECT_TRUE(QRBKaoqinManager::checkinStatusIsSuccess(16 | 32));
    // 0 carries no error bit and is still no success: a bit such as 2 or 16 has to be present.
    EXPECT_FALSE(QRBKaoqinManager::checkinStatusIsSuccess(0));
    EXPECT_FALSE(QRBKaoqinManager::checkinStatusIsSuccess(2 | 512));
    EXPECT_TRUE(QRBKaoqinManager::shouldSendCheckinFailRequestForCheckinStatus(2 | 512));
    EXPECT_TRUE(QRBKaoqinManager::shouldSendCheckinFailRequestForCheckinStatus(256));
    // A phone that is not allowed, or a wrong time, sends no fail request, unlike the place and
    // permission failures above.
    EXPECT_FALSE(QRBKaoqinManager::shouldSendCheckinFailRequestForCheckinStatus(2048 | 1));
}

TEST_F(QRBKaoqinManagerJudgementTest, PhoneNotAllowedJoinsTheTimeBit)
{
    manager->setKaoqinCurrentDate(1001);
    Json dict = fixedDay(false, false);
    dict["allow_phone"] = "0";
    dict["latitude"] = kOfficeLat;
    dict["longitude"] = kOfficeLon;
    dict["allow_distance"] = 300;
    auto day = QRBKaoqinCheckin::fromDict(dict);
    // 1001 lies in the punch-in window and gives 2; the forbidden phone adds 2048 to it instead of
    // replacing it.
    EXPECT_EQ(manager->validateCheckinForAllPossibleTargets({ day }), 2048u | 2u);
    // Having no day to judge is a failure with its own bit, not an empty status of 0.
    EXPECT_EQ(manager->validateCheckinForAllPossibleTargets({}), 1024u);
}
