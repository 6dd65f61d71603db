/*
 * Runs MosquittoClient against a real local broker and records what its delegate is told. Calls on
 * the client are queued for its worker, and events come back as work posted to the main loop, so
 * they show only while runUntil turns that loop. A BrokerPeer plays the other side, publishing
 * pushes or collecting what the client sends. A client needs its id set before connect(), and
 * again after a disconnect(), to have a connection to work with.
 */
#include "SDK/mqtt/MosquittoClient.h"
#include "SDK/mqtt/MosquittoClientDeligate.h"
#include "app/shell/BrokerPeer.h"
#include "platform/foundation/RunLoop.h"
#include "support/Broker.h"
#include "support/FaultProxy.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using testsupport::runUntil;

namespace {

// Every event as a line, in the order the main thread got them.
struct RecordingDelegate : MosquittoClientDeligate {
    // Besides the code, it notes what isConnected() says at this very moment, since a delegate may
    // ask from inside the callback. Where a test sets no client, false is noted.
    void didConnect(unsigned code) override
    {
        record("connect:" + std::to_string(code));
        connectedDuringConnect.push_back(client && client->isConnected());
    }
    void didDisconnect() override { record("disconnect"); }
    void didFindConnectionDead() override { record("dead"); }
    void didPublish(unsigned, const std::optional<std::string>& uuid) override
    {
        // A "-" stands for a publish without identifier, so it still takes its place in the order.
        record("publish:" + uuid.value_or("-"));
    }
    void didReceiveMessage(const Json& message, const std::string& mainKey, const std::string& subKey) override
    {
        record("message:" + mainKey + "|" + subKey);
        messages.push_back(message);
    }
    void didSubscribe(unsigned, const std::optional<std::vector<int>>& granted) override
    {
        record(granted ? "subscribe:granted" : "subscribe");
    }
    void didUnsubscribe(unsigned) override { record("unsubscribe"); }

    // The lists have no lock and rely on events coming on the main thread. offMain stays true once
    // a single event came from elsewhere, so one check at the end is enough.
    void record(const std::string& line)
    {
        offMain |= !platform::RunLoop::isMainThread();
        events.push_back(line);
    }
    int count(const std::string& line) const { return static_cast<int>(std::count(events.begin(), events.end(), line)); }
    bool has(const std::string& line) const { return count(line) > 0; }
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    }

    // Not owned; the test that holds the client must keep it alive while callbacks may read this.
    MosquittoClient* client = nullptr;
    std::vector<std::string> events;
    std::vector<Json> messages;
    std::vector<bool> connectedDuringConnect;
    bool offMain = false;
};

class MosquittoClientTest : public apptest::AppTest {
protected:
    void SetUp() override { ASSERT_TRUE(broker.isRunning()) << broker.error(); }

    // Returns as soon as connect() has been called, not once connected. Tests that need the
    // connection wait for it; subscribe() may follow right away.
    std::unique_ptr<MosquittoClient> connectedClient(const std::string& id = "client-1",
        std::optional<std::string> username = std::nullopt, std::optional<std::string> password = std::nullopt)
    {
        auto client = MosquittoClient::create();
        delegate->client = client.get();
        client->setDelegate(delegate);
        client->setHost(broker.host());
        client->setPort(static_cast<std::uint16_t>(broker.port()));
        client->setUsername(std::move(username));
        client->setPassword(std::move(password));
        client->setClientId(id);
        client->connect();
        return client;
    }

