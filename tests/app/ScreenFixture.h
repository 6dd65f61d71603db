#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"

namespace apptest {

// Base of the screen tests: the fake service standing for the server, the
// main loop on the virtual clock, and a key window whose navigation stack
// starts at an empty screen, with a driver on it. Requests are read back
// from the service's record.
class ScreenFixture : public AppTest {
protected:
    void TearDown() override
    {
        AlertBox::removeBoxes();
        LocalCache::instance().closeDB();
        QZClient::instance().setAccessToken("");
    }

    // The store opened for the user in the organisation, as login success does.
    void signIn(const char* userId, const char* organizationId)
    {
        LocalCache::instance().closeDB();
        QZUser::currentUser().setUserId(std::string(userId));
        QZUser::currentUser().setOrganizationId(std::string(organizationId));
        ASSERT_TRUE(LocalCache::instance().openCommonDB());
    }

    // The service as the server with a signed-in token, and the window
    // shown with its empty stack.
    void showScreens()
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }

    // Every request to the method and decoded path so far.
    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& request : service.requests())
            if (request.method == method && request.path == path)
                found.push_back(request);
        return found;
    }
    // The service's reply envelope.
    static testsupport::FakeRestReply ok(const Json& data)
    {
        return testsupport::FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
    }

    // The screen as drawn now, into QUORBEL_SHOTS_DIR when set, to be
    // looked at.
    void shoot(const std::string& name)
    {
        driver->settle();
        const char* dir = std::getenv("QUORBEL_SHOTS_DIR");
        const auto path = ((dir && *dir) ? std::filesystem::path(dir) : std::filesystem::current_path()) / (name + ".png");
        EXPECT_TRUE(driver->screenshot(path.string())) << name;
    }

    // The text of the message box shown now; "" without one.
    std::string boxText() const
    {
        auto box = driver->find<AlertBox>();
        return box ? box->textView()->text() : std::string();
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace apptest
