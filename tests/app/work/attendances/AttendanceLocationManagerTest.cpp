/*
 * These tests drive LocationManager through the simulated location services on a virtual clock,
 * and check MapCommonPOI and MKCLPlacemark as plain values. A location test sets the shared
 * services up, calls getCurrentLocation, moves the clock, then reads the callback counts in
 * RecordingDelegate and the alert on the application window. The services and the application
 * delegate are shared by the whole process, so the fixture resets the first around a test and
 * closes an alert left on the second.
 */
#include "work/attendances/LocationManager.h"

#include <gtest/gtest.h>

#include "OAAppDelegate.h"
#include "app/AppTest.h"
#include "platform/devices/LocationServices.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "work/attendances/MapCommonPOI.h"
#include "work/attendances/MKCLPlacemark.h"

namespace {

// Counts the callbacks separately, because a fix can be reported as an update without being
// accepted: updates then rises while received stays 0.
struct RecordingDelegate : LocationManagerDelegate {
    int updates = 0;
    int received = 0;
    int failed = 0;
    platform::CLLocation last;
    void locationManagerDidUpdateLocation(LocationManager&, const platform::CLLocation&) override { ++updates; }
    void locationManagerDidReceiveLocation(LocationManager&, const platform::CLLocation& location) override
    {
        ++received;
        last = location;
    }
    void locationManagerDidFail(LocationManager&) override { ++failed; }
};

// The application delegate shows the alerts: it is made current here, for
// the rest of this suite's process.
class AttendanceLocationManagerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::LocationServices::shared().resetForTesting();
        appDelegate = OAAppDelegate::currentAppDelegate();
        if (!appDelegate) {
            appDelegate = OAAppDelegate::create();
            appDelegate->awakeFromNib();
        }
        // The delegate and its window may come from an earlier test, so a root controller already
        // there is kept.
        if (!appDelegate->window()->rootViewController())
            appDelegate->window()->setRootViewController(std::make_shared<platform::ViewController>());
        appDelegate->window()->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(appDelegate->window());
    }
    void TearDown() override
    {
        // An alert left behind by a failed expectation would otherwise still be on the shared
        // window when the next test looks for its own.
        if (OAAppDelegate::isAlertShowing())
            driver->answerAlert(OAAppDelegate::kAlertCloseButton);
        platform::LocationServices::shared().resetForTesting();
    }
    // The alert on screen as "title/message", or "" for none; closes it.
    std::string takeAlert()
    {
        // Settling first brings up an alert raised by the last clock step; settling again after
        // the answer lets it go before the caller continues.
        driver->settle();
        auto alert = driver->visibleAlert();
        if (!alert)
            return "";
        std::string text = alert->title() + "/" + alert->message();
        driver->answerAlert(OAAppDelegate::kAlertCloseButton);
        driver->settle();
        return text;
    }

    // Declared first and so destroyed last of these members, after the driver and the delegate
    // pointer. Time-outs run on it, so a test passes them without waiting.
    testsupport::VirtualClock clock;
    std::shared_ptr<OAAppDelegate> appDelegate;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(AttendanceLocationManagerTest, AcceptsAFreshPreciseFixAtOnceAndAnOlderOneAtTheTimeOut)
{
    struct Case {
        const char* what;
        double accuracy;
        double age;
        double deliveredAfter;  // seconds into the wait
        bool acceptedAtOnce;
        bool acceptedAtTimeout;
    };
    // The rows bracket the limits for taking a fix at once: accuracy 299 passes and 300 does not,
    // an age of 9 s passes and 12 s does not. The two 12 s rows differ in delivery: the fix
    // delivered 35 s into the wait is 35 s younger at the time-out than the one delivered at the
    // start, and is still taken then.
    const Case cases[] = {
        { "fresh and precise", 50, 9, 0, true, false },
        { "accuracy 299", 299, 0, 0, true, false },
        { "accuracy exactly 300", 300, 0, 0, false, true },
        { "12 s old", 50, 12, 35, false, true },
        { "too old at the time-out", 50, 12, 0, false, false },
        { "accuracy 10000 at the time-out", 10000, 0, 0, false, false },
        { "no accuracy given", -1, 0, 0, false, false },
    };
    for (const auto& c : cases) {
        // SetUp does not run between rows, so the previous row's position has to be withdrawn
        // before a new manager starts, or it could count as this row's fix.
        platform::LocationServices::shared().turnOff();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto manager = LocationManager::create(delegate);
        manager->getCurrentLocation();
        EXPECT_TRUE(manager->isUpdating());
        clock.advance(c.deliveredAfter);
        platform::LocationServices::shared().setPosition(39.9, 116.4, c.accuracy, c.age);
        clock.advance(0.01);
        EXPECT_EQ(delegate->updates, 1) << c.what;
        EXPECT_EQ(delegate->received, c.acceptedAtOnce ? 1 : 0) << c.what;
        EXPECT_EQ(manager->isUpdating(), !c.acceptedAtOnce) << c.what;
        // Together with the steps above this goes past the time-out counted from
        // getCurrentLocation. A fix taken at once must still count as one here, not be handed over
        // again.
        clock.advance(LocationManager::kTimeoutSeconds);
        EXPECT_EQ(delegate->received, c.acceptedAtOnce || c.acceptedAtTimeout ? 1 : 0) << c.what;
        const bool failed = !c.acceptedAtOnce && !c.acceptedAtTimeout;
        EXPECT_EQ(delegate->failed, failed ? 1 : 0) << c.what;
        EXPECT_EQ(takeAlert(), failed ? "获取位置失败/获取位置操作超时！" : "") << c.what;
        EXPECT_FALSE(manager->isUpdating()) << c.what;
    }
}