    // Waits, without turning the main loop, until the worker has handed the
    // main thread something to run.
    static bool waitForWorkOnMain(std::size_t before)
    {
        // The main loop is deliberately not turned here, as that would deliver the very event the
        // caller wants to catch in the queue. The limit of ten seconds keeps a lost event from
        // hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (platform::RunLoop::main().pendingCount() <= before) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    testsupport::Broker broker;
    // Replaced by a new one in tests that loop over cases, so that counts start at zero.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MosquittoClientTest, DeliversPushesOnMainSplitAtTheFirstSlashAndDropsTheRest)
{
    auto client = connectedClient();
    // Issued before the connection is up, so the subscription has to be held until it is.
    client->subscribe("u/1001");
    ASSERT_TRUE(runUntil([&] { return delegate->has("subscribe"); }));
    EXPECT_TRUE(client->isConnected());
    BrokerPeer peer(broker);
    ASSERT_TRUE(runUntil([&] { return peer.isConnected(); }));

    // Six of these eleven reach the delegate. The array, the text that isn't JSON and the missing,
    // empty or numeric actions vanish without an event. "end/mark" comes last as a marker:
    // messages of one publisher on one topic keep their order, so once it arrives the earlier ones
    // have been dealt with.
    const std::vector<std::string> payloads = {
        R"({"action":"tasks/todo/status/update","content":{}})",
        R"({"action":"feed"})",
        R"({"action":"/x","content":1})",
        R"({"action":"messages/","content":{}})",
        R"([{"action":"feed/unread"}])",
        "not json",
        R"({"content":{}})",
        R"({"action":"","content":{}})",
        R"({"action":5,"content":{}})",
        "{\"action\":\"feed/\xff\xfe\"}",
        R"({"action":"end/mark"})",
    };
    for (const auto& p : payloads)
        peer.publish("u/1001", p);
    ASSERT_TRUE(runUntil([&] { return delegate->has("message:end|mark"); }));

    // The two invalid bytes FF FE give one replacement character each, and the push is still
    // delivered.
    EXPECT_EQ(delegate->starting("message:"), (std::vector<std::string> { "message:tasks|todo/status/update",
        "message:feed|", "message:|x", "message:messages|", "message:feed|\xEF\xBF\xBD\xEF\xBF\xBD",
        "message:end|mark" }));
    // The delegate gets the whole payload, action included, and content that isn't an object is
    // left as it was.
    EXPECT_EQ(delegate->messages[2], Json::parse(R"({"action":"/x","content":1})"));
    EXPECT_FALSE(delegate->offMain);
}

TEST_F(MosquittoClientTest, PublishesInOrderAndHandsBackEachIdentifier)
{
    BrokerPeer peer(broker);
    peer.subscribe("messages/add");
    // The broker doesn't keep these messages for later subscribers, so publishing before the grant
    // could lose the first ones.
    ASSERT_TRUE(runUntil([&] { return peer.subscriptions() == 1; }));
    auto client = connectedClient();
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); }));

    client->publishString(R"({"action":"messages/add","content":{"n":1}})", "messages/add", "uuid-1");
    client->publishString(R"({"action":"messages/add","content":{"n":2}})", "messages/add");
    client->publishString(R"({"action":"messages/add","content":{"n":3}})", "messages/add", "uuid-3");
    // Arrival at the peer and the report to the delegate travel separately, so both are awaited.
    ASSERT_TRUE(runUntil([&] { return peer.payloadCount() == 3 && delegate->starting("publish:").size() == 3; }));

    const auto received = peer.payloads();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(received[n - 1].second, R"({"action":"messages/add","content":{"n":)" + std::to_string(n) + "}}");
    // The publish without identifier in the middle shows that identifiers are matched to their own
    // message: a mix-up would give "uuid-3" to the second.
    EXPECT_EQ(delegate->starting("publish:"), (std::vector<std::string> { "publish:uuid-1", "publish:-", "publish:uuid-3" }));
}

