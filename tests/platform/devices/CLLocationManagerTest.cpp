/*
 * Follows simulated positions from the shared LocationServices to a location manager's callbacks.
 * Position, permission and the service switch are set directly or through the console's locate
 * command. Fixes and errors are delivered on a later turn of the run loop, so a test changes the
 * state, calls turn() and only then looks at what was collected. Distances, coordinate limits and
 * reverse geocoding are checked too. As the services are shared, the fixture resets them before
 * and after each test.
 */
#include "platform/devices/CLLocationManager.h"
#include "platform/devices/CLGeocoder.h"
#include "platform/devices/LocateCommand.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <sstream>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

using platform::CLAuthorizationStatus;
using platform::CLLocation;
using platform::CLLocationManager;
using platform::LocationServices;

namespace {

class CLLocationManagerTest : public testsupport::QuorbelTest {
protected:
    CLLocationManagerTest() { LocationServices::shared().resetForTesting(); }
    ~CLLocationManagerTest() override { LocationServices::shared().resetForTesting(); }

    // The callbacks are in place before updates start, so nothing can be missed. They write into
    // the fixture, which outlives the manager that a test keeps in a local variable.
    std::shared_ptr<CLLocationManager> started()
    {
        auto manager = CLLocationManager::create();
        manager->didUpdateLocations = [this](const std::vector<CLLocation>& locations) {
            // Locations are added and never replaced, so the size counts the fixes reported since
            // the list was last cleared.
            fixes.insert(fixes.end(), locations.begin(), locations.end());
        };
        manager->didFailWithError = [this](int code) { errors.push_back(code); };
        manager->startUpdatingLocation();
        return manager;
    }
    // A small step of the virtual clock lets deferred work run. Time does move by 0.01, which the
    // timestamp check below has to take off again.
    void turn() { clock.advance(0.01); }

    testsupport::VirtualClock clock;
    std::vector<CLLocation> fixes;
    std::vector<int> errors;
};

} // namespace

