/*
 * Follows messages through the store's push and send paths: a push is handed over on main, handled
 * on a serial queue and announced to a viewer back on main, while waiting messages go out through
 * the resend hook. Some tests publish through a real MQTT broker; others call the store directly
 * where the order of steps has to be exact. The hooks stand in for the chat room and record what
 * the store asks of it. Since the work crosses threads, tests wait for the hand-over first, then
 * drain the queue, and only then check rows and announcements.
 */
#include "SDK/NetClient/QZUser.h"
#include "app/store/ChatTestPeople.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/Broker.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

constexpr const char* kTopic = "quorbel/1001";
constexpr std::int64_t kNoon = 1772452800000;

// The MQTT client of the application delegate, as far as pushed messages
// go: every "messages/add" payload whose content is a dictionary is handed to
// the store on main, where the client's callbacks run.
class PushChannel {
public:
    explicit PushChannel(const testsupport::Broker& broker)
    {
        mosquitto_lib_init();
        // The object itself is passed as user data and comes back as self in the callbacks, which
        // have to be plain functions without captures. A null client id is allowed only together
        // with a clean session.
        mosq_ = mosquitto_new(nullptr, true, this);
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
        // Subscribes only once the broker has accepted the connection. A clean session keeps no
        // subscriptions, so doing it in this callback also renews the subscription after a
        // reconnect.
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void*, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, kTopic, 1);
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<PushChannel*>(self)->subscribed_ = true;
        });
        mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
            // The payload is not terminated by a zero, so its length is passed along. With
            // exceptions turned off, broken JSON gives a discarded value, which fails the
            // is_object() test below.
            const Json payload = Json::parse(std::string(static_cast<const char*>(m->payload), m->payloadlen),
                                             nullptr, false);
            if (!payload.is_object() || payload.value("action", "") != "messages/add"
                || !payload.contains("content") || !payload["content"].is_object())
                return;
            // This callback runs on mosquitto's network thread, so the work is posted to main. The
            // task holds its own reference to the counter and not the channel, which may be gone
            // by the time the task runs.
            platform::RunLoop::main().post([received = static_cast<PushChannel*>(self)->received_,
                                               content = payload["content"]] {
                LocalCache::instance().receivePushMsg(content);
                ++*received;
            });
        });
        mosquitto_connect(mosq_, broker.host().c_str(), broker.port(), 30);
        mosquitto_loop_start(mosq_);
    }
    ~PushChannel()
    {
        // Disconnecting comes first because stopping the loop without force waits for the network
        // thread, and that thread ends only after a disconnect. The client may be destroyed only
        // once the thread is gone.
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    PushChannel(const PushChannel&) = delete;
    PushChannel& operator=(const PushChannel&) = delete;

    bool isSubscribed() const { return subscribed_; }
    // The channel is subscribed to the topic it publishes on, so the broker sends each payload
    // back to it and the message passes through the real receiving path.
    void publish(const Json& content)
    {
        const auto text = Json({ { "action", "messages/add" }, { "content", content } }).dump();
        mosquitto_publish(mosq_, nullptr, kTopic, static_cast<int>(text.size()), text.data(), 1, false);
    }
    // Payloads handed to the store so far (main thread).
    int received() const { return *received_; }

private:
    mosquitto* mosq_ = nullptr;
    // Written on the network thread and read by the waiting test, hence atomic. The counter below
    // needs no such care because it is touched on main only.
    std::atomic<bool> subscribed_ = false;
    std::shared_ptr<int> received_ = std::make_shared<int>(0);
};

