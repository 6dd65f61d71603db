#include "app/shell/AppDelegateFixture.h"

#include "PushDispatchTable.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

using namespace apptest;
using testsupport::FakeRestReply;

class OAAppDelegateDeviceTest : public AppDelegateTest {
protected:
    void signedIn()
    {
        storeUser("1001", "2002", "tok-1");
        launch();
        overlayGone = nullptr;
    }
};

TEST_F(OAAppDelegateDeviceTest, RegistersTheDeviceAndKeepsWhatTheServerAnswers)
{
    platform::AppLifecycle::shared().setRemoteNotificationToken(std::nullopt);
    signedIn();
    auto& defaults = platform::UserDefaults::standard();
    service.on("POST", "/api/config", FakeRestReply::json(okReply({ { "device", { { "id", "dev-42" } } },
        { "crmSyncType", "2" }, { "notifyConfig", { { "all", 1 }, { "disturb", 0 }, { "start", 79200000 } } } })));

    delegate->sendDeviceRequest(false);
    ASSERT_TRUE(waitForRequests("/api/config", 1));
    auto first = lastRequestTo("/api/config")->json();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["deviceId"], OAAppDelegate::getDeviceUUID());
    EXPECT_FALSE(first->contains("devToken"));
    EXPECT_FALSE(first->contains("mac"));
    EXPECT_EQ((*first)["appName"], "morvaneOA");
    EXPECT_EQ((*first)["systemName"], "ios");
    EXPECT_EQ((*first)["deviceType"], "iPhone");
    for (const char* key : { "channel", "channelCode", "appVersion", "systemVersion", "deviceName" })
        EXPECT_TRUE(first->contains(key)) << key;

    ASSERT_TRUE(testsupport::runUntil([&] { return defaults.stringForKey("deviceId") == "dev-42"; }));
    EXPECT_EQ(cachedValue("kCrmSyncTypeSwitch"), "2");
    EXPECT_EQ(defaults.objectForKey("kMsgNotifySettings"),
        Json({ { "all", 1 }, { "disturb", 0 }, { "start", 79200000 }, { "userID", "1001" } }));

    // The next registration names the device by the server's id.
    delegate->sendDeviceRequest(false);
    ASSERT_TRUE(waitForRequests("/api/config", 2));
    EXPECT_EQ((*lastRequestTo("/api/config")->json())["deviceId"], "dev-42");
}

TEST_F(OAAppDelegateDeviceTest, ARegistrationReplyWithoutABrokerKeepsTheServerSetting)
{
    signedIn();
    const std::string api = ServerEnvironment::instance().API_BASE_URL();
    struct Case {
        const char* name;
        Json reply;
        std::string host;
        int port;
    };
    const Case cases[] = {
        { "no broker named", okReply(Json::object()), broker.host(), broker.port() },
        { "an empty broker", okReply({ { "mqtt", Json::object() } }), broker.host(), broker.port() },
        { "another broker", okReply({ { "mqtt", { { "host", "127.0.0.9" }, { "port", "1999" } } } }), "127.0.0.9", 1999 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/api/config", FakeRestReply::json(c.reply));
        const std::size_t before = requestsTo("/api/config");
        delegate->sendDeviceRequest(false);
        ASSERT_TRUE(waitForRequests("/api/config", before + 1));
        testsupport::runUntil([] { return false; }, 0.2);
        EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), api);
        EXPECT_EQ(ServerEnvironment::instance().MQTT_SERVER(), c.host);
        EXPECT_EQ(ServerEnvironment::instance().MQTT_PORT(), c.port);
    }
}

