#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../AppTest.h"
#include "../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace crmtest {

// Base of the CRM screen tests: user 501 signed in against the fake
// service's CRM routes, the main loop on the virtual clock, and a key window
// whose navigation stack starts at an empty screen.
class CrmScreenTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("501"));
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        driver.settle();
    }
    void TearDown() override { AlertBox::removeBoxes(); }

    // Runs the loop until no request waits for its answer (but the ones a
    // test holds back), and the screen has taken in what came.
    void settleRequests(std::size_t stillHeld = 0)
    {
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() <= stillHeld; }));
        clock.advance(0.01);
        driver.settle();
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    testsupport::CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

} // namespace crmtest
