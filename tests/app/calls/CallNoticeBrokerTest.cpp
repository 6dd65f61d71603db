/*
 * Runs the call store and the application delegate against a real message broker, with a second
 * client listening for call notices. The first test starts a call while the broker is down and
 * follows the notice from pending, through the reconnect, to a single delivery. The second checks
 * the texts the store sends to a conversation or to users, and that they land in the local cache.
 * Call timers run on the test clock, while network events need real waiting, so clock.advance()
 * and runUntil() take turns.
 */
#include <mutex>

#include "CallScreensFixture.h"
#include "OAAppDelegate.h"
#include "chat/Status.h"
#include "store/LocalCacheChat.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "store/LocalCache.h"
#include "support/Broker.h"
#include "support/BrokerClient.h"
#include "support/FakeRestService.h"

namespace {

using callstest::CallScreensFixture;

// The call notice over a real broker that is down when the call starts.
class CallNoticeBrokerTest : public CallScreensFixture {
protected:
    // The base fixture comes first, since it signs the user in and loads the call store. The
    // settings with the broker's host and port are saved before mqtt_init(), and the peer listens
    // before a test can cause any notice.
    void SetUp() override
    {
        CallScreensFixture::SetUp();
        ASSERT_TRUE(broker.isRunning()) << broker.error();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        service.on("*", "/api/*", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } }, { "file", { { "baseUri", service.url("/files/") } } },
            { "mqtt", { { "host", broker.host() }, { "port", std::to_string(broker.port()) }, { "topic", "messages/add" } } } });
        ASSERT_TRUE(LocalCache::instance().openCommonDB() && LocalCache::instance().openIMDB());
        std::string error;
        ASSERT_TRUE(peer.start(broker.host(), broker.port(), { "messages/vchat" },
            [this](const std::string&, const std::string& payload) {
                // Guards received, which the test reads through notices() while the peer may still
                // be adding to it.
                std::lock_guard lock(m);
                received.push_back(payload);
            },
            error))
            << error;
        delegate = OAAppDelegate::create();
        delegate->awakeFromNib();  // the application's delegate from now on
        delegate->mqtt_init();
        delegate->setBIsLogined(true);
    }
    void TearDown() override
    {
        // The delegate is shut down and released while the databases are still open; the base
        // fixture's state goes last.
        delegate->applicationWillTerminate();
        delegate.reset();
        LocalCache::instance().closeDB();
        CallScreensFixture::TearDown();
    }
    // Returns a copy, so callers can go through it without holding the lock.
    std::vector<std::string> notices()
    {
        std::lock_guard lock(m);
        return received;
    }

    testsupport::Broker broker;
    testsupport::FakeRestService service;
    testsupport::BrokerClient peer { "call-notice-peer" };
    std::shared_ptr<OAAppDelegate> delegate;
    std::mutex m;
    std::vector<std::string> received;
};

TEST_F(CallNoticeBrokerTest, ANoticeLostToADownBrokerGoesOutOnceAfterReconnecting)
{
    // Stopped before the launch, so the first attempt at the notice finds no broker.
    broker.stop();
    store()->launchWithMessageThread(thread("g1", "1"), { "1002", "1003", "1001" });
    wait(platform::RtcChannelHub::kDefaultJoinDelay);
    auto session = store()->onlineSession();
    ASSERT_TRUE(session);
    // The session's flag is already down although nothing went out; from here only the store's
    // pending notice remembers that it must still be sent.
    EXPECT_FALSE(session->needPushSesionCreationNotification);
    EXPECT_TRUE(store()->hasPendingCreationNotice());

    ASSERT_TRUE(broker.restart()) << broker.error();
    // The listener is back before any tick can send.
    ASSERT_TRUE(testsupport::runUntil([&] { return peer.isListening(); }, testsupport::scaled(20)));
    // The push channel connects again (as when the network comes back); the
    // call's next tick sends the notice.
    delegate->makeMqttConnect();
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttConnected(); }));
    // Connecting alone sends nothing; the advance by one second below provides the tick that does.
    EXPECT_TRUE(notices().empty());
    clock.advance(1);
    ASSERT_TRUE(testsupport::runUntil([&] { return !notices().empty(); }));
    // Never a second time.
    for (int i = 0; i < 5; ++i)
        clock.advance(1);
    // The condition is never true on purpose: it keeps events running for 0.3 seconds so that a
    // late duplicate could still arrive.
    testsupport::runUntil([] { return false; }, 0.3);
    const auto sent = notices();
    ASSERT_EQ(sent.size(), 1u);
    const Json notice = Json::parse(sent[0]);
    EXPECT_EQ(notice["action"], "vchat/created");
    const Json info = notice["content"]["sessionInfo"];
    std::vector<std::string> keys;
    for (auto& [key, value] : info.items())
        keys.push_back(key);
    // Json objects iterate in key order, so this sorted list is an exact match: an extra or a
    // missing key fails.
    EXPECT_EQ(keys, (std::vector<std::string> { "action", "chatId", "chatType", "invitedById", "sessionId", "sessionType", "userIds" }));
    EXPECT_EQ(info["sessionId"], session->objectId());
    // The targets keep the order given at launch and include 1001, the caller.
    EXPECT_EQ(notice["content"]["targetIds"], Json({ "1002", "1003", "1001" }));
    EXPECT_FALSE(store()->hasPendingCreationNotice());
}

// The coordinator's chat messages go through the chat's own send: stored for
// the conversation and handed to the push channel.
TEST_F(CallNoticeBrokerTest, TextsGoToACopyOfTheConversationOrToEachOtherUser)
{
    auto room = thread("g1", "1");
    auto sent = store()->sendMessageWithThread("开会了", room);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->targetId(), "g1");
    EXPECT_EQ(sent->targetType(), "1");
    EXPECT_EQ(sent->getText(), "开会了");
    auto stored = LocalCache::instance().queryMsgById(sent->statusId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getText(), "开会了");
    EXPECT_FALSE(store()->sendMessageWithThread("x", nullptr));

    // The sender, 1001, is skipped and the others keep their order. A list with a blank id reaches
    // nobody, not even the valid 1002.
    const struct {
        std::vector<std::string> ids;
        std::vector<std::string> reached;
    } cases[] = {
        { { "1002", "1001", "1003" }, { "1002", "1003" } },
        { { "1002", "" }, {} },
        { { "1001" }, {} },
        { {}, {} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> reached;
        for (const auto& msg : store()->sendMessageToUserIds("在吗", c.ids)) {
            // A message to a user has target type 2, where the group conversation above has 1.
            EXPECT_EQ(msg->targetType(), "2");
            EXPECT_TRUE(LocalCache::instance().queryMsgById(msg->statusId()));
            reached.push_back(msg->targetId());
        }
        EXPECT_EQ(reached, c.reached) << c.ids.size();
    }
    EXPECT_FALSE(store()->sendMessageToUserId("", "1002"));
    EXPECT_FALSE(store()->sendMessageToUserId("在吗", ""));
}

} // namespace