// Records announcements in the order they arrive, new messages as "chat:id" such as "g1:p1", so
// tests can check which ones came and in what order. The fields have no lock, since calls are
// expected on main; offMain reports it if one was not.
struct QueueViewer : MsgNotifyDelegate {
    void onNewMsg(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs) override
    {
        onMain();
        for (const auto& msg : msgs)
            newMsgs.push_back(chatId + ":" + msg->statusId());
    }
    void onChatChanged(const std::shared_ptr<Thread>& thread) override
    {
        onMain();
        chatChanged.push_back(thread->targetId());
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
    void onMain() { offMain |= !platform::RunLoop::isMainThread(); }

    std::vector<std::string> newMsgs;
    std::vector<std::string> chatChanged;
    int chatsChanged = 0;
    int msgsChanged = 0;
    bool offMain = false;
};

// A group message from the server.
Json message(const std::string& id, const std::string& uuid, const std::string& chatId, const std::string& sender,
             std::int64_t createdMs)
{
    return { { "id", id }, { "uuid", uuid }, { "createdAt", std::to_string(createdMs) }, { "contentType", "0" },
        { "content", R"({"text":"收到"})" }, { "sourceId", sender }, { "sourceType", "2" }, { "targetId", chatId },
        { "targetType", "1" } };
}

// A message the chat module created on this device and has not seen
// acknowledged: stored under its uuid in state 1.
std::shared_ptr<Status> sending(const std::string& uuid, const std::string& chatId, std::int64_t createdMs,
                                double sentAt)
{
    auto msg = Status::statusWithJsonDictionary(message(uuid, uuid, chatId, kMe, createdMs));
    msg->setSyncStatus(Status::kSyncSending);
    // The time of sending is on the run loop's clock and separate from the creation time. The
    // five-minute limit is measured from it, so tests that expect a message to be still waiting
    // pass the current time.
    msg->setTmSend(sentAt);
    return msg;
}

class ChatSendQueueTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        auto& hook = ChatStoreHook::shared();
        hook.mqttQueue = platform::DispatchQueue::createSerial("mqtt_queue");
        hook.vibrate = [this] { ++vibrations; };
        // Records only the id and sends nothing, so a message handed on here stays in the sending
        // state unless the test acknowledges it. The lock allows for calls from other threads.
        hook.resendMsg = [this](const std::shared_ptr<Status>& msg) {
            std::lock_guard lock(resentLock);
            resent.push_back(msg->statusId());
        };
        // The chat room's acknowledgement entry.
        hook.onReceiveMsgACK = [this](const std::string& uuid, const std::string& newId, const std::string& time) {
            store.updateMsgForSend(uuid, newId, time, Status::kSyncSent);
            // Called with the server id, so it has to come after the update that gives the row
            // this id.
            store.sendNextMsg(newId);
        };
        signIn("2002");
    }
    void TearDown() override
    {
        // Pushes still in the queue could call hooks that capture this fixture, so they have to
        // finish before the database is closed and the hooks are cleared.
        drainPushes();
        store.closeDB();
        auto& hook = ChatStoreHook::shared();
        hook.mqttQueue = nullptr;
        hook.vibrate = nullptr;
        hook.resendMsg = nullptr;
        hook.onReceiveMsgACK = nullptr;
    }

    // Closes the old databases before changing user and organisation, because those two decide
    // which databases are opened next. The viewer is new each time, so it holds only announcements
    // made since this sign-in. The push queue is deliberately left alone: a push may still be
    // waiting in it.
    void signIn(const std::string& organization)
    {
        store.closeDB();
        QZUser::currentUser().setUserId(std::string(kMe));
        QZUser::currentUser().setOrganizationId(organization);
        ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
        viewer = std::make_shared<QueueViewer>();
        store.registerMsgDelegate(viewer);
    }

    // Lists a group conversation whose time lies three hours before kNoon, so each message the
    // tests create is newer than it.
    void list(const std::string& chatId, const std::string& unread, const std::string& status)
    {
        store.saveThreadMsgList({ Thread::threadWithJsonDictionary({ { "targetId", chatId }, { "targetType", "1" },
            { "unread", unread }, { "status", status }, { "createdAt", "1772442000000" } }) });
    }

    // Waits until every push handed over so far has been handled, and what
    // it sent to main has run.
    void drainPushes()
    {
        auto queue = ChatStoreHook::shared().mqttQueue;
        if (!queue)
            return;
        bool drained = false;
        // The queue is serial, so this marker runs after the pushes queued before it, and what it
        // posts to main lines up behind what they posted. Once the flag is set, both stages are
        // done. The local flag may be captured by reference because the function waits for it.
        queue->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
        ASSERT_TRUE(runUntil([&] { return drained; }));
    }

    std::vector<Json> rowsOf(const std::string& chatId)
    {
        std::vector<Json> rows;
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
            // Ordered by the row's own id, which gives the order of insertion whatever the times
            // or message ids are.
            rows = db.queryRows("select msgid,syncstatus from message where targetid=? order by id", { chatId });
        });
        return rows;
    }

    std::vector<std::string> resentIds()
    {
        std::lock_guard lock(resentLock);
        return resent;
    }

    LocalCache& store = LocalCache::instance();
    testsupport::FakeRestService service;
    std::shared_ptr<QueueViewer> viewer;
    std::atomic<int> vibrations = 0;
    std::mutex resentLock;
    std::vector<std::string> resent;
};

