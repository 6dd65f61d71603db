#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/HttpClient.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

class ChatSyncTimeoutTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
            { "file", { { "baseUri", service.url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2002");
        ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
        platform::HttpClient::shared().setInactivityTimeout(1);
    }
    void TearDown() override
    {
        platform::HttpClient::shared().setInactivityTimeout(platform::HttpClient::kDefaultInactivityTimeoutSeconds);
        QZClient::instance().setRequestTimeoutSeconds(QZClient::kRequestTimeoutSeconds);
        store.closeDB();
    }

    LocalCache& store = LocalCache::instance();
    testsupport::FakeRestService service;
};

} // namespace

// A synchronisation whose server never answers would keep the sync marked as
// running, and every later one would wait behind it for ever.
TEST_F(ChatSyncTimeoutTest, HungSyncTimesOutAndTheNextOneGoesOut)
{
    testsupport::VirtualClock clock;  // no retry fires by itself
    auto calls = std::make_shared<std::atomic<int>>(0);
    const Json empty = { { "chat", { { "changes", Json::array() }, { "version", "" } } },
        { "message", { { "changes", Json::array() }, { "version", "" } } } };
    service.on("POST", "/api/messages/sync", [calls, empty](const FakeRestRequest&) {
        if (++*calls == 1)
            return FakeRestReply::never();
        return FakeRestReply::json({ { "status", "0" }, { "data", empty } });
    });

    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return *calls == 1; }));
    EXPECT_TRUE(store.isPullingChatsMsgs());
    store.__makeMsgClientHTTPRequest();
    EXPECT_EQ(*calls, 1) << "one synchronisation at a time";

    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 3; })) << "the hung one ends as failed";
    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    EXPECT_EQ(*calls, 2);
}

// A reply that sends one byte a second never goes quiet for the no-data
// limit: the request's deadline ends the sync as a network failure, and the
// next one goes out.
TEST_F(ChatSyncTimeoutTest, TricklingSyncEndsAtItsDeadlineAndTheNextOneGoesOut)
{
    testsupport::VirtualClock clock;  // no retry fires by itself
    platform::HttpClient::shared().setInactivityTimeout(platform::HttpClient::kDefaultInactivityTimeoutSeconds);
    QZClient::instance().setRequestTimeoutSeconds(2);
    auto calls = std::make_shared<std::atomic<int>>(0);
    const Json reply = { { "status", "0" },
        { "data", { { "chat", { { "changes", Json::array() }, { "version", "" } } },
                      { "message", { { "changes", Json::array() }, { "version", "" } } } } } };
    service.on("POST", "/api/messages/sync", [calls, reply](const FakeRestRequest&) {
        if (++*calls == 1)
            return FakeRestReply::streamed(reply.dump(), 1, 1);
        return FakeRestReply::json(reply);
    });

    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return *calls == 1; }));
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 3; }, 20)) << "the trickling one ends as failed";
    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    EXPECT_EQ(*calls, 2);
}
