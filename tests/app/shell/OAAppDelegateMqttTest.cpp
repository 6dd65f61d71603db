/*
 * Drives the application delegate's MQTT side against a broker that the tests stop and restart and
 * a fake REST service. The tests move the clock by hand, which sets off the delayed connect and
 * the periodic check, and then poll with runUntil for effects that arrive through sockets, queues
 * and the main run loop. The number of requests to /api/messages/sync tells how often the catch-up
 * ran. ChatPipeline plays the sending side of the chat, and SyncedMessages plays the service that
 * holds messages for the catch-up, so what was sent can be compared with what the store ends up
 * with.
 */
#include "app/shell/ShellTest.h"

#include <set>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

using namespace shelltest;
using testsupport::runUntil;

namespace {

using DelegateMqttTest = ShellTest;

// A message this device made and has not seen acknowledged: stored under its
// uuid, sending.
std::shared_ptr<Status> waitingMessage(const std::string& uuid, const std::string& chatId, std::int64_t createdMs)
{
    // The uuid serves as message id too until the acknowledgement gives the message its server id,
    // as when "m1" becomes "s-m1".
    auto msg = Status::statusWithJsonDictionary(chatMessage(uuid, uuid, chatId, kMe, createdMs));
    msg->setSyncStatus(Status::kSyncSending);
    msg->setTmSend(platform::RunLoop::main().now());
    return msg;
}

// The chat module as far as sending goes: a waiting message is published on
// the message topic by the application delegate (on main), and the chat
// room's acknowledgement marks it sent and sends the conversation's next one.
struct ChatPipeline {
    // One set for the whole process, so it outlives a single test; install() has to empty it.
    static std::set<std::string>& publishedHere()
    {
        static std::set<std::string> ids;
        return ids;
    }
    static void install(const std::shared_ptr<OAAppDelegate>& delegate)
    {
        // Without this, a uuid used by an earlier test would count as already published and send()
        // would drop it.
        publishedHere().clear();
        // The hooks stay behind in a shared object. A weak pointer keeps them from holding the
        // delegate alive, and send() returns when it is gone.
        std::weak_ptr<OAAppDelegate> weak = delegate;
        auto& hook = ChatStoreHook::shared();
        hook.resendMsg = [weak](const std::shared_ptr<Status>& msg) {
            platform::RunLoop::main().post([weak, msg] { send(weak.lock(), msg); });
        };
        hook.onReceiveMsgACK = [](const std::string& uuid, const std::string& newId, const std::string& time) {
            auto& store = LocalCache::instance();
            store.updateMsgForSend(uuid, newId, time, Status::kSyncSent);
            // The update has to come first: from then on the message is stored under newId, which
            // is the id passed here to find the conversation's next one.
            store.sendNextMsg(newId);
        };
    }
    // The connection is tested before the uuid is recorded, and the short circuit matters. An
    // attempt without a connection leaves no trace in the set, so "m2", first tried while the
    // broker is down, can still go out after the reconnect. Once tried on a live connection, a
    // uuid is not published again.
    static void send(const std::shared_ptr<OAAppDelegate>& delegate, const std::shared_ptr<Status>& msg)
    {
        if (!delegate)
            return;
        // The store hands on every waiting message of a conversation at each
        // acknowledgement: what went out on this connection stays out.
        if (delegate->getMosquittoClient()->isConnected() && !publishedHere().insert(msg->statusId()).second)
            return;
        delegate->sendMQTTMessageWithTopic(ServerEnvironment::instance().msgTopic(), "messages/add",
            { { "uuid", msg->statusId() }, { "targetId", msg->getChatId() }, { "contentType", "0" },
                { "content", msg->content() } });
    }
};

// How often each uuid went out on the message topic.
std::map<std::string, int> sentUuids(const BrokerPeer& peer)
{
    std::map<std::string, int> sent;
    for (const auto& [topic, payload] : peer.payloads()) {
        // Parsing without exceptions turns a malformed payload into a value that is not an object,
        // so the test below skips it and the count goes on.
        const Json message = Json::parse(payload, nullptr, false);
        if (topic == "messages/add" && message.is_object())
            ++sent[message["content"].value("uuid", "")];
    }
    return sent;
}

// "m1" goes out on a live connection, "m2" to "m4" are handed over while the broker is down. The
// counts at the end must be exactly one each, because both the reconnect and every acknowledgement
// offer waiting messages again.
TEST_F(DelegateMqttTest, ChatMessagesGoBothWaysAndSurviveABrokerRestart)
{
    ChatPipeline::install(delegate);
    BrokerPeer peer(broker);
    peer.subscribe("messages/add");
    // The peer plays the server: it acknowledges each chat message on this device's own topic,
    // with "s-" and the uuid as the new id.
    peer.answerChatMessagesOn(kMyTopic);
    // A broker does not keep an ordinary message for a client that has yet to subscribe, so the
    // peer's subscription must be granted before anything is published.
    ASSERT_TRUE(runUntil([&] { return peer.subscriptions() == 1; }));
    connect();
    EXPECT_EQ(delegate->subscribedTopics(), (std::map<std::string, int> { { kMyTopic, 1 } }));
    // Lets the first catch-up finish, so that what is stored from here on comes from the pushes.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") == 1 && store._nPullStatus() == 2; }));

    // Pushed to me, twice: stored once.
    const Json pushed = chatMessage("p1", "6F9619FF-0000-0000-0000-000000000001", "g1", "2001", kNoon);
    peer.push(kMyTopic, "messages/add", pushed);
    peer.push(kMyTopic, "messages/add", pushed);
    ASSERT_TRUE(runUntil([&] { return store.isMsgExist("p1"); }));

    // Sent by me and acknowledged by the server.
    ASSERT_EQ(store.insertStatusMsgs({ waitingMessage("m1", "g1", kNoon + 1) }), 1);
    ChatPipeline::send(delegate, store.queryMsgById("m1"));
    ASSERT_TRUE(runUntil([&] {
        auto acked = store.queryMsgById("s-m1");
        return acked && acked->syncStatus() == Status::kSyncSent;
    }));

    // The broker goes away; what the user sends meanwhile waits in the store.
    broker.stop();
    // The loss is noticed asynchronously. Both the delegate's flag and the client's state must
    // have changed, or the sends below could still find a connection.
    ASSERT_TRUE(runUntil([&] { return !delegate->isMqttSubscribed() && client().isUnconnect(); }));
    // Two messages share "g1", so one of them can be handed on by the other's acknowledgement,
    // while "g2" has a single message of its own.
    ASSERT_EQ(store.insertStatusMsgs({ waitingMessage("m2", "g1", kNoon + 2), waitingMessage("m3", "g1", kNoon + 3),
                  waitingMessage("m4", "g2", kNoon + 4) }),
        3);
    for (const char* id : { "m2", "m3", "m4" })
        ChatPipeline::send(delegate, store.queryMsgById(id));
    // Lets the connect that the failed sends asked for run against the stopped broker; the client
    // must end up unconnected again.
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    EXPECT_TRUE(runUntil([&] { return client().isUnconnect(); }));

    // Back on the same port: the next 15 s check connects and subscribes again.
    ASSERT_TRUE(broker.restart()) << broker.error();
    // The peer has to be back before the delegate is. Messages published ahead of its second
    // subscription would pass it by and never be acknowledged.
    ASSERT_TRUE(runUntil([&] { return peer.isConnected() && peer.subscriptions() == 2; }));
    clock.advance(OAAppDelegate::kMqttCheckInterval);
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed(); }));
    ASSERT_TRUE(runUntil([&] {
        for (const char* id : { "s-m2", "s-m3", "s-m4" }) {
            auto msg = store.queryMsgById(id);
            if (!msg || msg->syncStatus() != Status::kSyncSent)
                return false;
        }
        return true;
    }));
    peer.push(kMyTopic, "messages/add", chatMessage("p2", "6F9619FF-0000-0000-0000-000000000002", "g1", "2001", kNoon + 9));
    ASSERT_TRUE(runUntil([&] { return store.isMsgExist("p2"); }));
    // A barrier in two steps: the block runs behind the work already on the MQTT queue, and its
    // post runs behind what that work posted to main. Once the flag is set, late duplicates would
    // be in the store or with the peer.
    bool drained = false;
    delegate->mqttQueue()->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
    ASSERT_TRUE(runUntil([&] { return drained; }));

    EXPECT_EQ(sentUuids(peer), (std::map<std::string, int> { { "m1", 1 }, { "m2", 1 }, { "m3", 1 }, { "m4", 1 } }));
    const auto g1 = store.queryMessage("g1", 10);
    std::vector<std::string> ids;
    for (const auto& msg : g1)
        ids.push_back(msg->statusId());
    // Sorted because only membership is checked here: "p1" once despite two pushes, and nothing
    // from "g2".
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string> { "p1", "p2", "s-m1", "s-m2", "s-m3" }));
    EXPECT_EQ(requestsTo("/api/messages/sync"), 2u) << "one catch-up per subscription";
}