TEST_F(MosquittoClientTest, RefusedConnectionIsNeverReportedAsConnected)
{
    if (!testsupport::Broker::supportsPasswords())
        GTEST_SKIP() << "mosquitto_passwd is not installed";
    testsupport::Broker guarded({ "Morvane", "right-password" });
    ASSERT_TRUE(guarded.isRunning()) << guarded.error();
    // Only the guarded broker is left running, so no connection can succeed by way of the
    // fixture's open one.
    broker.stop();

    struct Case {
        const char* password;
        bool accepted;
    } cases[] = { { "wrong-password", false }, { "right-password", true } };
    for (const auto& c : cases) {
        delegate = std::make_shared<RecordingDelegate>();
        auto client = MosquittoClient::create();
        delegate->client = client.get();
        client->setDelegate(delegate);
        client->setHost(guarded.host());
        client->setPort(static_cast<std::uint16_t>(guarded.port()));
        client->setUsername("Morvane");
        client->setPassword(std::string(c.password));
        client->setClientId("client-account");
        client->connect();
        // Queued before the broker has answered, so the refused case also shows that a waiting
        // subscription isn't reported as done.
        client->subscribe("u/1001");
        ASSERT_TRUE(runUntil([&] { return !delegate->starting("connect:").empty(); })) << c.password;
        if (c.accepted) {
            ASSERT_TRUE(runUntil([&] { return delegate->has("subscribe"); })) << c.password;
            EXPECT_EQ(delegate->starting("connect:"), std::vector<std::string> { "connect:0" });
            EXPECT_TRUE(client->isConnected());
            continue;
        }
        // A refusal produces two events, a connect with a code other than 0 and then a disconnect,
        // so the checks wait for the second.
        ASSERT_TRUE(runUntil([&] { return delegate->has("disconnect"); })) << c.password;
        EXPECT_NE(delegate->starting("connect:"), std::vector<std::string> { "connect:0" });
        // Comparing the whole list also requires that didConnect came exactly once, with no retry
        // behind it.
        EXPECT_EQ(delegate->connectedDuringConnect, std::vector<bool> { false });
        EXPECT_TRUE(client->isUnconnect());
        EXPECT_FALSE(delegate->has("subscribe"));
        EXPECT_EQ(delegate->count("disconnect"), 1);
    }
}

TEST_F(MosquittoClientTest, LostConnectionIsReportedOnceAnExplicitDisconnectNever)
{
    auto client = connectedClient();
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); }));
    // Stopping the broker ends the connection from the far side, which is the loss that must be
    // reported.
    broker.stop();
    ASSERT_TRUE(runUntil([&] { return delegate->has("disconnect"); }));
    EXPECT_TRUE(client->isUnconnect());

    ASSERT_TRUE(broker.restart()) << broker.error();
    // The full sequence for connecting again: let the old connection go, mark the state as
    // connecting, set the id anew and connect.
    client->disconnect();
    client->setNMqttStatus(MosquittoClient::kConnecting);
    client->setClientId("client-1");
    client->connect();
    ASSERT_TRUE(runUntil([&] { return delegate->count("connect:0") == 2; }));
    client->disconnect();
    bool drained = false;
    // A marker that takes both hops: it runs as a task after the disconnect, then posts to the
    // main loop behind whatever the disconnect posted. Once it has run, a wrongly sent event would
    // already be recorded.
    client->pushTask([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
    ASSERT_TRUE(runUntil([&] { return drained; }));

    EXPECT_TRUE(client->isUnconnect());
    // The one report belongs to the stopped broker; neither of the two explicit disconnects added
    // another.
    EXPECT_EQ(delegate->count("disconnect"), 1);
    EXPECT_EQ(delegate->starting("connect:"), (std::vector<std::string> { "connect:0", "connect:0" }));
}

TEST_F(MosquittoClientTest, SilentBrokerIsFoundDeadWithinTheKeepAlivesGrace)
{
    // The proxy sits between client and broker, so traffic can be silenced while both ends stay
    // up.
    testsupport::FaultProxy proxy(broker.port());
    ASSERT_TRUE(proxy.isRunning()) << proxy.error();
    constexpr std::int32_t kKeepAlive = 5;  // the library's least
    auto client = MosquittoClient::create();
    client->setDelegate(delegate);
    client->setHost("127.0.0.1");
    client->setPort(static_cast<std::uint16_t>(proxy.port()));
    client->setKeepAlive(kKeepAlive);
    client->setClientId("client-1");
    client->connect();
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); }));

    // Quiet but answering its pings: it stays.
    EXPECT_FALSE(runUntil([&] { return delegate->has("disconnect"); }, kKeepAlive * 2.2));
    EXPECT_TRUE(client->isConnected());

    // The path dies without a reset. The library by itself would close the
    // connection a keep-alive after its unanswered ping, and call it lost.
    proxy.blackhole(true);
    // Three keep-alives, 15 seconds before scaling, are the limit for noticing the silence.
    ASSERT_TRUE(runUntil([&] { return delegate->has("disconnect"); }, testsupport::scaled(kKeepAlive * 3)));
    // The dead connection is reported on top of the ordinary disconnect, and after it: by the time
    // the wait sees "disconnect", "dead" must already be the last event.
    EXPECT_EQ(delegate->events.back(), "dead");
    EXPECT_EQ(delegate->count("disconnect"), 1);
    EXPECT_TRUE(client->isUnconnect());
}

