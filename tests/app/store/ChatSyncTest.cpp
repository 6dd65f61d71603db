#include "SDK/NetClient/QZUser.h"
#include "app/store/ChatTestPeople.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

using platform::NetworkStatus;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {


// What the viewers were told, in order; every callback must come on main.
struct SyncViewer : MsgNotifyDelegate {
    void onNewMsg(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs) override
    {
        onMain();
        std::vector<std::string> ids;
        for (const auto& msg : msgs)
            ids.push_back(msg->statusId());
        newMsgs.emplace_back(chatId, ids);
    }
    void onChatsChanged() override
    {
        onMain();
        ++chatsChanged;
    }
    void onMsgsChanged() override
    {
        onMain();
        ++msgsChanged;
    }
    void onPullStatusChange(unsigned status) override
    {
        onMain();
        pullStates.push_back(status);
    }
    void onMain() { offMain |= !platform::RunLoop::isMainThread(); }

    std::vector<unsigned> pullStates;
    std::vector<std::pair<std::string, std::vector<std::string>>> newMsgs;
    int chatsChanged = 0;
    int msgsChanged = 0;
    bool offMain = false;
};

// A group message (its conversation is its target whoever reads it).
Json message(const std::string& id, const std::string& chatId, const std::string& sender, std::int64_t createdMs)
{
    return { { "id", id }, { "uuid", "U-" + id }, { "createdAt", std::to_string(createdMs) }, { "contentType", "0" },
        { "content", R"({"text":"你好"})" }, { "sourceId", sender }, { "sourceType", "2" }, { "targetId", chatId },
        { "targetType", "1" } };
}

Json conversation(const std::string& chatId, const std::string& unread)
{
    return { { "targetId", chatId }, { "targetType", "1" }, { "fullname", "项目组" }, { "unread", unread },
        { "status", "0" }, { "createdAt", "1772442000000" } };
}

Json syncReply(const Json& chats, const std::string& chatVersion, const Json& msgs, const std::string& msgVersion)
{
    return { { "chat", { { "changes", chats }, { "version", chatVersion } } },
        { "message", { { "changes", msgs }, { "version", msgVersion } } } };
}

FakeRestReply ok(const Json& data)
{
    return FakeRestReply::json({ { "status", "0" }, { "data", data } });
}

FakeRestReply failure()
{
    return FakeRestReply::json({ { "status", "1" }, { "message", "服务器错误" } });
}

class ChatSyncTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        store.resetSyncCountsForTesting();
        online(true);
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
            { "file", { { "baseUri", service.url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        signIn(kMe, "2002");
        platform::NotificationCenter::defaultCenter().addObserver(this, kDidPullChatsAndMsgs,
            [this](const platform::Notification&) { ++didPull; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        store.closeDB();
    }

    static void online(bool reachable)
    {
        platform::Reachability::shared().setOverride(
            reachable ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable);
    }

    // Login success's part that matters here: the databases of that user and
    // organisation, and the viewers registering again.
    void signIn(const std::string& user, const std::string& organization)
    {
        store.closeDB();
        QZUser::currentUser().setUserId(user);
        QZUser::currentUser().setOrganizationId(organization);
        ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
        viewer = std::make_shared<SyncViewer>();
        store.registerMsgDelegate(viewer);
    }

    // Answers each synchronisation with the next reply of the list (the last
    // one again when they run out) and keeps the request bodies.
    void answerSync(std::vector<FakeRestReply> replies)
    {
        service.on("POST", "/api/messages/sync", [this, replies](const FakeRestRequest& request) {
            std::lock_guard lock(bodiesLock);
            bodies.push_back(request.json().value_or(Json()));
            return replies[std::min(bodies.size(), replies.size()) - 1];
        });
    }
    Json body(std::size_t index)
    {
        std::lock_guard lock(bodiesLock);
        return index < bodies.size() ? bodies[index]["syncReq"] : Json();
    }
    static Json request(const std::string& chatVersion, const std::string& msgVersion, int msgChanges)
    {
        return { { "chat", { { "version", chatVersion }, { "maxChangesReturned", 100 } } },
            { "message", { { "version", msgVersion }, { "maxChangesReturned", msgChanges } } } };
    }

    // Runs one synchronisation to its end as the viewers see it.
    bool finished(std::size_t states) { return runUntil([&] { return viewer->pullStates.size() >= states; }); }

    std::int64_t rows(const std::string& chatId)
    {
        std::int64_t n = -1;
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
            n = db.queryInt64("select count(*) from message where targetid=?", { chatId }).value_or(-1);
        });
        return n;
    }

    LocalCache& store = LocalCache::instance();
    testsupport::FakeRestService service;
    std::shared_ptr<SyncViewer> viewer;
    std::mutex bodiesLock;
    std::vector<Json> bodies;
    int didPull = 0;
};

TEST_F(ChatSyncTest, FirstSyncAsksForTenMessagesLaterOnesForAHundred)
{
    answerSync({ ok(syncReply(Json::array(), "c1", Json::array({ message("m1", "g1", kColleague, 1772442000000) }), "m1")),
        ok(syncReply(Json::array(), "c2", Json::array(), "m1")) });

    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(finished(2));
    EXPECT_EQ(viewer->pullStates, (std::vector<unsigned> { 0, 1 }));
    EXPECT_EQ(body(0), request("0", "0", 10));
    EXPECT_NE(store.queryMsgById("m1"), nullptr);
    EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), "m1");
    // Messages without conversations leave the conversation version.
    EXPECT_EQ(store.getValueForKey(kLastChatVersion), std::nullopt);
    EXPECT_EQ(store._nPullStatus(), 2);
    EXPECT_EQ(didPull, 1);

    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(finished(4));
    EXPECT_EQ(body(1), request("0", "m1", 100));
    EXPECT_EQ(didPull, 2);
    EXPECT_FALSE(viewer->offMain);
}

