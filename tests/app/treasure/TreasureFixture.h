#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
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

// The favourites' tests: u1 signed in to org1 with an open Common store (the
// cached first page lives in its key/value table), the fake service as the
// server, the main loop on the virtual clock and a key window whose
// navigation stack starts at an empty screen.
class TreasureFixture : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        LocalCache::instance().closeDB();
        QZUser::currentUser().setUserId(std::string("u1"));
        QZUser::currentUser().setOrganizationId(std::string("org1"));
        ASSERT_TRUE(LocalCache::instance().openCommonDB());
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        LocalCache::instance().closeDB();
        QZClient::instance().setAccessToken("");
    }

    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& request : service.requests())
            if (request.method == method && request.path == path)
                found.push_back(request);
        return found;
    }
    static testsupport::FakeRestReply ok(const Json& data)
    {
        return testsupport::FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
    }
    static testsupport::FakeRestReply failure(const char* message)
    {
        return testsupport::FakeRestReply::json({ { "status", "500" }, { "message", message } });
    }
    std::string boxText() const
    {
        auto box = driver->find<AlertBox>();
        return box ? box->textView()->text() : std::string();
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

    // A favourite of the code as the list request returns it.
    static Json favourite(const std::string& id, const std::string& code, const Json& payload = Json::object())
    {
        Json dict { { "id", id }, { "createdAt", "1700000000123" }, { "favoriteObjectType", code },
                    { "objectCreatedById", "u2" },
                    { "objectCreatedByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } },
                    { "createdByIdInfo", { { "id", "u1" }, { "fullname", "张三" } } } };
        const char* key = code == "112" ? "linksObject" : (code >= "108" ? "msgObject" : "favoriteWorkObject");
        dict[key] = payload;
        return dict;
    }
    static Json page(std::size_t from, std::size_t count)
    {
        Json items = Json::array();
        for (std::size_t i = from; i < from + count; ++i)
            items.push_back(favourite("f" + std::to_string(i), "108", { { "text", "消息" + std::to_string(i) } }));
        return items;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};