TEST_F(AttendanceLocationManagerTest, ADeniedErrorFailsQuietlyAnyOtherIsShown)
{
    struct Case {
        int error;
        bool alert;
    };
    // Both errors end the request with one failure callback; they differ in whether the user sees
    // an alert.
    for (const auto& c : { Case { platform::kCLErrorDenied, false }, Case { platform::kCLErrorLocationUnknown, true } }) {
        platform::LocationServices::shared().setFailure(c.error);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto manager = LocationManager::create(delegate);
        manager->getCurrentLocation();
        clock.advance(0.01);
        EXPECT_EQ(delegate->failed, 1);
        EXPECT_FALSE(manager->isUpdating());
        const std::string alert = takeAlert();
        EXPECT_EQ(!alert.empty(), c.alert) << alert;
        if (c.alert) {
            // A match at position 0 checks the title alone, leaving the message after the slash
            // open.
            EXPECT_EQ(alert.rfind("获取位置失败/", 0), 0u) << alert;
        }
        // Nothing more comes at the time the time-out would have fired.
        clock.advance(LocationManager::kTimeoutSeconds);
        // A count still at 1 shows that the error also ended the time-out, which would have added
        // a second failure.
        EXPECT_EQ(delegate->failed, 1);
        EXPECT_EQ(delegate->received, 0);
    }
}

TEST_F(AttendanceLocationManagerTest, StoppingForgetsTheFixAndTheTimeOut)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto manager = LocationManager::create(delegate);
    // Accuracy 500 is too coarse to be taken at once, so the manager holds the fix and goes on
    // waiting. That gives stopUpdateLocation both a fix and a running time-out to drop.
    platform::LocationServices::shared().setPosition(39.9, 116.4, 500);
    manager->getCurrentLocation();
    clock.advance(0.01);
    EXPECT_TRUE(manager->location());
    manager->stopUpdateLocation();
    EXPECT_FALSE(manager->location());
    EXPECT_FALSE(manager->isUpdating());
    clock.advance(LocationManager::kTimeoutSeconds + 1);
    // Neither callback may come after a stop: the held fix is not handed over late and no failure
    // is reported.
    EXPECT_EQ(delegate->received + delegate->failed, 0);
    EXPECT_EQ(takeAlert(), "");
}

TEST(AttendanceMapCommonPOI, TitleLeavesOutTheCurrentPlaceMarkerAndCopiesAreSeparate)
{
    EXPECT_EQ(MapCommonPOI::titleFromPlaceName("当前位置：国贸大厦"), "国贸大厦");
    EXPECT_EQ(MapCommonPOI::titleFromPlaceName("国贸大厦"), "国贸大厦");
    MapCommonPOI poi { "A", "addr", 2, "北京", "北京", "朝阳", { 39.9, 116.4 } };
    // The copy's title is changed and the source read again, so shared storage between the two
    // would show up as "B".
    MapCommonPOI copy = poi;
    copy.poiTitle = "B";
    EXPECT_EQ(poi.poiTitle, "A");
    EXPECT_EQ(copy.mapServiceVendor, 2);

    platform::CLPlacemark placemark { "国贸", "建国门外大街", "北京市", "北京市", "朝阳区", {} };
    placemark.location.coordinate = { 39.909, 116.46 };
    MKCLPlacemark copied(placemark);
    EXPECT_EQ(copied.name(), "国贸");
    EXPECT_EQ(copied.address(), "建国门外大街");
    EXPECT_EQ(copied.province(), "北京市");
    EXPECT_EQ(copied.district(), "朝阳区");
    EXPECT_EQ(copied.location().coordinate.latitude, 39.909);
}