// The service's side of the catch-up: the messages it holds for the user,
// each change's version its number. A synchronisation gets the changes after
// the asked version, oldest first, as many as asked for.
class SyncedMessages {
public:
    // May be called while requests are being answered, so this and the handler take the same lock.
    void add(const Json& msg)
    {
        std::lock_guard lock(mutex_);
        held_.push_back(msg);
    }
    // The handler keeps a pointer to this object, which therefore has to outlive the requests the
    // service answers with it.
    void serve(testsupport::FakeRestService& service)
    {
        service.on("POST", "/api/messages/sync", [this](const testsupport::FakeRestRequest& r) {
            const Json asked = r.json().value_or(Json())["syncReq"]["message"];
            std::lock_guard lock(mutex_);
            // The version counts the changes the client already has, which makes it the index of
            // the first one it lacks.
            const auto since = static_cast<std::size_t>(std::stoll(asked.value("version", "0")));
            // With 251 held, version 1 and a limit of 100, the page is entries 1 to 100 and the
            // new version 101. A request without a limit gets an empty page.
            const auto until = std::min(held_.size(), since + asked.value("maxChangesReturned", std::size_t { 0 }));
            Json page = Json::array();
            for (auto i = since; i < until; ++i)
                page.push_back(held_[i]);
            // The larger of the two keeps the version from going back: asked for changes after 5
            // with only 3 held, the page is empty and the version stays 5.
            const Json data = { { "chat", { { "changes", Json::array() }, { "version", "c1" } } },
                { "message", { { "changes", page }, { "version", std::to_string(std::max(since, until)) } } } };
            return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", data } });
        });
    }

private:
    std::mutex mutex_;
    std::vector<Json> held_;
};

