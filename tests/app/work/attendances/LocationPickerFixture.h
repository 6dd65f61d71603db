/*
 * Sets up a simulated device, scripted map places and a window for tests of the location picker.
 * SetUp clears the process-wide state and then places the device; a test adds places, calls
 * present and then settleFix, after which the picker's lists can be read. Time moves when the test
 * advances the virtual clock, so fixes and search replies arrive at known steps. TearDown clears
 * the shared state again for the next test.
 */
#pragma once
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/Reachability.h"
#include "platform/kits/AMapSearchAPI.h"
#include "platform/kits/ChinaDatum.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "work/attendances/LocationMapViewController.h"
#include "work/attendances/SwitchMapViewController.h"

// A device standing in Wangjing (its WGS-84 fix) with named places around
// it for the AMap search, a window with a navigation stack, a virtual clock.
class LocationPickerFixture : public apptest::AppTest {
protected:
    static constexpr platform::CLLocationCoordinate2D kHereWgs { 39.9900, 116.4800 };

    void SetUp() override
    {
        platform::LocationServices::shared().resetForTesting();
        platform::AMapSearchAPI::resetForTesting();
        LocationMapViewController::resetStopwatchForTesting();
        // Must follow resetForTesting above, which would otherwise drop the position.
        platform::LocationServices::shared().setPosition(kHereWgs.latitude, kHereWgs.longitude, 10);
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override
    {
        // The menu mask and the alert boxes are held outside the picker, so releasing the picker
        // would not remove them.
        SwitchMapViewController::instance()->dismissMaskView();
        AlertBox::removeBoxes();
        picker.reset();
        platform::AMapSearchAPI::resetForTesting();
        platform::LocationServices::shared().resetForTesting();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // `count` places in a line north of here, `step` metres apart, the
    // nearest `first` metres away.
    static void addPlacesNorth(int count, double first, double step, const std::string& stem = "大厦")
    {
        // For example, 5 places from 20 m in steps of 10 m are named 大厦1 to 大厦5 and lie at 20, 30,
        // 40, 50 and 60 m.
        for (int i = 0; i < count; ++i)
            addPlace(stem + std::to_string(i + 1), first + step * i, 0);
    }
    static void addPlace(const std::string& name, double north, double east, std::string address = {})
    {
        constexpr double metresPerDegree = 111320.0;
        platform::AMapScriptedPlace place;
        place.name = name;
        place.type = "商务住宅";
        // An empty address is filled in from the name, so a place without an address cannot be
        // made here; a test that needs one builds the AMapScriptedPlace itself.
        place.address = address.empty() ? "阜通东大街" + name : address;
        // Turns metres into degrees: 60 m north is 60 / 111320, about 0.00054 degrees. A degree of
        // longitude is shorter by the cosine of the latitude, about 0.77 here, so the same
        // distance east takes more degrees.
        place.wgs84 = { kHereWgs.latitude + north / metresPerDegree,
                        kHereWgs.longitude + east / (metresPerDegree * std::cos(kHereWgs.latitude * M_PI / 180)) };
        place.component = { "北京市", "北京市", "朝阳区", "望京街道", { "阜通东大街", "6号" } };
        platform::AMapSearchAPI::addPlace(place);
    }

    // Presents a picker over the stack, as the callers do.
    void present(std::function<void(LocationMapViewController&)> configure = nullptr)
    {
        picker = LocationMapViewController::create();
        // Runs before the picker is presented, so callbacks set here are in place when its view
        // loads.
        if (configure)
            configure(*picker);
        navigation->presentViewController(platform::NavigationController::create(picker), false);
        driver->settle();
    }
    // Lets the first fix and its places arrive.
    void settleFix()
    {
        // Two steps, because the search starts from the fix: the first brings the fix, the second
        // the reply. A reply delay set above 0.1 s would need a further advance.
        clock.advance(1.1);
        driver->settle();
        clock.advance(0.1);
        driver->settle();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    std::shared_ptr<LocationMapViewController> picker;
};
