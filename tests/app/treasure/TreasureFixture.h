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
#include "app/ScreenFixture.h"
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
class TreasureFixture : public apptest::ScreenFixture {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        signIn("u1", "org1");
        showScreens();
    }

    static testsupport::FakeRestReply failure(const char* message)
    {
        return testsupport::FakeRestReply::json({ { "status", "500" }, { "message", message } });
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
};