TEST_F(ChatSyncTest, CallsWithinAFifthOfASecondMakeOneRequest)
{
    testsupport::VirtualClock clock;
    answerSync({ ok(syncReply(Json::array(), "", Json::array(), "")) });

    store.pullChatsAndMsgs();
    clock.advance(0.1);
    store.pullChatsAndMsgs();
    clock.advance(0.15);
    EXPECT_EQ(store._nPullStatus(), 0) << "0.2 s counts from the last call";
    clock.advance(0.06);
    // Started: running, or over already where the reply came while the
    // clock's turn was still running (a busy machine can take that long
    // between the start and the check).
    EXPECT_NE(store._nPullStatus(), 0);
    ASSERT_TRUE(finished(2));

    // Off the main thread it schedules nothing.
    std::thread([&] { store.pullChatsAndMsgs(); }).join();
    clock.advance(1);
    EXPECT_FALSE(store.isPullingChatsMsgs());
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(ChatSyncTest, FailedSyncIsRetriedEveryTwoSecondsThreeTimesWhileOnline)
{
    struct Case {
        const char* name;
        bool reachable;
        std::size_t requests;
        std::vector<unsigned> states;
    } cases[] = {
        { "online", true, 4, { 0, 0, 0, 0, 3 } },
        { "offline", false, 0, { 0, 2 } },
    };
    testsupport::VirtualClock clock;
    answerSync({ failure() });
    for (const auto& c : cases) {
        online(c.reachable);
        viewer->pullStates.clear();
        const auto before = service.requestCount();
        store.pullChatsAndMsgs();
        clock.advance(0.25);
        for (std::size_t i = 1; i <= c.requests; ++i) {
            ASSERT_TRUE(runUntil([&] { return service.requestCount() == before + i && store._nPullStatus() == 3; }))
                << c.name << " request " << i;
            if (i < c.requests) {
                clock.advance(1.9);
                EXPECT_EQ(store._nPullStatus(), 3) << c.name << ": not before 2 s";
                clock.advance(0.35);
            }
        }
        ASSERT_TRUE(finished(c.states.size())) << c.name;
        EXPECT_EQ(viewer->pullStates, c.states) << c.name;
        clock.advance(10);
        EXPECT_EQ(service.requestCount(), before + c.requests) << c.name << ": no retry after giving up";
        EXPECT_EQ(store._nPullStatus(), 3) << c.name;
    }

    // A failed synchronisation is taken up again when the network comes back.
    online(true);
    answerSync({ ok(syncReply(Json::array(), "", Json::array(), "")) });
    store.checkFailedPullChats();
    clock.advance(0.25);
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    store.checkFailedPullChats();
    clock.advance(1);
    EXPECT_EQ(store._nPullStatus(), 2) << "only after a failure";
}

TEST_F(ChatSyncTest, RetryCountIsKeptAcrossASuccess)
{
    testsupport::VirtualClock clock;
    answerSync({ failure(), ok(syncReply(Json::array(), "", Json::array(), "")), failure() });
    store.pullChatsAndMsgs();
    clock.advance(0.25);
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 3; }));
    clock.advance(2.25);
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));

    // One retry was spent: the next failing synchronisation gets two.
    store.pullChatsAndMsgs();
    clock.advance(0.25);
    for (std::size_t n : { 3u, 4u, 5u }) {
        ASSERT_TRUE(runUntil([&] { return service.requestCount() == n && store._nPullStatus() == 3; })) << n;
        clock.advance(2.25);
    }
    ASSERT_TRUE(runUntil([&] { return !viewer->pullStates.empty() && viewer->pullStates.back() == 3; }));
    EXPECT_EQ(service.requestCount(), 5u);
    EXPECT_EQ(store._nPullStatus(), 3);
}

