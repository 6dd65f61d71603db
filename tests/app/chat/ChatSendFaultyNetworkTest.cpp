#include "app/chat/ChatSendTest.h"

#include <set>

#include "store/SqlDatabase.h"
#include "support/FaultProxy.h"

namespace chatsendtest {

using testsupport::FaultProxy;

constexpr const char* kOtherGroup = "G8";

// The pipeline with the broker and the REST service behind fault proxies:
// connections dropped, stalled and sent into a black hole, REST refused.
class ChatSendFaultyNetworkTest : public ChatSendTest {
protected:
    void beforeConnect() override
    {
        ASSERT_TRUE(mqttProxy.isRunning()) << mqttProxy.error();
        ASSERT_TRUE(restProxy.isRunning()) << restProxy.error();
        const std::string rest = "http://127.0.0.1:" + std::to_string(restProxy.port());
        QZUser::saveMySetting({ { "api", { { "baseUri", rest + "/api/" } } },
            { "file", { { "baseUri", rest + "/files/" } } },
            { "mqtt", { { "host", "127.0.0.1" }, { "port", std::to_string(mqttProxy.port()) },
                          { "topic", "messages/add" } } } });
        auto other = std::make_shared<Thread>();
        other->setTargetId(kOtherGroup);
        other->setTargetType("1");
        other->setStatus("0");
        other->setUnread("0");
        store.saveThreadMsgList({ other });
        // Pushes the app missed while away come with the next synchronisation.
        service.on("POST", "/api/messages/sync", [this](const FakeRestRequest&) {
            Json changes = Json::array();
            if (missedPushed)
                for (const auto& id : missed)
                    changes.push_back(shelltest::chatMessage(id, "", kOtherGroup, kColleague, shelltest::kNoon));
            return FakeRestReply::json({ { "status", "0" }, { "data",
                { { "chat", { { "changes", Json::array() }, { "version", "c1" } } },
                    { "message", { { "changes", changes }, { "version", missedPushed ? "v2" : "v1" } } } } } });
        });
    }

    // The next message, the two conversations taking turns.
    void send()
    {
        const bool first = next++ % 2 == 0;
        auto msg = OAAppDelegate::sendTextMsg("第" + std::to_string(next) + "条", first ? group : other());
        ASSERT_TRUE(msg);
        (first ? sentToGroup : sentToOther).push_back(msg->statusId());
    }
    std::shared_ptr<Thread> other()
    {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(kOtherGroup);
        thread->setTargetType("1");
        return thread;
    }

    // The 15 s check finds the connection gone and makes a new one.
    void reconnect()
    {
        ASSERT_TRUE(runUntil([&] { return !client().isConnected(); })) << "the break is seen";
        for (int turn = 0; turn < 10; ++turn) {
            clock.advance(OAAppDelegate::kMqttCheckInterval);
            if (runUntil([&] { return delegate->isMqttSubscribed() && client().isConnected(); }, 3))
                return;
        }
        FAIL() << "no new subscription";
    }

    // Moves the loop's clock a second at a time, at most `seconds`, until
    // `done` holds.
    bool advanceUntil(const std::function<bool()>& done, int seconds)
    {
        for (int turn = 0; turn < seconds; ++turn) {
            if (runUntil(done, 0.3))
                return true;
            clock.advance(1);
        }
        return runUntil(done, 1);
    }

    std::size_t stillSending()
    {
        std::size_t n = 0;
        for (const auto* sent : { &sentToGroup, &sentToOther })
            for (const auto& uuid : *sent)
                if (auto msg = stored(uuid))
                    n += msg->syncStatus() == Status::kSyncSending;
        return n;
    }
    bool allPublished(const std::vector<std::string>& uuids, std::size_t from)
    {
        for (std::size_t i = from; i < uuids.size(); ++i)
            if (server.publishCount(uuids[i]) == 0)
                return false;
        return true;
    }