TEST_F(CLLocationManagerTest, ReportsTheSimulatedFixAndItsChangesOnLaterTurns)
{
    auto& services = LocationServices::shared();
    services.setPosition(39.9, 116.4, 25);
    auto manager = started();
    EXPECT_TRUE(fixes.empty());  // never from inside the call
    turn();
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(fixes[0].coordinate.latitude, 39.9);
    EXPECT_EQ(fixes[0].horizontalAccuracy, 25);
    // The fix carries the time from before the turn, not the moment at which it was delivered.
    EXPECT_EQ(fixes[0].timestamp, clock.now() - 0.01);

    services.setPosition(39.91, 116.4);
    turn();
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(manager->location()->coordinate.latitude, 39.91);

    // Within the distance filter nothing is reported; beyond it the fix is.
    manager->setDistanceFilter(500);
    // 0.002 degrees of latitude are about 222 m from the last reported 39.91, under the 500 m
    // filter. The next position, 39.92, is about 1112 m from it and gets through.
    services.setPosition(39.912, 116.4);
    turn();
    EXPECT_EQ(fixes.size(), 2u);
    services.setPosition(39.92, 116.4);
    turn();
    EXPECT_EQ(fixes.size(), 3u);

    // Off: no fix; stopped: nothing more.
    services.turnOff();
    turn();
    EXPECT_EQ(fixes.size(), 3u);
    manager->stopUpdatingLocation();
    // This gives the services a position again after turnOff(), so only the stopped manager can
    // explain why no fix arrives.
    services.setPosition(10, 10);
    turn();
    EXPECT_EQ(fixes.size(), 3u);
    // Turning the position off is not a failure: the manager falls silent and reports no error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(CLLocationManagerTest, FailsWithDeniedWithoutServicesOrPermission)
{
    struct Case {
        bool servicesOn;
        CLAuthorizationStatus status;
        bool fails;
    };
    const Case cases[] = {
        { true, CLAuthorizationStatus::AuthorizedWhenInUse, false },
        { true, CLAuthorizationStatus::AuthorizedAlways, false },
        { false, CLAuthorizationStatus::AuthorizedAlways, true },
        { true, CLAuthorizationStatus::Denied, true },
        { true, CLAuthorizationStatus::Restricted, true },
        { true, CLAuthorizationStatus::NotDetermined, true },
    };
    for (const auto& c : cases) {
        // Switch and permission are shared and would carry over from the previous row, as would
        // the collected fixes and errors cleared below.
        LocationServices::shared().resetForTesting();
        LocationServices::shared().setPosition(1, 2);
        LocationServices::shared().setLocationServicesEnabled(c.servicesOn);
        LocationServices::shared().setAuthorizationStatus(c.status);
        fixes.clear();
        errors.clear();
        auto manager = started();
        turn();
        // Each row gives exactly one error and no fix, or one fix and no error.
        EXPECT_EQ(errors, c.fails ? std::vector<int> { platform::kCLErrorDenied } : std::vector<int> {});
        EXPECT_EQ(fixes.size(), c.fails ? 0u : 1u);
    }
}

TEST_F(CLLocationManagerTest, AuthorisationRequestWaitsForTheUsersAnswer)
{
    auto& services = LocationServices::shared();
    services.setAuthorizationStatus(CLAuthorizationStatus::NotDetermined);
    services.setPosition(1, 2);
    // Updates start while permission is still undetermined. Once the user has answered, the fix
    // arrives without a second start.
    auto manager = started();
    manager->requestWhenInUseAuthorization();
    EXPECT_TRUE(services.hasPendingAuthorizationRequest());
    EXPECT_FALSE(services.pendingRequestIsForAlways());
    services.answerAuthorizationRequest(CLAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(CLLocationManager::authorizationStatus(), CLAuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_FALSE(services.hasPendingAuthorizationRequest());
    turn();
    EXPECT_FALSE(fixes.empty());
    // Once determined, asking again changes nothing.
    manager->requestAlwaysAuthorization();
    EXPECT_FALSE(services.hasPendingAuthorizationRequest());
}

TEST(PlatformLocation, DistanceAndValidity)
{
    // One degree along a meridian on a sphere of radius 6371 km is 6371000 * pi / 180, about
    // 111195 m.
    EXPECT_NEAR(platform::distanceBetweenCoordinates({ 0, 0 }, { 1, 0 }), 111195, 10);
    EXPECT_EQ(platform::distanceBetweenCoordinates({ 39.9, 116.4 }, { 39.9, 116.4 }), 0);
    // An invalid coordinate gives NaN as its distance. NaN is unequal even to itself, so callers
    // have to test with isnan.
    EXPECT_TRUE(std::isnan(platform::distanceBetweenCoordinates(platform::kCLLocationCoordinate2DInvalid, { 0, 0 })));
    EXPECT_FALSE(platform::CLLocationCoordinate2DIsValid({ std::nan(""), 0 }));
    EXPECT_FALSE(platform::CLLocationCoordinate2DIsValid({ 90.5, 0 }));
    // The limits themselves are valid: -90 and 180 pass, while 90.5 above does not.
    EXPECT_TRUE(platform::CLLocationCoordinate2DIsValid({ -90, 180 }));
}

TEST_F(CLLocationManagerTest, ReverseGeocodingNamesTheNearestPlaceWithinReach)
{
    platform::CLPlacemark office { "国贸大厦", "建国门外大街1号", "北京市", "北京市", "朝阳区", {} };
    office.location.coordinate = { 39.909, 116.46 };
    platform::CLGeocoder::addPlace(office);
    struct Case {
        platform::CLLocationCoordinate2D at;
        const char* name;
    };
    // The first point is about 140 m from the office. The second lies 0.041 degrees north of it,
    // about 4.6 km, and is out of reach.
    const Case cases[] = { { { 39.91, 116.461 }, "国贸大厦" }, { { 39.95, 116.46 }, "" } };
    for (const auto& c : cases) {
        // Neither outcome of the callback gives this mark, so "not called yet" differs from
        // "called with no places".
        std::string found = "-";
        CLLocation where;
        where.coordinate = c.at;
        // The geocoder is a temporary and is gone before the turn, so the request has to go on
        // without it. The callback refers to found, so the turn must come while that is still in
        // scope.
        platform::CLGeocoder().reverseGeocodeLocation(where,
            [&](const std::vector<platform::CLPlacemark>& places, int) { found = places.empty() ? "" : places[0].name; });
        EXPECT_EQ(found, "-");
        turn();
        EXPECT_EQ(found, c.name);
    }
    // Places are added through a static call and would still be found by later tests.
    platform::CLGeocoder::removeAllPlaces();
}

TEST_F(CLLocationManagerTest, TheConsoleMovesThePositionOrSwitchesItOff)
{
    platform::registerLocateCommand();
    platform::testing::ScreenDriver driver;
    platform::testing::ConsoleDriver console(driver);
    struct Case {
        const char* line;
        bool fix;
        double latitude;
        double accuracy;
    };
    // The rows run in order on the same state. The refused lines expect no fix only because
    // "locate off" comes before them; placed after a valid position they would keep that fix. The
    // first row also shows that accuracy is 5 when not given.
    const Case cases[] = {
        { "locate 39.9 116.4", true, 39.9, 5 },
        { "locate 31.2 121.5 65", true, 31.2, 65 },
        { "locate off", false, 0, 0 },
        { "locate 95 10", false, 0, 0 },       // refused: keeps the last state
        { "locate 1 2 3 4", false, 0, 0 },
        { "locate north", false, 0, 0 },
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        console.execute(c.line, out);
        const auto fix = LocationServices::shared().currentFix();
        EXPECT_EQ(fix.has_value(), c.fix) << c.line;
        if (fix) {
            EXPECT_EQ(fix->coordinate.latitude, c.latitude);
            EXPECT_EQ(fix->horizontalAccuracy, c.accuracy);
        } else if (std::string(c.line) != "locate off") {
            EXPECT_NE(out.str().find("error: locate takes"), std::string::npos) << c.line;
        }
    }
    std::ostringstream out;
    console.execute("locate denied", out);
    EXPECT_EQ(CLLocationManager::authorizationStatus(), CLAuthorizationStatus::Denied);
    // Allowing grants use while the app is in use, not the wider permission for always.
    console.execute("locate allowed", out);
    EXPECT_EQ(CLLocationManager::authorizationStatus(), CLAuthorizationStatus::AuthorizedWhenInUse);
}

TEST_F(CLLocationManagerTest, AHeldFixReachesNobodyUntilReleasedThenTheLatestPositionArrives)
{
    platform::registerLocateCommand();
    platform::testing::ScreenDriver driver;
    platform::testing::ConsoleDriver console(driver);
    std::ostringstream out;
    // The hold comes before any position, so that even the first fix is kept back.
    console.execute("locate hold", out);
    console.execute("locate 39.9 116.4", out);
    auto manager = started();
    turn();
    console.execute("locate 39.95 116.5 40", out);  // the phone moves while still searching
    turn();
    EXPECT_TRUE(fixes.empty());
    EXPECT_TRUE(errors.empty());
    // Asking the manager directly must not reveal the held position either.
    EXPECT_FALSE(manager->location());

    console.execute("locate release", out);
    turn();
    // Just one fix arrives, not one for each move: 39.9 was replaced by 39.95 while held, and the
    // accuracy of 40 came with it.
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(fixes[0].coordinate.latitude, 39.95);
    EXPECT_EQ(fixes[0].horizontalAccuracy, 40);
    // All four commands wrote to the same stream, so one search covers them all.
    EXPECT_EQ(out.str().find("error"), std::string::npos) << out.str();
}