TEST_F(ChatSyncTest, VersionsStayUntilTheirRowsAreWritten)
{
    // Real write failures of SQLite: a file that may not grow (a full disk)
    // and a connection that may not write.
    Json hundred = Json::array();
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(message("m" + std::to_string(i), "g1", kColleague, 1772442000000 + i * 1000));
    struct Case {
        const char* name;
        LocalCache::Database database;
        const char* failure;
        Json reply;
    } cases[] = {
        { "messages on a full disk", LocalCache::Database::IM, "PRAGMA max_page_count = %lld",
            syncReply(Json::array(), "", hundred, "m100") },
        { "conversations on a read-only file", LocalCache::Database::IM, "PRAGMA query_only = 1",
            syncReply(Json::array({ conversation("g1", "3") }), "c1", Json::array(), "") },
        { "the version on a read-only file", LocalCache::Database::Common, "PRAGMA query_only = 1",
            syncReply(Json::array({ conversation("g1", "3") }), "c1", hundred, "m100") },
    };
    testsupport::VirtualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(kMe, "2002");
        store.deleteAllMessageByChatId("g1");
        store.deleteAllChatList();
        store.storeValueForKey("0", kLastPulledMsgId);
        store.storeValueForKey("0", kLastChatVersion);
        {
            std::lock_guard lock(bodiesLock);
            bodies.clear();
        }
        answerSync({ ok(c.reply) });
        store.inDatabase(c.database, [&](SqlDatabase& db) {
            const auto pages = db.queryInt64("PRAGMA page_count").value_or(0);
            char sql[64];
            std::snprintf(sql, sizeof sql, c.failure, static_cast<long long>(pages));
            ASSERT_TRUE(db.execute(sql));
        });

        store.__makeMsgClientHTTPRequest();
        ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 3; }));
        EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), "0");
        EXPECT_EQ(store.getValueForKey(kLastChatVersion), "0");

        // Once the file takes writes again, the retry asks from where the
        // rows stopped and gets them all.
        store.inDatabase(c.database, [](SqlDatabase& db) {
            db.execute("PRAGMA query_only = 0");
            db.execute("PRAGMA max_page_count = 1073741823");
        });
        clock.advance(2.25);
        ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
        EXPECT_EQ(body(1), request("0", "0", 10));
        const bool messages = !c.reply["message"]["changes"].empty();
        const bool conversations = !c.reply["chat"]["changes"].empty();
        EXPECT_EQ(rows("g1"), messages ? 100 : 0);
        EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), messages ? "m100" : "0");
        EXPECT_EQ(store.getValueForKey(kLastChatVersion), conversations ? "c1" : "0");
        std::int64_t listed = -1;
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
            listed = db.queryInt64("select count(*) from msglist where chatid='g1'").value_or(-1);
        });
        EXPECT_EQ(listed, conversations ? 1 : 0);
    }
}