TEST_F(ChatSendQueueTest, PushedMessageIsStoredOnceAndAnnouncedOnMain)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();
    PushChannel channel(broker);
    ASSERT_TRUE(runUntil([&] { return channel.isSubscribed(); }));
    list("g1", "0", "1");
    store.setBShakeOnNewMsg(true);

    const Json fromColleague = message("p1", uuidOf(1), "g1", kColleague, kNoon);
    channel.publish(fromColleague);
    channel.publish(fromColleague);
    // Sent by me from another device: stored, no unread.
    channel.publish(message("p2", uuidOf(2), "g1", kMe, kNoon + 1000));
    // A conversation not listed: stored, nobody told.
    channel.publish(message("p3", uuidOf(3), "g9", kColleague, kNoon + 2000));
    // The counter shows only that the payloads reached the store, the repeated one included;
    // handling them happens later on the queue, which is why the drain follows.
    ASSERT_TRUE(runUntil([&] { return channel.received() == 4; }));
    drainPushes();
    ASSERT_TRUE(runUntil([&] { return viewer->chatChanged.size() == 2; }));

    EXPECT_EQ(rowsOf("g1").size(), 2u);
    EXPECT_EQ(rowsOf("g9").size(), 1u);
    auto thread = store._getThreadSafelyWithChatId("g1");
    // Two messages were added to g1, but only the colleague's counts as unread; my own from
    // another device does not.
    EXPECT_EQ(thread->unread(), "1");
    EXPECT_EQ(thread->status(), "0") << "a hidden conversation comes back";
    EXPECT_EQ(viewer->newMsgs, (std::vector<std::string> { "g1:p1", "g1:p2" }));
    EXPECT_EQ(viewer->chatChanged, (std::vector<std::string> { "g1", "g1" }));
    EXPECT_FALSE(store.isMsgListItemExist("g9"));
    // Three vibrations for four payloads: the count does not follow the viewer, which was told
    // about two messages only.
    EXPECT_EQ(vibrations, 3);
    EXPECT_FALSE(viewer->offMain);

    store.setBShakeOnNewMsg(false);
    channel.publish(message("p4", uuidOf(4), "g1", kColleague, kNoon + 3000));
    ASSERT_TRUE(runUntil([&] { return channel.received() == 5; }));
    drainPushes();
    // With shaking turned off the message is still stored, but the count stays where it was.
    EXPECT_EQ(vibrations, 3);
    EXPECT_EQ(rowsOf("g1").size(), 3u);
}

// A pushed message only adds itself to a listed group's unread ones, so the
// mention flag is kept from the last look plus the new message; a write of
// any other kind (here a sync putting an older message among the unread
// ones) makes the next push look at all of them again.
TEST_F(ChatSendQueueTest, MentionFlagFollowsPushesAndEveryOtherWriteOfTheConversation)
{
    QZUser::currentUser().setFullname(std::string("李四"));
    list("g5", "0", "0");
    auto text = [](const std::string& id, const std::string& sender, std::int64_t createdMs, const std::string& words) {
        // The number after the letter also selects the uuid, so "m6" gets uuidOf(6) and no two
        // steps share one.
        auto json = message(id, uuidOf(std::stoi(id.substr(1))), "g5", sender, createdMs);
        json["content"] = Json { { "text", words } }.dump();
        return json;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string unread;
        bool mentioned;
    };
    // The steps build on each other and must run in this order. The unread messages are the newest
    // ones, as many as the unread count says. After m7 that count is 3, covering m7, m5 and the
    // synced m6 at +4500, so the mention shows. My own m8 leaves it at 3 but now covers m8, m7 and
    // m5, and the flag goes out.
    const std::vector<Step> steps = {
        { "a plain message", [&] { store.pushMsgFromSvr(text("m1", kColleague, kNoon, "你好")); }, "1", false },
        { "a mention", [&] { store.pushMsgFromSvr(text("m2", kColleague, kNoon + 1000, "@李四 看一下")); }, "2", true },
        { "another after it", [&] { store.pushMsgFromSvr(text("m3", kColleague, kNoon + 2000, "好的")); }, "3", true },
        { "read, then one more",
            [&] {
                store.clearMsgListUnread("g5");
                store.pushMsgFromSvr(text("m4", kColleague, kNoon + 4000, "再来"));
            },
            "1", false },
        { "one more again", [&] { store.pushMsgFromSvr(text("m5", kColleague, kNoon + 5000, "继续")); }, "2", false },
        { "a synced older mention among the unread",
            [&] {
                // The insert alone leaves the unread count at 2. The point is that the flag kept
                // from m5 is now out of date, and the push of m7 must not rely on it.
                ASSERT_EQ(store.insertStatusMsgs(
                              { Status::statusWithJsonDictionary(text("m6", kColleague, kNoon + 4500, "@李四 补一条")) }),
                    1);
                store.pushMsgFromSvr(text("m7", kColleague, kNoon + 6000, "最新"));
            },
            "3", true },
        { "my own message moves the unread ones along",
            [&] { store.pushMsgFromSvr(text("m8", kMe, kNoon + 7000, "我说")); }, "3", false },
    };
    // Fetched once for all steps, which works because the store updates this same object in place.
    auto thread = store._getThreadSafelyWithChatId("g5");
    ASSERT_TRUE(thread);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(thread->unread(), step.unread);
        EXPECT_EQ(thread->bHasAtMe(), step.mentioned);
    }
    drainPushes();
}

