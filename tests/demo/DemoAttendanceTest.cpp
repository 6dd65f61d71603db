/*
 * Runs the punch-clock manager against the demo service and checks both what the manager makes of
 * the replies and what the service refuses by itself. The fixture signs in, puts a movable
 * location source at the starting fix and builds a manager on it. A test first loads the day,
 * which the later punches and status checks read. Replies arrive through callbacks, so the helpers
 * turn the run loop until one has come. Steering requests change the day on the service side, and
 * a newly built manager then loads the result.
 */
#include "DemoAttendance.h"
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "demo/DemoSignedInTest.h"
#include "platform/devices/LocateCommand.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "support/TestHome.h"
#include "work/attendances/LocationConvert.h"
#include "work/attendances/QRBCoordinate2D.h"
#include "work/attendances/QRBKaoqinManager.h"

namespace demoattendancetest {

using testsupport::runUntil;

// The fixture keeps a shared pointer to this source, so a test can move the position by writing
// the coordinate after the manager has been built.
struct Source : QRBKaoqinLocationSource {
    platform::CLLocationCoordinate2D coordinate {};
    int type = LocationSourceIOS;
    platform::CLLocationCoordinate2D currentLocation() const override { return coordinate; }
    int currentMapType() const override { return type; }
};

// The demo service over the repository's world, signed in as the demo
// account (王小明, 1001), standing at the app's starting fix.
class DemoAttendanceTest : public demotest::SignedInDemoTest {
protected:
    void SetUp() override
    {
        // The location services are one shared object, so they are reset before sign-in to keep an
        // earlier test's state out of this one.
        platform::LocationServices::shared().resetForTesting();
        demotest::SignedInDemoTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the manager would be built on a sign-in that failed.
        if (HasFatalFailure())
            return;
        source->coordinate = { platform::kStartingFixLatitude, platform::kStartingFixLongitude };
        manager = QRBKaoqinManager::managerWithLocationSource(source);
    }
    void TearDown() override { demotest::SignedInDemoTest::TearDown(); }
    // The flag tells "no reply yet" from a reply without a message, which is how a successful
    // punch looks.
    struct Outcome {
        bool done = false;
        std::optional<std::string> message;
        std::optional<std::string> status;
    };
    // Turns the callback into a return value by running the loop until the reply sets the flag. On
    // a timeout the status stays empty, so a caller's comparison with "0" fails as well.
    Outcome load()
    {
        Outcome out;
        manager->requestCurrentCheckinThenDo([&](const auto&, const auto&, const auto& message, const auto& status) {
            out = { true, message, status };
        });
        EXPECT_TRUE(runUntil([&] { return out.done; })) << console.str();
        return out;
    }
    // Punches with the list the manager holds at that moment, so load() has to come first.
    Outcome punch()
    {
        Outcome out;
        manager->checkinForCheckIn(manager->checkinList(), [&](const auto&, const auto& message, const auto& status) {
            out = { true, message, status };
        });
        EXPECT_TRUE(runUntil([&] { return out.done; })) << console.str();
        return out;
    }

    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<QRBKaoqinManager> manager;
};

TEST_F(DemoAttendanceTest, TheWorldsPlaceLiesNearTheStartingFixAndItsWindowIsOpen)
{
    ASSERT_EQ(load().status, "0");
    auto place = manager->location();
    ASSERT_TRUE(QRBKaoqinLocation::qrb_isValid(place));
    // The two points come from different map sources. Each is passed with its own source, so that
    // the distance isn't taken between raw numbers of two coordinate systems.
    const double distance = QRBCoordinate2D::distanceBetweenCoordinate(source->coordinate, LocationSourceIOS,
                                                                       place->location(), LocationSourceBaidu);
    EXPECT_LT(distance, place->allowedRadius());
    // The lower bound shows that the place is a point of its own and not just a copy of the fix.
    EXPECT_GT(distance, 50);
    EXPECT_EQ(manager->checkinStatus(), QRBKaoqinManager::kInStartWindow);
    EXPECT_EQ(manager->role(), 0u);

    const auto punched = punch();
    EXPECT_EQ(punched.message, std::nullopt);
    EXPECT_TRUE(manager->checkinList()->startChecked());
    // The first punch set the start as checked, so the same call now brings a refusal message
    // instead of none.
    EXPECT_EQ(punch().message, "你已经打过上班卡了");
}

TEST_F(DemoAttendanceTest, TheServiceJudgesThePositionItself)
{
    ASSERT_EQ(load().status, "0");
    // A punch that skips the app's own judgement, sent from far away.
    Outcome out;
    // 0.05 degrees of latitude is roughly 5.5 km. The move comes after the load, so the day was
    // fetched normally and only the position sent with the punch is far away.
    source->coordinate = { platform::kStartingFixLatitude + 0.05, platform::kStartingFixLongitude };
    manager->requestWithApi("punch/do", ApiRequestMethod::GET, manager->currentReachabilityInfo(),
        [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            out = { true, message, status };
        });
    ASSERT_TRUE(runUntil([&] { return out.done; }));
    EXPECT_EQ(out.message, "未在考勤区域，暂时不能打卡");
    EXPECT_NE(out.status, "0");
}

TEST_F(DemoAttendanceTest, SummaryPagesAskTheBridgeForThePositionAndNeedASession)
{
    ASSERT_EQ(load().status, "0");
    struct Case {
        std::string token;
        int status;
    };
    // Both requests differ only in their token, so the 403 can be put down to the forged one.
    for (const auto& c : { Case { manager->access_token(), 200 }, Case { "forged", 403 } }) {
        bool done = false;
        int status = 0;
        std::string body;
        platform::HttpRequest request;
        request.url = service->baseUrl() + "kaoqin/summary.html?identity=mine&access_token=" + c.token + "&company_id="
            + manager->company_id();
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& response) {
            status = response.statusCode;
            body = response.body;
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_EQ(status, c.status);
        // One comparison checks both directions: the page with status 200 must contain the call,
        // and the refused reply must not.
        EXPECT_EQ(body.find("getLocation") != std::string::npos, c.status == 200);
    }
}

// The steering route lets a person (or the gallery) see the punch clock's
// other states from the app's console.
TEST_F(DemoAttendanceTest, SteeringShowsEveryStateOfTheDay)
{
    // Sends the steering through the shared client, not the manager, and hands back refusals too,
    // which the wrong values at the end rely on.
    auto steer = [&](Json params) {
        Outcome out;
        QZClient::instance().requestWithAPI("demo/attendance", ApiRequestMethod::POST, params,
            [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                out = { true, message, status };
            });
        EXPECT_TRUE(runUntil([&] { return out.done; })) << console.str();
        return out;
    };
    struct Case {
        const char* name;
        Json steering;
        unsigned statusBit;  // 0: no day
        unsigned displayMode;
        unsigned role;
    };
    // Minutes count from the start of the working day: -120 is two hours before it, 450 is seven
    // and a half hours in, and 700 is 11 hours 40 minutes in. The last row gives no minutes; the
    // latest value sent before it is the rest day's "0".
    const Case cases[] = {
        { "two hours early: before the first window", { { "clockMinutes", "-120" } }, QRBKaoqinManager::kBeforeStartWindow,
          QRBKaoqinManager::kDisplayNormal, 0 },
        { "before the end of the day: leaving early", { { "clockMinutes", "450" } }, QRBKaoqinManager::kLeavingEarly,
          QRBKaoqinManager::kDisplayNormal, 0 },
        { "past the last window", { { "clockMinutes", "700" } }, QRBKaoqinManager::kAfterStopWindow,
          QRBKaoqinManager::kDisplayNormal, 0 },
        { "a rest day", { { "clockMinutes", "0" }, { "day", "rest" } }, 0, QRBKaoqinManager::kDisplayRestDay, 0 },
        { "not scheduled", { { "day", "unscheduled" } }, 0, QRBKaoqinManager::kDisplayNotScheduled, 0 },
        { "an administrator's working day", { { "day", "working" }, { "role", "admin" } },
          QRBKaoqinManager::kInStartWindow, QRBKaoqinManager::kDisplayNormal, 1 },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(steer(c.steering).status, "0") << c.name;
        // A new manager holds nothing loaded under the previous row's steering.
        manager = QRBKaoqinManager::managerWithLocationSource(source);
        EXPECT_EQ(load().status, "0") << c.name;
        EXPECT_EQ(manager->checkinDisplayMode(), c.displayMode) << c.name;
        // The status is a set of bits, so only the expected one is tested and others may be set
        // beside it. Rows without a day skip the check.
        if (c.statusBit) {
            EXPECT_TRUE(manager->checkinStatus() & c.statusBit) << c.name << ": " << manager->checkinStatus();
        }
        EXPECT_EQ(manager->role(), c.role) << c.name;
    }

    // The next load fails once, then the day comes again.
    ASSERT_EQ(steer({ { "role", "user" }, { "failNextLoad", "1" } }).status, "0");
    // One manager makes both loads: the first uses up the steered failure, and the second must
    // then succeed without further steering.
    manager = QRBKaoqinManager::managerWithLocationSource(source);
    EXPECT_NE(load().status, "0");
    EXPECT_EQ(load().status, "0");

    // Each entry spoils a single field: text for a number, a number out of range, two unknown
    // names and a flag that isn't "1". The service must answer 400 and give a reason.
    for (const Json& wrong : { Json { { "clockMinutes", "soon" } }, Json { { "clockMinutes", "99999" } },
                               Json { { "day", "holiday" } }, Json { { "role", "boss" } },
                               Json { { "failNextLoad", "yes" } } }) {
        const auto refused = steer(wrong);
        EXPECT_EQ(refused.status, "400") << wrong.dump();
        EXPECT_TRUE(refused.message && !refused.message->empty()) << wrong.dump();
    }
}

} // namespace demoattendancetest