TEST_F(ChatSyncTest, AfterTheSubscriptionSyncsAHundredAndLeavesWaitingMessagesToTheChannel)
{
    std::atomic<int> otherRequests = 0;
    std::vector<std::string> resent;
    auto& hook = ChatStoreHook::shared();
    hook.isMqttSubscribed = [] { return true; };
    hook.makeOtherMqttRelatedRequest = [&] { ++otherRequests; };
    hook.resendMsg = [&](const std::shared_ptr<Status>& msg) {
        platform::RunLoop::main().post([&resent, id = msg->statusId()] { resent.push_back(id); });
    };
    auto waiting = Status::statusWithJsonDictionary(message("", "g1", kMe, 1772442000000));
    waiting->setStatusId("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    waiting->setSyncStatus(Status::kSyncSending);
    ASSERT_EQ(store.insertStatusMsgs({ waiting }), 1);
    answerSync({ ok(syncReply(Json::array(), "", Json::array({ message("m1", "g1", kColleague, 1772442000000) }), "m1")) });

    store.makePullAgain();
    ASSERT_TRUE(finished(1));
    EXPECT_EQ(otherRequests, 1);
    EXPECT_EQ(body(0), request("0", "0", 100));
    EXPECT_EQ(viewer->pullStates, (std::vector<unsigned> { 1 })) << "no start is told";
    EXPECT_EQ(didPull, 0);

    // A normal synchronisation's follow-up is the after-subscription one.
    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 3 && store._nPullStatus() == 2; }));
    EXPECT_EQ(body(1), request("0", "m1", 100));
    EXPECT_EQ(body(2), request("0", "m1", 100));
    EXPECT_EQ(otherRequests, 2);
    // The waiting message went out at the subscription, whatever the
    // synchronisations do (the pipeline's sendAllMsgs): they resend nothing.
    runUntil([] { return false; }, 0.1);
    EXPECT_TRUE(resent.empty());
    hook.isMqttSubscribed = nullptr;
    hook.makeOtherMqttRelatedRequest = nullptr;
    hook.resendMsg = nullptr;
}