// A conversation's stored messages, oldest first.
std::vector<std::string> storedIds(LocalCache& store, const std::string& chatId)
{
    // The limit of 1000 below lies above the 251 messages the largest test stores, so the list is
    // not cut short.
    std::vector<std::string> ids;
    // Newest first, as the room pages back through them.
    for (const auto& msg : store.queryMessage(chatId, 1000))
        ids.push_back(msg->statusId());
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// Checks that a catch-up goes on page by page until the service has nothing left, and that paging
// neither loses nor reorders a conversation's messages.
TEST_F(DelegateMqttTest, EveryMessageMissedWhileTheBrokerWasAwayArrivesAfterOneReconnect)
{
    SyncedMessages messages;
    messages.serve(service);
    std::map<std::string, std::vector<std::string>> sent;
    // Deals the messages out in turn: 0 goes to "g1", 1 to "g2", 2 to "g3", 3 to "g1" again. Ids
    // and times rise with n, so the order in sent is also the order expected from the store.
    auto add = [&](int n) {
        const std::string chat = "g" + std::to_string(n % 3 + 1);
        const std::string id = std::to_string(700000 + n);
        messages.add(chatMessage(id, "U-" + id, chat, "2001", kNoon + n * 1000));
        sent[chat].push_back(id);
    };
    // One message before the connect takes the client to version 1, so the later catch-up has to
    // continue from a stored version and not from the start.
    add(0);
    connect();
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") == 1 && store._nPullStatus() == 2; }));
    ASSERT_EQ(storedIds(store, "g1"), sent["g1"]);

    // 250 messages in three conversations while the broker is away.
    broker.stop();
    ASSERT_TRUE(runUntil([&] { return !delegate->isMqttSubscribed() && client().isUnconnect(); }));
    for (int n = 1; n <= 250; ++n)
        add(n);
    ASSERT_TRUE(broker.restart()) << broker.error();
    clock.advance(OAAppDelegate::kMqttCheckInterval);
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed(); }));
    // One request from the first connect and three pages for the 250 missed messages.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") == 4 && store._nPullStatus() == 2; }));
    for (const char* chat : { "g1", "g2", "g3" })
        EXPECT_EQ(storedIds(store, chat), sent[chat]) << chat << ": all of them, in order";
    // The value kept under this key is the last version the service returned, 1 + 250, and not a
    // message id such as "700250".
    EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), "251");
    // The condition never holds, so this just runs the loop for 0.2 s and gives a surplus request
    // time to show.
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsTo("/api/messages/sync"), 4u) << "three pages, then no more";
}