    // The uuids of one conversation in the order the server first got them.
    std::vector<std::string> arrivalOrder(const std::vector<std::string>& sent)
    {
        const std::set<std::string> mine(sent.begin(), sent.end());
        std::vector<std::string> order;
        for (const auto& uuid : server.uuids())
            if (mine.count(uuid))
                order.push_back(uuid);
        return order;
    }
    // The conversation's message ids as the store orders them.
    std::vector<std::string> storedOrder(const std::string& chatId)
    {
        std::vector<std::string> ids;
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
            for (const auto& row : db.queryRows(
                     "select msgid from message where targetid=? and sourceid=? order by timeStamp asc, id asc",
                     { chatId, std::string(kMe) }))
                ids.push_back(row["msgid"].get<std::string>());
        });
        return ids;
    }

    FaultProxy mqttProxy { broker.port() };
    FaultProxy restProxy { service.port() };
    std::vector<std::string> sentToGroup;
    std::vector<std::string> sentToOther;
    int next = 0;
    std::atomic<bool> missedPushed = false;
    const std::vector<std::string> missed { "700001", "700002", "700003" };
};

TEST_F(ChatSendFaultyNetworkTest, MessagesArriveOncePerConversationInSendOrderThroughDropsStallsAndOutages)
{
    // Steady.
    for (int i = 0; i < 30; ++i)
        send();

    // Dropped while messages are on their way, and more sent while away.
    for (int i = 0; i < 10; ++i)
        send();
    mqttProxy.dropAll();
    for (int i = 0; i < 10; ++i)
        send();
    reconnect();
    if (HasFatalFailure())
        return;

    // Stalled: the fallbacks publish again into the stall, then it all flows.
    mqttProxy.stall(true);
    for (int i = 0; i < 20; ++i)
        send();
    clock.advance(OAAppDelegate::kAckFallbackDelay + 3);
    mqttProxy.stall(false);

    // A black hole, ended by the connection breaking.
    mqttProxy.blackhole(true);
    for (int i = 0; i < 20; ++i)
        send();
    clock.advance(OAAppDelegate::kAckFallbackDelay + 3);
    mqttProxy.blackhole(false);
    mqttProxy.dropAll();
    reconnect();
    if (HasFatalFailure())
        return;

    // The broker connection breaks and the service refuses every request;
    // what the server pushed meanwhile never reached the app (a push made
    // here could still catch the old session at the broker, so the service
    // only starts to list them).
    restProxy.refuse(true);
    mqttProxy.dropAll();
    ASSERT_TRUE(runUntil([&] { return !client().isConnected(); }));
    missedPushed = true;
    const std::size_t waitingFromGroup = sentToGroup.size();
    const std::size_t waitingFromOther = sentToOther.size();
    for (int i = 0; i < 20; ++i)
        send();
    reconnect();
    if (HasFatalFailure())
        return;
    // With the broker back, the waiting messages go at once, whatever the
    // failing synchronisation does: no time passes on the loop's clock.
    EXPECT_TRUE(runUntil([&] {
        return allPublished(sentToGroup, waitingFromGroup) && allPublished(sentToOther, waitingFromOther);
    }, 20)) << "published at the subscription";
    for (int i = 0; i < 20; ++i)
        send();

    // The service is back: the synchronisation, tried again with growing
    // pauses, fetches what was missed within its longest pause.
    runUntil([] { return false; }, 0.3);
    restProxy.refuse(false);
    ASSERT_TRUE(advanceUntil([&] { return store.isMsgExist(missed.front()); }, 75));
    for (const auto& id : missed)
        EXPECT_TRUE(store.isMsgExist(id)) << id;

    // The rest, on a steady connection again.
    while (next < 200)
        send();
    ASSERT_TRUE(advanceUntil([&] { return stillSending() == 0; }, 100)) << stillSending() << " still sending";

    struct Case {
        const char* chatId;
        const std::vector<std::string>& sent;
    } cases[] = { { kGroup, sentToGroup }, { kOtherGroup, sentToOther } };
    for (const auto& c : cases) {
        ASSERT_EQ(c.sent.size(), 100u);
        EXPECT_EQ(arrivalOrder(c.sent), c.sent) << c.chatId << ": the server got them in send order";
        // Acknowledged, each under its server id, once, in send order.
        std::vector<std::string> serverIds;
        for (const auto& uuid : c.sent) {
            serverIds.push_back(server.serverIdOf(uuid));
            EXPECT_FALSE(stored(uuid)) << uuid;
        }
        EXPECT_EQ(storedOrder(c.chatId), serverIds) << c.chatId;
    }
}

} // namespace chatsendtest