TEST_F(ChatSyncTest, ACutReplyIsFollowedByTheNextPageUntilTheServiceHasNoMore)
{
    // The service's messages in three conversations, each change's version
    // its number: a page is the changes after the asked version, oldest
    // first, as many as asked, up to the version of the last one given.
    std::vector<Json> held;
    for (int n = 1; n <= 250; ++n)
        held.push_back(message("m" + std::to_string(n), "g" + std::to_string(n % 3), kColleague, 1772442000000 + n));
    service.on("POST", "/api/messages/sync", [this, held](const FakeRestRequest& r) {
        const Json asked = r.json().value_or(Json())["syncReq"]["message"];
        {
            std::lock_guard lock(bodiesLock);
            bodies.push_back(r.json().value_or(Json()));
        }
        const auto since = static_cast<std::size_t>(std::stoll(asked["version"].get<std::string>()));
        const auto until = std::min(held.size(), since + asked["maxChangesReturned"].get<std::size_t>());
        Json page = Json::array();
        for (auto i = since; i < until; ++i)
            page.push_back(held[i]);
        return ok(syncReply(Json::array(), "", page, std::to_string(std::max(since, until))));
    });

    struct Case {
        const char* name;
        std::function<void()> start;
        std::vector<std::pair<std::string, int>> pages;  // version and size asked
        std::vector<unsigned> states;
        int didPull;
    } cases[] = {
        { "normal", [&] { store.__makeMsgClientHTTPRequest(); },
            { { "0", 10 }, { "10", 100 }, { "110", 100 }, { "210", 100 } }, { 0, 1 }, 1 },
        { "after the subscription", [&] { store.pullChatsAndMsgsAfterMqtt(); },
            { { "0", 100 }, { "100", 100 }, { "200", 100 } }, { 1 }, 0 },
    };
    int organization = 3000;
    for (const auto& c : cases) {
        signIn(kMe, std::to_string(++organization));
        {
            std::lock_guard lock(bodiesLock);
            bodies.clear();
        }
        didPull = 0;
        c.start();
        ASSERT_TRUE(finished(c.states.size())) << c.name;
        EXPECT_EQ(viewer->pullStates, c.states) << c.name << ": one pull, however many pages";
        EXPECT_EQ(didPull, c.didPull) << c.name;
        ASSERT_EQ(bodies.size(), c.pages.size()) << c.name;
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(body(i), request("0", c.pages[i].first, c.pages[i].second)) << c.name << " page " << i;
        EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), "250") << c.name;
        EXPECT_EQ(rows("g0") + rows("g1") + rows("g2"), 250) << c.name;
        EXPECT_EQ(store._nPullStatus(), 2) << c.name;
    }

    // A full page whose messages can all not be stored moves no version: it
    // is the last, not asked for again and again.
    signIn(kMe, std::to_string(++organization));
    Json nameless = Json::array();
    for (int n = 0; n < 100; ++n)
        nameless.push_back(message("", "g1", kColleague, 1772442000000 + n));
    {
        std::lock_guard lock(bodiesLock);
        bodies.clear();
    }
    answerSync({ ok(syncReply(Json::array(), "", nameless, "100")) });
    didPull = 0;
    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return didPull == 1 && store._nPullStatus() == 2; }));
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(bodies.size(), 1u);
}

TEST_F(ChatSyncTest, ASubscriptionIsCaughtUpByOneSync)
{
    testsupport::VirtualClock clock;
    auto& hook = ChatStoreHook::shared();
    hook.isMqttSubscribed = [] { return true; };
    std::atomic<int> otherRequests = 0;
    hook.makeOtherMqttRelatedRequest = [&] {
        // As the application delegate's refresh does, on main at the grant.
        if (platform::RunLoop::isMainThread())
            store.pullChatsAndMsgs();
        ++otherRequests;
    };
    answerSync({ ok(syncReply(Json::array(), "", Json::array(), "")) });
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            runUntil([] { return false; }, 0.05);
            ASSERT_TRUE(runUntil([&] { return store._nPullStatus() != 1; }));
            clock.advance(LocalCacheChatSync::kPullDelay);
        }
    };

    // Sign-in: login success asks for a normal pull, the grant starts the
    // after-subscription one, whose success answers both.
    store.pullChatsAndMsgs();
    store.onMqttSubscribed();
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    settle();
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_EQ(didPull, 1) << "whoever waits for the pull hears of its end";

    // A pull asked for afterwards runs; its follow-up starts no other.
    store.pullChatsAndMsgs();
    clock.advance(LocalCacheChatSync::kPullDelay);
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 2 && store._nPullStatus() == 2; }));
    settle();
    EXPECT_EQ(bodies.size(), 2u);

    // Each new subscription catches up once.
    store.onMqttSubscribed();
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 3; }));
    settle();
    EXPECT_EQ(bodies.size(), 3u);
    EXPECT_EQ(didPull, 3) << "the grant's own ask is answered too";
    hook.isMqttSubscribed = nullptr;
    hook.makeOtherMqttRelatedRequest = nullptr;
}

