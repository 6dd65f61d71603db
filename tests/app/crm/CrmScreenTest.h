#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../AppTest.h"
#include "../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBPopTipView.h"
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

    // The requests sent to a path so far.
    std::size_t sentTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& s : crm.sent())
            n += s.path == path;
        return n;
    }

    // Runs the loop until no request but the `stillHeld` ones the service
    // holds back waits for its answer, and the screen has taken in what came.
    void settleRequests(std::size_t stillHeld = 0)
    {
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() <= stillHeld; }));
        clock.advance(0.01);
        driver.settle();
    }

    // Closes the once-only hints on show as a user does, with a tap beside
    // them (that tap reaches nothing else). True when one was shown.
    bool closeHints()
    {
        bool closed = false;
        for (int shown = 0; shown < 3; ++shown) {
            auto cover = driver.findId(QRBPopTipView::kCoverId);
            if (!cover)
                break;
            const auto area = cover->convertRect(cover->bounds(), window.get());
            if (!driver.tapAt({ area.origin.x + 2, area.origin.y + area.size.height - 2 }))
                break;
            driver.settle();
            closed = true;
        }
        return closed;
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