// The connection stays up throughout, so no new subscription can start the catch-up; only the
// periodic check is left to do it.
TEST_F(DelegateMqttTest, APushLostWhileConnectedIsFetchedByTheCatchUpOfAQuietChat)
{
    SyncedMessages messages;
    messages.serve(service);
    connect();
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") == 1 && store._nPullStatus() == 2; }));

    // The service took a message whose push the broker never delivered.
    messages.add(chatMessage("700001", "U-700001", "g1", "2001", kNoon));
    // Three checks of 15 s bring the time since the last catch-up to about 45 s, which must still
    // count as recent. The two further intervals below make it 75 s, and then one catch-up is due.
    for (int check = 0; check < 3; ++check)
        clock.advance(OAAppDelegate::kMqttCheckInterval);
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsTo("/api/messages/sync"), 1u) << "no catch-up while the last one is recent";
    clock.advance(OAAppDelegate::kMqttCheckInterval * 2);
    ASSERT_TRUE(runUntil([&] { return store.isMsgExist("700001"); }));
    EXPECT_EQ(requestsTo("/api/messages/sync"), 2u);
    EXPECT_TRUE(client().isConnected()) << "fetched on the same connection";
}

// The cases build on each other: the network status and port set by one stay in force for the
// next. Their order therefore matters, and the two assertions at the end see the last reconnecting
// changes together.
TEST_F(DelegateMqttTest, CheckReconnectsOnlyWhenTheConnectionOrItsSettingsChanged)
{
    // A second running broker, so that the changed port leads to a connection that can be
    // subscribed and not just to a failed dial.
    testsupport::Broker other;
    ASSERT_TRUE(other.isRunning()) << other.error();
    connect();
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") == 1 && store._nPullStatus() == 2; }));

    struct Case {
        const char* name;
        std::function<void()> change;
        bool reconnects;
    } cases[] = {
        { "nothing changed", [] {}, false },
        { "same host and port applied again",
            [&] { QZUser::saveMySetting(loginSetting(service, broker.host(), broker.port())); }, false },
        { "Wi-Fi to mobile network",
            [] { platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN); }, true },
        { "only the port changed", [&] { QZUser::saveMySetting(loginSetting(service, other.host(), other.port())); },
            true },
        { "signed out", [&] { delegate->setBIsLogined(false); client().disconnect(); }, false },
    };
    // Counts the catch-up of the connect above; each reconnecting case adds one, which makes three
    // in the end.
    std::size_t syncs = 1;
    for (const auto& c : cases) {
        // A topic of this connection: a reconnect starts the topics afresh.
        delegate->mqtt_subscribe("marker");
        c.change();
        clock.advance(OAAppDelegate::kMqttCheckInterval);
        // The marker is missing exactly when the topics were rebuilt. For the signed-out case it
        // must still be there, since the check may not touch the connection then.
        EXPECT_EQ(!delegate->subscribedTopics().count("marker"), c.reconnects) << c.name;
        if (!c.reconnects)
            continue;
        ++syncs;
        EXPECT_TRUE(runUntil([&] { return delegate->isMqttSubscribed() && requestsTo("/api/messages/sync") == syncs; }))
            << c.name;
        // Lets the pull end before the next case changes the connection. Either outcome will do,
        // so the result is not looked at.
        runUntil([&] { return store._nPullStatus() != 1; });
    }
    EXPECT_EQ(client().port(), other.port());
    EXPECT_EQ(delegate->netStatusOnMqttConnect(), static_cast<int>(platform::NetworkStatus::ReachableViaWWAN));
}

