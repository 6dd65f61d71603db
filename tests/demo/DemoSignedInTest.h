#pragma once
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoService.h"
#include "DemoWorld.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"

namespace demotest {

// The demo service over the repository's world, signed in as the demo account
// (王小明, 1001) as the login screen signs in, no broker, the network up.
// A subsystem's fixture adds its own after this SetUp (returning on a fatal
// failure) and before this TearDown.
class SignedInDemoTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        AppShellHook::shared().accessTokenChanged = [](const std::string& token) { QZClient::instance().setAccessToken(token); };
        ASSERT_NO_FATAL_FAILURE(startRepositoryWorld(world, service, console));
        bool done = false;
        std::optional<std::string> failure;
        apiRequest(service->baseUrl() + "profile/login", ApiRequestMethod::POST,
            { { "username", kDemoLogin }, { "password", kDemoPassword }, { "imei", "ABCDEF0123456789ABCDEF0" } },
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                done = true;
                failure = message;
                if (message)
                    return;
                QZUser::saveMySetting(data["settings"]);
                auto user = QZUser::createWithData(data);
                user->setPassword(kDemoPassword);
                user->save();
            });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
        ASSERT_FALSE(failure) << *failure;
    }
    void TearDown() override
    {
        QZUser::logout();
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().accessTokenChanged = nullptr;
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
};

} // namespace demotest