TEST_F(ChatSyncTest, APullAskedForWhileAReplyIsStoredEndsWithIt)
{
    // The reply of the running synchronisation has come and is being stored
    // (its database queue is held here) when a normal pull's turn comes: that
    // pull joins the running one, and whoever waits for it hears of the end.
    testsupport::VirtualClock clock;
    answerSync({ ok(syncReply(Json::array(), "", Json::array({ message("m1", "g1", kColleague, 1772442000000) }), "m1")) });
    std::promise<void> release;
    std::atomic<bool> holding = false;
    std::thread holder([&] {
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase&) {
            holding = true;
            release.get_future().wait();
        });
    });
    ASSERT_TRUE(runUntil([&] { return holding.load(); }));
    store.pullChatsAndMsgsAfterMqtt();
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 1 && platform::HttpClient::shared().unfinishedCount() == 0; }));
    ASSERT_EQ(store._nPullStatus(), 1) << "still storing";
    store.pullChatsAndMsgs();
    clock.advance(LocalCacheChatSync::kPullDelay);
    EXPECT_EQ(didPull, 0);
    release.set_value();
    holder.join();
    EXPECT_TRUE(runUntil([&] { return didPull == 1; }));
    EXPECT_EQ(bodies.size(), 1u) << "no second request";
}

TEST_F(ChatSyncTest, WhileSubscribedAFailedSyncIsRetriedWithBackOffUntilItSucceeds)
{
    testsupport::VirtualClock clock;
    std::atomic<bool> subscribed = true;
    auto& hook = ChatStoreHook::shared();
    hook.isMqttSubscribed = [&] { return subscribed.load(); };
    std::atomic<bool> serviceBack = false;
    service.on("POST", "/api/messages/sync", [&](const FakeRestRequest& request) {
        std::lock_guard lock(bodiesLock);
        bodies.push_back(request.json().value_or(Json()));
        return serviceBack ? ok(syncReply(Json::array(), "", Json::array({ message("m7", "g1", kColleague, 1772442000000) }), "m7"))
                           : failure();
    });

    store.pullChatsAndMsgsAfterMqtt();
    // The pauses double from 2 s and stay at 60 s: far past the three tries
    // of a failure without the push channel.
    //
    // Each pause runs from the moment the failure is handled. The clock is
    // moved to exactly the moment the retry is due, so that its failure is
    // handled at a known time whether the reply comes while advance() is
    // still draining the loop or only after it returned; stepping past the
    // due time would let the two differ and the next pause start early by
    // the step. The steps are sums of binary fractions, exact on the clock.
    constexpr double kJustBefore = 0.125;
    const double pauses[] = { 2, 4, 8, 16, 32, 60, 60, 60 };
    std::size_t n = 1;
    for (double pause : pauses) {
        ASSERT_TRUE(runUntil([&] { return bodies.size() == n && store._nPullStatus() == 3; })) << n;
        clock.advance(pause - kJustBefore);
        runUntil([] { return false; }, 0.02);
        EXPECT_EQ(bodies.size(), n) << "not before " << pause << " s";
        clock.advance(kJustBefore);
        ++n;
    }
    ASSERT_TRUE(runUntil([&] { return bodies.size() == n && store._nPullStatus() == 3; }));
    EXPECT_EQ(viewer->pullStates.back(), 3u) << "the viewers hear of the failure";

    // The service is back: the next try fetches what was missed.
    serviceBack = true;
    clock.advance(60.1);
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    EXPECT_TRUE(store.isMsgExist("m7"));

    // The pauses start again from 2 s; without the channel the old rule
    // holds (three tries, then the next change of network).
    serviceBack = false;
    subscribed = false;
    const std::size_t before = bodies.size();
    store.pullChatsAndMsgsAfterMqtt();
    for (int i = 0; i < 5; ++i) {
        runUntil([&] { return store._nPullStatus() == 3; });
        clock.advance(2.1);
    }
    clock.advance(120);
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(bodies.size(), before + 4);
    hook.isMqttSubscribed = nullptr;
}