TEST_F(ChatSendQueueTest, OwnMessageComingBackActsAsItsAcknowledgement)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();
    PushChannel channel(broker);
    ASSERT_TRUE(runUntil([&] { return channel.isSubscribed(); }));
    list("g1", "0", "0");
    store.setBShakeOnNewMsg(true);
    const double now = platform::RunLoop::main().now();
    // Both wait in the same conversation, so acknowledging the first has a next message to
    // release.
    ASSERT_EQ(store.insertStatusMsgs({ sending(uuidOf(1), "g1", kNoon, now), sending(uuidOf(2), "g1", kNoon + 1, now) }),
              2);

    channel.publish(message("s1", uuidOf(1), "g1", kMe, kNoon + 5000));
    ASSERT_TRUE(runUntil([&] { return channel.received() == 1; }));
    drainPushes();
    // The acknowledgement continues on main after a delay, so draining the queue alone does not
    // guarantee that the resend has happened.
    ASSERT_TRUE(runUntil([&] { return !resentIds().empty(); }));

    const auto rows = rowsOf("g1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["msgid"], "s1");
    EXPECT_EQ(rows[0]["syncstatus"], Status::kSyncSent);
    EXPECT_EQ(store.queryMsgById("s1")->created_at(), "1772452805000.000000") << "the server's time";
    // The conversation's next waiting message goes out again.
    EXPECT_EQ(resentIds(), (std::vector<std::string> { uuidOf(2) }));
    EXPECT_EQ(store._getThreadSafelyWithChatId("g1")->unread(), "0");
    EXPECT_EQ(vibrations, 0);
    // The echo completes a message that is already on screen, so it must not be announced, counted
    // as unread or signalled by a vibration.
    EXPECT_TRUE(viewer->newMsgs.empty());
}

TEST_F(ChatSendQueueTest, AcknowledgementAndServerCopyInEitherOrderLeaveOneRow)
{
    struct Case {
        const char* name;
        bool serverCopyFirst;
    } cases[] = { { "server copy first", true }, { "acknowledgement first", false } };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own uuid, server id and conversation, so rows left by the first cannot
        // affect the second.
        const auto uuid = uuidOf(++n);
        const auto serverId = "s" + std::to_string(n);
        const auto chatId = "g" + std::to_string(n);
        ASSERT_EQ(store.insertStatusMsgs({ sending(uuid, chatId, kNoon, platform::RunLoop::main().now()) }), 1);
        // The server's copy without a uuid, as a synchronisation brings it.
        Json copy = message(serverId, "", chatId, kMe, kNoon + 2000);
        auto ack = [&] { store.updateMsgForSend(uuid, serverId, std::to_string(kNoon + 2000), Status::kSyncSent); };
        if (c.serverCopyFirst) {
            store.insertRawMessage(Json::array({ copy }));
            ack();
        } else {
            ack();
            copy["uuid"] = uuid;
            store.pushMsgFromSvr(copy);
        }
        const auto rows = rowsOf(chatId);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0]["msgid"], serverId) << c.name;
        EXPECT_EQ(rows[0]["syncstatus"], Status::kSyncSent) << c.name;
    }
}