// A blackholed path gives the client no closed socket to react to, so the keep-alive has to
// uncover it. The redial is then due after the short connect delay.
TEST_F(DelegateMqttTest, ABlackholedConnectionIsRedialledWithoutWaitingForTheCheck)
{
    testsupport::FaultProxy proxy(broker.port());
    ASSERT_TRUE(proxy.isRunning()) << proxy.error();
    QZUser::saveMySetting(loginSetting(service, "127.0.0.1", proxy.port()));
    // Set ahead of the connect because an MQTT client announces its keep-alive when it connects.
    // Five seconds fit into the wait below.
    client().setKeepAlive(5);
    connect();
    ASSERT_EQ(proxy.accepted(), 1);

    proxy.blackhole(true);
    // This wait runs in real time while the test clock stands still, so the periodic check cannot
    // be what notices the loss.
    ASSERT_TRUE(runUntil([&] { return !delegate->isMqttSubscribed(); }, testsupport::scaled(15)));
    // The redial asked for then, long before the next 15 s check.
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    // The proxy still accepts connections while it passes nothing on, so a second accept is enough
    // to prove the redial.
    EXPECT_TRUE(runUntil([&] { return proxy.accepted() == 2; }));

    // The path back: the check connects again as ever.
    proxy.blackhole(false);
    bool subscribed = false;
    // One check may be spent on giving up a dial that was left hanging, so several are allowed,
    // each with a second of real time to subscribe.
    for (int check = 0; check < 8 && !subscribed; ++check) {
        clock.advance(OAAppDelegate::kMqttCheckInterval);
        subscribed = runUntil([&] { return delegate->isMqttSubscribed(); }, testsupport::scaled(1));
    }
    EXPECT_TRUE(subscribed);
}

// Each request starts the 50 ms wait anew. With calls at 0, 30 and 60 ms nothing may have run at
// 90 ms, although the first call is long past its delay; the last 20 ms complete the wait of the
// third call.
TEST_F(DelegateMqttTest, ConnectRequestsWithinFiftyMillisecondsMakeOneCheck)
{
    for (int call = 0; call < 3; ++call) {
        delegate->makeMqttConnect();
        clock.advance(0.03);
        EXPECT_TRUE(delegate->subscribedTopics().empty()) << call;
        EXPECT_FALSE(delegate->hasMqttConnectionTimer()) << call;
    }
    clock.advance(0.02);
    EXPECT_EQ(delegate->subscribedTopics().size(), 1u);
    EXPECT_TRUE(delegate->hasMqttConnectionTimer());
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed() && requestsTo("/api/messages/sync") == 1; }));
    EXPECT_EQ(delegate->nSubscribed(), 1);

    // Another granted topic does not start the catch-up again.
    delegate->mqtt_subscribe("u/other");
    // The second grant is waited for by its count, as the subscribed flag was already set by the
    // first.
    ASSERT_TRUE(runUntil([&] { return delegate->nSubscribed() == 2 && store._nPullStatus() != 1; }));
    EXPECT_EQ(requestsTo("/api/messages/sync"), 1u);

    // After disconnecting no check runs until the next request.
    delegate->mqtt_unsubscribe_all();
    delegate->mqtt_disconnect();
    EXPECT_FALSE(delegate->hasMqttConnectionTimer());
    EXPECT_TRUE(delegate->subscribedTopics().empty());
    ASSERT_TRUE(runUntil([&] { return client().isUnconnect(); }));
    // Two whole intervals pass, so a check left running would have dialled by now.
    clock.advance(OAAppDelegate::kMqttCheckInterval * 2);
    EXPECT_TRUE(client().isUnconnect());
    EXPECT_TRUE(delegate->isMqttSubscribed()) << "an explicit disconnect leaves the flag to the next connect";
}