TEST_F(ChatSyncTest, ASyncStartedWhileARetryWaitsLeavesOneRoundOfRetries)
{
    testsupport::VirtualClock clock;
    auto& hook = ChatStoreHook::shared();
    hook.isMqttSubscribed = [] { return true; };
    service.on("POST", "/api/messages/sync", [&](const FakeRestRequest& request) {
        std::lock_guard lock(bodiesLock);
        bodies.push_back(request.json().value_or(Json()));
        return failure();
    });

    store.pullChatsAndMsgsAfterMqtt();
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 1 && store._nPullStatus() == 3; }));
    // A second one starts while the first's retry waits its 2 s, and fails
    // as well: its retry, 4 s later, takes the waiting one's place.
    clock.advance(1);
    store.pullChatsAndMsgsAfterMqtt();
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 2 && store._nPullStatus() == 3; }));
    constexpr double kJustBefore = 0.125;
    clock.advance(4 - kJustBefore);
    runUntil([] { return false; }, 0.02);
    EXPECT_EQ(bodies.size(), 2u) << "the retry that was replaced never goes";
    clock.advance(kJustBefore);
    ASSERT_TRUE(runUntil([&] { return bodies.size() == 3 && store._nPullStatus() == 3; }));
    // From there one round, the pause doubling.
    clock.advance(8 - kJustBefore);
    runUntil([] { return false; }, 0.02);
    EXPECT_EQ(bodies.size(), 3u);
    clock.advance(kJustBefore);
    EXPECT_TRUE(runUntil([&] { return bodies.size() == 4; }));
    hook.isMqttSubscribed = nullptr;
}

TEST_F(ChatSyncTest, ReplyForAnEarlierLoginStoresNothing)
{
    const Json reply = syncReply(Json::array({ conversation("g1", "1") }), "c1",
        Json::array({ message("m1", "g1", kColleague, 1772442000000) }), "m1");
    struct Case {
        const char* name;
        std::string user;
        std::string organization;
    } cases[] = {
        { "another user", "1003", "2002" },
        { "another organisation", kMe, "2003" },
    };
    for (const auto& c : cases) {
        signIn(kMe, "2002");
        const auto requestedFor = store.openDatabasesNow();
        signIn(c.user, c.organization);
        store.processChatsMsgs(reply, kMe, requestedFor);
        if (c.user != kMe)
            store.processChatsMsgs(reply, kMe);
        EXPECT_EQ(rows("g1"), 0) << c.name;
        EXPECT_FALSE(store.isMsgListItemExist("g1")) << c.name;
        EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), std::nullopt) << c.name;
        EXPECT_EQ(store.getValueForKey(kLastChatVersion), std::nullopt) << c.name;
        EXPECT_EQ(store._nPullStatus(), 0) << c.name;
    }
    // The earlier databases did not take it either: their next
    // synchronisation asks again from their own versions.
    signIn(kMe, "2002");
    EXPECT_EQ(rows("g1"), 0);
    EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), std::nullopt);
}

TEST_F(ChatSyncTest, SyncedUnreadCountsWhatIsNewAndNeverExceedsTheServer)
{
    struct Case {
        const char* name;
        std::string serverUnread;
        std::string sender;
        bool storedBefore;
        std::string expected;
    } cases[] = {
        { "one new from a colleague", "5", kColleague, false, "3" },
        { "server knows fewer", "1", kColleague, false, "1" },
        { "already stored", "5", kColleague, true, "2" },
        { "my own from another device", "5", kMe, false, "2" },
        { "server says read", "0", kColleague, false, "0" },
    };
    std::int64_t time = 1772442000000;
    for (const auto& c : cases) {
        auto listed = Thread::threadWithJsonDictionary(conversation("g1", "2"));
        store.deleteAllChatList();
        store.saveThreadMsgList({ listed });
        const auto id = "m" + std::to_string(time += 1000);
        const Json msg = message(id, "g1", c.sender, time);
        if (c.storedBefore)
            store.insertStatusMsgs({ Status::statusWithJsonDictionary(msg) });
        store.processChatsMsgs(
            syncReply(Json::array({ conversation("g1", c.serverUnread) }), "c", Json::array({ msg }), id), kMe);
        auto thread = store._getThreadSafelyWithChatId("g1");
        ASSERT_NE(thread, nullptr) << c.name;
        EXPECT_EQ(thread->unread(), c.expected) << c.name;
    }
    // A conversation new to the list keeps the server's count.
    store.processChatsMsgs(syncReply(Json::array({ conversation("g2", "7") }), "c", Json::array(), ""), kMe);
    EXPECT_EQ(store._getThreadSafelyWithChatId("g2")->unread(), "7");
    EXPECT_EQ(store.getValueForKey(kLastChatVersion), "c");
}