TEST_F(OAAppDelegateDeviceTest, UnreadCountsFillTheCountersAndTheDots)
{
    signedIn();
    std::vector<int> dots;
    PushHooks::shared().setTabFeature = [&](int tab, bool shown) {
        if (shown)
            dots.push_back(tab);
    };
    std::vector<std::pair<std::string, Json>> posts;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : { kActivityUnreadNotificationKey, kActivityUnreadCommentNotificationKey })
        center.addObserver(this, name, [&posts](const platform::Notification& n) { posts.emplace_back(n.name, n.userInfo); });

    struct Case {
        Json reply;
        std::optional<std::string> comments, drafts;
        std::vector<std::pair<std::string, Json>> posts;
        std::vector<int> dots;
    };
    const Case cases[] = {
        { { { "unread", "0" }, { "draftBoxUnread", "2" }, { "postUnread", "0" } }, std::nullopt, "2", {}, {} },
        { { { "postUnread", "4" } }, std::nullopt, std::nullopt,
            { { kActivityUnreadNotificationKey, { { "unread", "4" } } } }, { 2 } },
        { { { "unread", "3" } }, "3", std::nullopt,
            { { kActivityUnreadCommentNotificationKey, { { "unread", "3" } } } }, { 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        setCachedValue("UNREAD_COMMENT_COUNT", std::nullopt);
        setCachedValue("UNREAD_DRAFT_COUNT", std::nullopt);
        posts.clear();
        dots.clear();
        service.on("GET", "/api/notifications/unreadcount", FakeRestReply::json(okReply(c.reply)));
        const std::size_t before = requestsTo("/api/notifications/unreadcount");
        delegate->__requestUnread();
        ASSERT_TRUE(waitForRequests("/api/notifications/unreadcount", before + 1));
        testsupport::runUntil([] { return false; }, 0.2);
        EXPECT_EQ(cachedValue("UNREAD_COMMENT_COUNT", "").value_or(""), c.comments.value_or(""));
        EXPECT_EQ(cachedValue("UNREAD_DRAFT_COUNT", "").value_or(""), c.drafts.value_or(""));
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(dots, c.dots);
    }
    center.removeObserver(this);
}

TEST_F(OAAppDelegateDeviceTest, UnreadRequestsWithinAFifthOfASecondGiveOne)
{
    signedIn();
    // The granted subscription asks for the counts as well; on a loaded
    // machine it may come late, and its request must not fall into the
    // window under test.
    ASSERT_TRUE(advanceClockUntil([&] { return delegate->isMqttSubscribed(); }, 0.05));
    clock.advance(OAAppDelegate::kUnreadDelay);
    ASSERT_TRUE(waitForRequests("/api/notifications/unreadcount", 1));
    ASSERT_TRUE(testsupport::runUntil([] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
    const std::size_t before = requestsTo("/api/notifications/unreadcount");

    delegate->requestUnread();
    clock.advance(0.1);
    delegate->makeOtherMqttRelatedRequest();
    clock.advance(0.15);
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsTo("/api/notifications/unreadcount"), before);
    clock.advance(0.05);
    ASSERT_TRUE(waitForRequests("/api/notifications/unreadcount", before + 1));
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsTo("/api/notifications/unreadcount"), before + 1);
    EXPECT_GE(requestsTo("/api/profile"), 1u);
}

TEST_F(OAAppDelegateDeviceTest, ASuccessfulReplyRetriesAFailedChatSyncOnlyWhileSignedIn)
{
    // No broker answers: only the normal synchronisation runs.
    QZUser::saveMySetting(serverSetting(service, "127.0.0.1", 1));
    signedIn();
    // The first synchronisation fails while the network is up.
    service.on("POST", "/api/messages/sync", FakeRestReply::json({ { "status", "500" }, { "message", "忙" } }));
    clock.advance(OAAppDelegate::kUnreadDelay);
    ASSERT_TRUE(testsupport::runUntil([&] { return store._nPullStatus() == 3; }));
    // Signed in, every retry and every successful reply (which asks again
    // for a failed synchronisation) starts one more. The count is read once
    // none is timed or on its way: one left over would fire after signing
    // out and be taken for a synchronisation started then. A whole retry
    // pause with nothing in flight and no new request shows that.
    const std::string pullKey = platform::timerKey(static_cast<LocalCacheChatSync*>(&store), "pullChatsAndMsgs");
    const auto settled = [&] {
        return store._nPullStatus() == 3 && platform::HttpClient::shared().unfinishedCount() == 0;
    };
    bool quiet = false;
    for (int turn = 0; turn < 20 && !quiet; ++turn) {
        ASSERT_TRUE(testsupport::runUntil(settled));
        const std::size_t sent = requestsTo("/api/messages/sync");
        clock.advance(LocalCacheChatSync::kPullRetryDelay + LocalCacheChatSync::kPullDelay);
        ASSERT_TRUE(testsupport::runUntil(settled));
        quiet = requestsTo("/api/messages/sync") == sent && !platform::RunLoop::main().isScheduled(pullKey);
    }
    ASSERT_TRUE(quiet) << "the failed synchronisation is still tried again";
    const std::size_t before = requestsTo("/api/messages/sync");

    delegate->setBIsLogined(false);
    OAAppDelegate::onNetworkOK();
    clock.advance(LocalCacheChatSync::kPullRetryDelay + LocalCacheChatSync::kPullDelay);
    // A synchronisation is running from the moment it starts.
    EXPECT_FALSE(store.isPullingChatsMsgs());
    EXPECT_EQ(store._nPullStatus(), 3);
    EXPECT_EQ(requestsTo("/api/messages/sync"), before);

    delegate->setBIsLogined(true);
    OAAppDelegate::onNetworkOK();
    clock.advance(LocalCacheChatSync::kPullDelay);
    EXPECT_TRUE(waitForRequests("/api/messages/sync", before + 1));
}