TEST_F(MosquittoClientTest, EventOnItsWayToMainReachesNobodyOnceLetGo)
{
    struct Case {
        const char* name;
        bool destroy;
    } cases[] = { { "disconnected", false }, { "destroyed", true } };
    for (const auto& c : cases) {
        delegate = std::make_shared<RecordingDelegate>();
        auto client = connectedClient(std::string("client-") + c.name);
        client->subscribe("u/1001");
        ASSERT_TRUE(runUntil([&] { return delegate->has("subscribe"); })) << c.name;
        BrokerPeer peer(broker, std::string("peer-") + c.name);
        ASSERT_TRUE(runUntil([&] { return peer.isConnected(); })) << c.name;

        // Taken before publishing, so growth of the queue beyond it means that the push has
        // reached the main loop.
        const std::size_t before = platform::RunLoop::main().pendingCount();
        peer.publish("u/1001", R"({"action":"feed/unread","content":{}})");
        ASSERT_TRUE(waitForWorkOnMain(before)) << c.name;
        if (c.destroy) {
            // The event is still queued when its client goes, so it must not touch the destroyed
            // object. The marker posted next runs behind it, which proves the event had its turn.
            client.reset();
            bool turned = false;
            platform::RunLoop::main().post([&turned] { turned = true; });
            ASSERT_TRUE(runUntil([&] { return turned; })) << c.name;
        } else {
            client->disconnect();
            bool drained = false;
            // Here the worker still exists, so the marker goes through it first and also follows
            // anything the disconnect itself posts.
            client->pushTask([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
            ASSERT_TRUE(runUntil([&] { return drained; })) << c.name;
            EXPECT_TRUE(client->isUnconnect()) << c.name;
        }
        EXPECT_FALSE(delegate->has("message:feed|unread")) << c.name;
        // Letting go on purpose isn't a loss, so neither way may report a disconnect.
        EXPECT_FALSE(delegate->has("disconnect")) << c.name;
    }
}

TEST_F(MosquittoClientTest, TasksWithoutConnectionObjectAreDropped)
{
    auto client = MosquittoClient::create();
    client->setDelegate(delegate);
    client->setHost(broker.host());
    client->setPort(static_cast<std::uint16_t>(broker.port()));
    BrokerPeer peer(broker);
    peer.subscribe("messages/add");
    ASSERT_TRUE(runUntil([&] { return peer.subscriptions() == 1; }));

    // Before any id, and after a disconnect with no id between: nothing goes out.
    client->publishString("early", "messages/add", "u0");
    // Connecting without an id creates nothing to work with, and the later call with an id must
    // still succeed.
    client->connect();
    client->setClientId("client-1");
    client->connect();
    ASSERT_TRUE(runUntil([&] { return client->isConnected(); }));
    client->disconnect();
    client->publishString("late", "messages/add", "u1");
    // Setting the same id again is what makes the next connect() work after a disconnect.
    client->setClientId("client-1");
    client->connect();
    // Sent without waiting for the connection: a publish is kept while a connection is being made
    // and dropped only when there is none to make.
    client->publishString("after", "messages/add", "u2");
    ASSERT_TRUE(runUntil([&] { return peer.payloadCount() == 1 && delegate->has("publish:u2"); }));

    // Order is kept, so "early" or "late" would have arrived ahead of "after"; finding it first
    // and alone shows that both were dropped for good.
    EXPECT_EQ(peer.payloads()[0].second, "after");
    // A dropped publish isn't reported either, so its identifier never comes back to the delegate.
    EXPECT_EQ(delegate->starting("publish:"), std::vector<std::string> { "publish:u2" });
}

} // namespace