TEST_F(ChatSendQueueTest, MessageStillSendingAfterFiveMinutesFailsAtTheNextReturn)
{
    // Created before the message, so that the sending time below and the later checks use the same
    // clock, which moves only when told to.
    testsupport::VirtualClock clock;
    list("g1", "0", "0");
    ASSERT_EQ(store.insertStatusMsgs({ sending(uuidOf(1), "g1", kNoon, clock.now()) }), 1);

    // 299 seconds are just inside the limit of 300; the next step of 1.5 brings the total to
    // 300.5, just past it.
    clock.advance(299);
    LocalCache::onEnterForeground();
    EXPECT_EQ(store.queryMsgById(uuidOf(1))->syncStatus(), Status::kSyncSending);

    clock.advance(1.5);
    LocalCache::onEnterForeground();
    EXPECT_EQ(store.queryMsgById(uuidOf(1))->syncStatus(), Status::kSyncFailed);
    // Each count is exactly 1, so the first return, which changed nothing, announced nothing
    // either.
    ASSERT_TRUE(runUntil([&] { return viewer->chatsChanged == 1 && viewer->msgsChanged == 1; }));
    EXPECT_EQ(store._getThreadSafelyWithChatId("g1")->lastMsgStatus(), std::uint64_t(Status::kSyncFailed));

    // Failed ones stay failed: only the resend button sends them again.
    LocalCache::onEnterForeground();
    store.sendAllMsgs();
    EXPECT_TRUE(resentIds().empty());
}

TEST_F(ChatSendQueueTest, SendAllHandsOnEveryWaitingMessageInSendOrder)
{
    const double now = platform::RunLoop::main().now();
    ASSERT_EQ(store.insertStatusMsgs({ sending(uuidOf(1), "g1", kNoon, now), sending(uuidOf(2), "g2", kNoon + 1, now),
                                       sending(uuidOf(3), "g1", kNoon + 2, now) }),
              3);
    // A message received from the colleague is not waiting to be sent and must not turn up among
    // the resent ones.
    ASSERT_EQ(store.insertRawMessage(Json::array({ message("s9", uuidOf(9), "g3", kColleague, kNoon) })), 1);

    struct Case {
        const char* name;
        std::string user;
        std::vector<std::string> expected;
    } cases[] = {
        { "signed in", kMe, { uuidOf(1), uuidOf(2), uuidOf(3) } },
        { "signed out", "", {} },
    };
    for (const auto& c : cases) {
        QZUser::currentUser().setUserId(c.user);
        resent.clear();
        store.sendAllMsgs();
        EXPECT_EQ(resentIds(), c.expected) << c.name;
    }
}

TEST_F(ChatSendQueueTest, OrganisationSwitchWithPushesQueuedLeaksNothingAcross)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();
    PushChannel channel(broker);
    ASSERT_TRUE(runUntil([&] { return channel.isSubscribed(); }));
    list("g1", "0", "0");
    store.storeValueForKey("v7", kLastPulledMsgId);

    // The queue is busy while two pushes for this organisation arrive.
    std::promise<void> gate;
    // Holds the serial queue until the gate opens. The push below is therefore handed over but not
    // handled, and the received count can still rise because the hand-over does not wait for the
    // queue.
    ChatStoreHook::shared().mqttQueue->async([wait = gate.get_future().share()] { wait.wait(); });
    channel.publish(message("a1", uuidOf(1), "g1", kColleague, kNoon));
    ASSERT_TRUE(runUntil([&] { return channel.received() == 1; }));

    // Switches while "a1" is still queued. Draining at this point would never finish, because the
    // gate is closed.
    signIn("2003");
    list("g1", "0", "0");
    channel.publish(message("b1", uuidOf(2), "g1", kColleague, kNoon + 1000));
    ASSERT_TRUE(runUntil([&] { return channel.received() == 2; }));
    gate.set_value();
    drainPushes();
    ASSERT_TRUE(runUntil([&] { return !viewer->chatChanged.empty(); }));

    // Both pushes are for a conversation called g1, so one handled against the wrong databases
    // would show up here as a second row and a second unread message.
    EXPECT_EQ(rowsOf("g1").size(), 1u);
    EXPECT_NE(store.queryMsgById("b1"), nullptr);
    EXPECT_EQ(store._getThreadSafelyWithChatId("g1")->unread(), "1");
    EXPECT_EQ(viewer->newMsgs, (std::vector<std::string> { "g1:b1" }));

    // Back in the first organisation the message left behind comes with its
    // next synchronisation, which asks from the version before it and counts
    // it as unread.
    service.on("POST", "/api/messages/sync", FakeRestReply::json({ { "status", "0" }, { "data",
        { { "chat", { { "changes", Json::array({ { { "targetId", "g1" }, { "targetType", "1" }, { "unread", "4" } } }) },
              { "version", "c8" } } },
            { "message", { { "changes", Json::array({ message("a1", uuidOf(1), "g1", kColleague, kNoon) }) },
                { "version", "v8" } } } } } }));
    signIn("2002");
    // The late push was not written to its own organisation either; it was dropped, which is why
    // the synchronisation has to bring it.
    EXPECT_EQ(store.queryMsgById("a1"), nullptr);
    store.__makeMsgClientHTTPRequest();
    ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    // The stored version has not moved past the lost message. Had the dropped push advanced it,
    // the server would have no reason to send "a1" again.
    EXPECT_EQ(service.lastRequest()->json().value()["syncReq"]["message"]["version"], "v7");
    EXPECT_NE(store.queryMsgById("a1"), nullptr);
    // The reply says 4, but the store counts the one message that was new to it.
    EXPECT_EQ(store._getThreadSafelyWithChatId("g1")->unread(), "1");
}

