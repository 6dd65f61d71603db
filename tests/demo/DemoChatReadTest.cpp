/*
 * Signs in to a demo service through the app's own request layer, marks a conversation read and
 * looks into the world behind the service for the effect. SetUp starts world and service, logs in
 * by the service's full address and stores the user; the later calls use relative paths. The test
 * then compares the replies from call() with what the DemoWorld itself reports. TearDown clears
 * the user, the token and the hook, which live in process-wide singletons.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/Reachability.h"
#include "support/Broker.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace demochatread {

using testsupport::runUntil;

// The demo service as the app's badges reach it: a conversation read on the
// device is read in the world too.
class DemoChatReadTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        AppShellHook::shared().accessTokenChanged = [](const std::string& token) {
            QZClient::instance().setAccessToken(token);
        };
        // A fatal assertion inside a helper ends just that helper. The wrapper makes SetUp stop as
        // well, so nothing below touches a service that did not start.
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
        const auto reply = call(service->baseUrl() + "profile/login", ApiRequestMethod::POST,
            { { "username", demotest::kDemoLogin }, { "password", demotest::kDemoPassword },
                { "imei", "ABCDEF0123456789ABCDEF0" } });
        ASSERT_FALSE(reply.second) << *reply.second;
        QZUser::saveMySetting(reply.first["settings"]);
        QZUser::createWithData(reply.first)->save();
        me = QZUser::currentUser().userId();
    }
    void TearDown() override
    {
        QZUser::logout();
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().accessTokenChanged = nullptr;
    }

    std::pair<Json, std::optional<std::string>> call(const std::string& path, ApiRequestMethod method,
        const Json& params)
    {
        auto reply = std::make_shared<std::pair<Json, std::optional<std::string>>>();
        bool done = false;
        apiRequest(path, method, params,
            [reply, &done](const Json& data, const std::optional<std::string>& message,
                const std::optional<std::string>&) {
                *reply = { data, message };
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return *reply;
    }

    // Members are destroyed in reverse order, so the service goes before the console and the world
    // it was started with.
    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
    std::string me;
};

TEST_F(DemoChatReadTest, AConversationReadOnTheDeviceIsReadInTheWorld)
{
    // Without unread messages beforehand, the zero expected below would prove nothing.
    ASSERT_GT(world->unreadOf(me, "4001"), 0);
    EXPECT_FALSE(call("chats/4001/unread?version=7", ApiRequestMethod::PUT, Json()).second);
    EXPECT_EQ(world->unreadOf(me, "4001"), 0);
    EXPECT_EQ(call("chats/nobody/unread", ApiRequestMethod::PUT, Json()).second, "会话不存在");
}

} // namespace demochatread