TEST_F(ChatSyncTest, ReplyStoredOnAWorkerWhileMainWaitsForThatWorkerFinishes)
{
    // Main waits for the worker without turning its loop, as it does when it
    // waits for a queue: the worker must not need main to learn who is
    // signed in.
    std::promise<void> stored;
    auto done = stored.get_future();
    std::thread worker([&] {
        store.processChatsMsgs(syncReply(Json::array({ conversation("g1", "1") }), "c",
                                   Json::array({ message("m1", "g1", kColleague, 1772442001000) }), "m1"),
            kMe);
        stored.set_value();
    });
    const bool finishedWhileMainWaited = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Frees a worker that is stuck waiting for main, so the test can end.
    runUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    worker.join();
    EXPECT_TRUE(finishedWhileMainWaited);
    EXPECT_EQ(rows("g1"), 1);
    ASSERT_NE(store._getThreadSafelyWithChatId("g1"), nullptr);
    EXPECT_EQ(store._getThreadSafelyWithChatId("g1")->unread(), "1");
}

TEST_F(ChatSyncTest, HistoryPageIsMergedWithoutDuplicatesAndToldToViewers)
{
    std::int64_t t = 1772442000000;
    ASSERT_EQ(store.insertRawMessage(Json::array({ message("h2", "g1", kColleague, t + 2000) })), 1);
    service.on("GET", "/api/chats/*", ok({ { "items",
        Json::array({ message("h1", "g1", kColleague, t + 1000), message("h2", "g1", kColleague, t + 2000),
            message("h3", "g1", kMe, t + 3000) }) } }));

    store.pullOlMessage("g1", "0", 100);
    ASSERT_TRUE(runUntil([&] { return viewer->newMsgs.size() == 1; }));
    EXPECT_EQ(viewer->newMsgs[0].first, "g1");
    EXPECT_EQ(viewer->newMsgs[0].second, (std::vector<std::string> { "h1", "h2", "h3" }));
    EXPECT_EQ(rows("g1"), 3);
    auto sent = service.lastRequest();
    EXPECT_EQ(sent->path, "/api/chats/g1/messages/history");
    EXPECT_EQ(sent->queryValue("endMessageId"), "0");
    EXPECT_EQ(sent->queryValue("limit"), "100");

    // A chat id is one path segment whatever it holds.
    store.pullOlMessage("g1/../../profile?x=1", "0", 100);
    ASSERT_TRUE(runUntil([&] { return viewer->newMsgs.size() == 2; }));
    sent = service.lastRequest();
    EXPECT_EQ(sent->path.rfind("/api/chats/", 0), 0u) << sent->path;
    EXPECT_EQ(sent->queryValue("x"), "");
    EXPECT_FALSE(viewer->offMain);
}

TEST_F(ChatSyncTest, LargestMessageIdIsReadAsANumber)
{
    struct Case {
        std::vector<std::string> ids;
        std::int64_t expected;
    } cases[] = {
        { {}, 0 },
        { { "9", "10", "2" }, 10 },
        { { "9223372036854775806", "1" }, 9223372036854775806 },
    };
    for (const auto& c : cases) {
        std::vector<std::shared_ptr<Status>> msgs;
        for (const auto& id : c.ids)
            msgs.push_back(Status::statusWithJsonDictionary(message(id, "g1", kColleague, 1772442000000)));
        EXPECT_EQ(LocalCache::findMaxStatusId(msgs), c.expected);
    }
}

} // namespace