// The TCP connection succeeds but no MQTT answer follows, so the client would stay connecting. The
// next check has to drop that attempt and dial again.
TEST_F(DelegateMqttTest, BrokerThatNeverAnswersIsLeftAfterOneCheck)
{
    // Takes connections and says nothing.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed port lets the system choose a free one; getsockname reads it back for the setting
    // below.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // Written by the acceptor thread and read by the test's wait, hence atomic.
    std::atomic<int> accepted = 0;
    // Keeps the first connection open until the second has arrived. Closing it early would show
    // the client a lost connection, and the redial would no longer be the check's doing.
    std::thread acceptor([&] {
        std::vector<int> open;
        for (int n = 0; n < 2; ++n) {
            int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                break;
            open.push_back(fd);
            ++accepted;
        }
        for (int fd : open)
            ::close(fd);
    });
    QZUser::saveMySetting(loginSetting(service, "127.0.0.1", ntohs(addr.sin_port)));

    delegate->makeMqttConnect();
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(runUntil([&] { return accepted == 1 && client().isConnecting(); }));
    clock.advance(OAAppDelegate::kMqttCheckInterval);
    EXPECT_TRUE(runUntil([&] { return accepted == 2; }));
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    // Joined only after the listener is shut down, since the thread may still be waiting in accept
    // if no second connection came.
    acceptor.join();
}