TEST_F(ChatSendQueueTest, FaultyPushesAreStoredAndReportedByIdAlone)
{
    std::mutex lock;
    std::vector<std::string> reports;
    // The handler may run on another thread than the test, so the list of reports is read and
    // written under the lock.
    service.on("POST", "/api/feedback", [&](const testsupport::FakeRestRequest& request) {
        std::lock_guard guard(lock);
        reports.push_back(request.json().value_or(Json::object()).value("content", std::string()));
        return FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
    });
    Json noUuid = message("p9", "", "g1", kColleague, kNoon);
    noUuid["content"] = R"({"text":"机密内容"})";
    Json noTime = message("p10", uuidOf(10), "g1", kColleague, kNoon);
    noTime.erase("createdAt");
    noTime["content"] = R"({"text":"机密内容"})";
    // Five pushes but two reports: the first two are messages with a missing field and are stored
    // all the same, while the text, the array and the null value are not objects and are passed
    // over.
    for (const Json& push : { noUuid, noTime, Json("messages/add"), Json::array({ noUuid }), Json() })
        store.pushMsgFromSvr(push);

    ASSERT_TRUE(runUntil([&] {
        std::lock_guard guard(lock);
        return reports.size() == 2;
    }));
    EXPECT_NE(store.queryMsgById("p9"), nullptr);
    EXPECT_NE(store.queryMsgById("p10"), nullptr);
    std::lock_guard guard(lock);
    EXPECT_NE(std::find(reports.begin(), reports.end(), "Wrong: message(id=p9) has no uuid"), reports.end());
    // A report may name the message by its id but must not carry any of its text.
    for (const auto& report : reports)
        EXPECT_EQ(report.find("机密"), std::string::npos) << report;
}

TEST_F(ChatSendQueueTest, EitherExistTellsIdFromUuid)
{
    ASSERT_EQ(store.insertStatusMsgs({ sending(uuidOf(1), "g1", kNoon, platform::RunLoop::main().now()) }), 1);
    ASSERT_EQ(store.insertRawMessage(Json::array({ message("s2", "", "g1", kColleague, kNoon) })), 1);
    // The result is 1 when the id is stored, 2 when only the uuid is found as a row's id, and 0
    // for neither; the id wins when both match. Empty values match nothing, although "s2" was
    // stored with an empty uuid.
    struct Case {
        std::string id;
        std::string uuid;
        int expected;
    } cases[] = {
        { "s2", uuidOf(1), 1 }, { "s3", uuidOf(1), 2 }, { "s3", uuidOf(5), 0 }, { "", "", 0 }, { "", uuidOf(1), 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(store._isEitherMsgExist(c.id, c.uuid), c.expected) << c.id << " " << c.uuid;
    store.closeDB();
    // With the database closed even a stored id gives 0, so this answer does not prove that a
    // message is absent.
    EXPECT_EQ(store._isEitherMsgExist("s2", ""), 0);
}

} // namespace