// The host goes to the client only if it is a plain name or address. Each other form must be
// refused before a dial, and stay refused at later checks.
TEST_F(DelegateMqttTest, BrokerHostFromTheServerMustBeAHostNameOrAddress)
{
    // The NUL case gives its length, 27, explicitly: 9 characters of address, the NUL and 17 more.
    // Built from the bare literal, the string would end at the NUL and equal the accepted address.
    struct Case {
        const char* name;
        std::string host;
        bool connects;
    } cases[] = {
        { "address", "127.0.0.1", true },
        { "address with a NUL and more", std::string("127.0.0.1\0.evil.example.com", 27), false },
        { "address with a port", "127.0.0.1:1883", false },
        { "account in front", "Morvane:Tw4nXe9Hs@127.0.0.1", false },
    };
    for (const auto& c : cases) {
        // A new delegate for each case, so that the subscription made by the first one does not
        // show up in the others.
        delegate = OAAppDelegate::create();
        delegate->mqtt_init();
        delegate->setBIsLogined(true);
        QZUser::saveMySetting(loginSetting(service, c.host, broker.port()));
        platform::Log::Capture log;
        delegate->makeMqttConnect();
        clock.advance(OAAppDelegate::kMqttConnectDelay);
        bool drained = false;
        // The connect is handled on the client's own task queue. A task pushed behind it and
        // posted back to main shows that the decision has been taken, so an unconnected client
        // below means refused and not merely not yet tried.
        client().pushTask([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
        ASSERT_TRUE(runUntil([&] { return drained; })) << c.name;
        if (c.connects) {
            EXPECT_TRUE(runUntil([&] { return delegate->isMqttSubscribed(); })) << c.name;
            continue;
        }
        EXPECT_TRUE(client().isUnconnect()) << c.name;
        EXPECT_NE(log.text().find("broker host refused"), std::string::npos) << c.name;
        // The refusal is logged, but a password written in front of the host must not reach the
        // log with it.
        EXPECT_EQ(log.text().find("Tw4nXe9Hs"), std::string::npos) << c.name;
        clock.advance(OAAppDelegate::kMqttCheckInterval);
        EXPECT_FALSE(runUntil([&] { return delegate->isMqttSubscribed(); }, 0.3)) << c.name;
    }
}

// The broker accepts a single account. The built-in one must fail there and the one from the
// settings must get in, which shows which of them the client really used.
TEST_F(DelegateMqttTest, BrokerAccountComesFromTheSettingsWithTheBuiltInDefault)
{
    if (!testsupport::Broker::supportsPasswords())
        GTEST_SKIP() << "mosquitto_passwd is not installed";
    testsupport::Broker guarded({ "oa-push", "s3cret-push" });
    ASSERT_TRUE(guarded.isRunning()) << guarded.error();
    QZUser::saveMySetting(loginSetting(service, guarded.host(), guarded.port()));

    // The case without a stored account comes first, because the values written by the other stay
    // in the defaults.
    struct Case {
        const char* name;
        bool stored;
        bool connects;
    } cases[] = { { "built-in account", false, false }, { "account of the settings", true, true } };
    for (const auto& c : cases) {
        auto& defaults = platform::UserDefaults::standard();
        if (c.stored) {
            defaults.setString("oa-push", kMqttUsernameKey);
            defaults.setString("s3cret-push", kMqttPasswordKey);
        }
        // Makes the environment take the account from the defaults as they are now.
        ServerEnvironment::instance().reset();
        EXPECT_EQ(ServerEnvironment::instance().MQTT_USERNAME(), c.stored ? "oa-push" : "Morvane") << c.name;
        delegate = OAAppDelegate::create();
        delegate->mqtt_init();
        delegate->setBIsLogined(true);
        delegate->makeMqttConnect();
        clock.advance(OAAppDelegate::kMqttConnectDelay);
        // runUntil returns whether the condition was met. Success gets up to 10 s, while the
        // failing case can only be watched for a while, here 0.5 s.
        EXPECT_EQ(runUntil([&] { return delegate->isMqttSubscribed(); }, c.connects ? 10 : 0.5), c.connects)
            << c.name;
    }
}

// The invitation published without a connection is dropped and not kept for later: the first
// payload the peer gets is the "vchat/created" one.
TEST_F(DelegateMqttTest, PublishingWhileUnconnectedSendsNothingAndAsksForAConnection)
{
    BrokerPeer peer(broker);
    peer.subscribe("messages/vchat");
    ASSERT_TRUE(runUntil([&] { return peer.subscriptions() == 1; }));
    const Json invitation = { { "sessionInfo", { { "id", "v1" } } }, { "targetIds", Json::array({ "2001" }) } };

    delegate->pushVchatInvitedNotificationWithParam(invitation);
    // The request for a connection only starts the delay; topics are set up once it has passed.
    EXPECT_TRUE(delegate->subscribedTopics().empty());
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed() && client().isConnected(); }));

    // An empty topic must publish nothing, so the call after it accounts for the one payload
    // counted below.
    delegate->sendMQTTMessageWithTopic("", "vchat/created", invitation);
    delegate->pushVchatCreatedNotificationWithParam(invitation);
    ASSERT_TRUE(runUntil([&] { return peer.payloadCount() == 1; }));
    const auto sent = peer.payloads();
    EXPECT_EQ(sent[0].first, "messages/vchat");
    EXPECT_EQ(Json::parse(sent[0].second), Json({ { "action", "vchat/created" }, { "content", invitation } }));
}

// The stored uuid has 32 digits and the client id leaves out the first 9, which gives 23, the
// length that MQTT 3.1 allows for a client id.
TEST(DeviceUuidTest, ClientIdIsTheStoredUuidsLast23HexDigits)
{
    // A fresh home has no stored uuid, so the first call has to make one and the second has to
    // find it again.
    testsupport::TempHome home;
    const std::string id = OAAppDelegate::getDeviceUUID();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{23}"))) << id;
    EXPECT_EQ(OAAppDelegate::getDeviceUUID(), id);
    const auto stored = platform::UserDefaults::standard().stringForKey("morvane_oa_dev_uuid").value_or("");
    EXPECT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored.substr(9), id);
}

} // namespace
