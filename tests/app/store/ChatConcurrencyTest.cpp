/*
 * Runs the chat store from several threads at once and checks that 240 server messages end as
 * exactly 240 rows. One list of messages feeds both a serial push queue and three synchronisation
 * threads, while the main thread applies acknowledgements for the 30 own messages and repeats the
 * reads the screens make. The own messages have to be stored as sending before the writers start,
 * since the server copies refer to those rows by uuid. The final SQL counts are taken only after
 * the writers have finished and no row is left in the sending state.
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
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testsupport::runUntil;

namespace {

constexpr int kChats = 6;
// The total for one conversation, own messages included: the first 5 of the 40 are mine and the
// other 35 come from the colleague. Six conversations make 240 messages, 30 of them own.
constexpr int kPerChat = 40;      // from colleagues, per conversation
constexpr int kOwnPerChat = 5;    // sent from this device, per conversation
constexpr int kSyncThreads = 3;
constexpr int kBatch = 25;
constexpr std::int64_t kStart = 1772452800000;

// Every callback funnels into onMain(), which counts it and remembers whether one ever arrived off
// the main thread. The fields are plain because the callbacks are expected on main only; offMain
// is set with |= so that a later correct call cannot hide an earlier wrong one.
struct Viewer : MsgNotifyDelegate {
    void onNewMsg(const std::string&, const std::vector<std::shared_ptr<Status>>&) override { onMain(); }
    void onChatsChanged() override { onMain(); }
    void onChatChanged(const std::shared_ptr<Thread>&) override { onMain(); }
    void onMsgsChanged() override { onMain(); }
    void onPullStatusChange(unsigned) override { onMain(); }
    void onMain()
    {
        ++calls;
        offMain |= !platform::RunLoop::isMainThread();
    }
    int calls = 0;
    bool offMain = false;
};

std::string chatOf(int c) { return "g" + std::to_string(c); }

Json pushedMessage(const std::string& id, const std::string& uuid, const std::string& chatId, const std::string& sender,
             std::int64_t createdMs)
{
    return { { "id", id }, { "uuid", uuid }, { "createdAt", std::to_string(createdMs) }, { "contentType", "0" },
        { "content", R"({"text":"同步"})" }, { "sourceId", sender }, { "sourceType", "2" }, { "targetId", chatId },
        { "targetType", "1" } };
}

class ChatConcurrencyTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        QZUser::currentUser().setUserId(std::string(kMe));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
        ChatStoreHook::shared().mqttQueue = platform::DispatchQueue::createSerial("mqtt_queue");
        // The order matters: sendNextMsg is given the server id, and the row carries that id only
        // once updateMsgForSend has replaced the uuid.
        ChatStoreHook::shared().onReceiveMsgACK = [this](const std::string& uuid, const std::string& newId,
                                                         const std::string& time) {
            store.updateMsgForSend(uuid, newId, time, Status::kSyncSent);
            store.sendNextMsg(newId);
        };
        store.registerMsgDelegate(viewer);
    }
    void TearDown() override
    {
        store.closeDB();
        // The hook object is shared by the whole process and its callback captures this fixture,
        // so it has to be cleared before the fixture is destroyed.
        ChatStoreHook::shared().mqttQueue = nullptr;
        ChatStoreHook::shared().onReceiveMsgACK = nullptr;
    }

    LocalCache& store = LocalCache::instance();
    std::shared_ptr<Viewer> viewer = std::make_shared<Viewer>();
};

TEST_F(ChatConcurrencyTest, PushesSyncRepliesAcknowledgementsAndScreenReadsTogetherLoseAndDuplicateNothing)
{
    std::vector<std::shared_ptr<Thread>> listed;
    for (int c = 0; c < kChats; ++c)
        listed.push_back(Thread::threadWithJsonDictionary(
            { { "targetId", chatOf(c) }, { "targetType", "1" }, { "unread", "0" }, { "status", "0" } }));
    store.saveThreadMsgList(listed);

    // Every server message, in arrival order; own ones first stored as sending.
    std::vector<Json> server;
    std::vector<std::shared_ptr<Status>> own;
    std::vector<std::pair<std::string, std::string>> acks;  // uuid, server id
    int n = 0;
    for (int i = 0; i < kPerChat; ++i) {
        for (int c = 0; c < kChats; ++c) {
            ++n;
            // n runs from 1 to 240 across the conversations, so times are unique and 10 ms apart.
            // The rounds with i below 5 use up 1 to 30, giving "s1" to "s30"; the first colleague
            // message is "m31".
            const auto time = kStart + n * 10;
            if (i < kOwnPerChat) {
                // The local copy has the uuid as its id as well, while the server copy below has
                // an "s" id and the same uuid. That shared uuid is what lets the store recognise
                // the two as one message.
                auto msg = Status::statusWithJsonDictionary(pushedMessage(uuidOf(n), uuidOf(n), chatOf(c), kMe, time));
                msg->setSyncStatus(Status::kSyncSending);
                own.push_back(msg);
                acks.emplace_back(uuidOf(n), "s" + std::to_string(n));
                server.push_back(pushedMessage("s" + std::to_string(n), uuidOf(n), chatOf(c), kMe, time));
            } else {
                server.push_back(pushedMessage("m" + std::to_string(n), uuidOf(n), chatOf(c), "2001", time));
            }
        }
    }
    ASSERT_EQ(store.insertStatusMsgs(own), static_cast<int>(own.size()));

    // Pushes on "mqtt_queue", bound as the MQTT client binds them.
    const auto bound = store.openDatabasesNow();
    auto queue = ChatStoreHook::shared().mqttQueue;
    std::atomic<int> pushed = 0;
    for (const auto& msg : server)
        queue->async([&, msg] {
            store.pushMsgFromSvr(msg, bound);
            ++pushed;
        });

    // Synchronisation replies on background threads, each thread its share
    // of the messages plus every third one again.
    std::atomic<int> syncsDone = 0;
    std::vector<std::thread> syncs;
    for (int t = 0; t < kSyncThreads; ++t) {
        // t is captured by value because the loop changes it while the threads are starting. The
        // list of server messages is shared by reference and is not modified from here on.
        syncs.emplace_back([&, t] {
            Json batch = Json::array();
            auto flush = [&] {
                Json chats = Json::array();
                for (int c = 0; c < kChats; ++c)
                    chats.push_back({ { "targetId", chatOf(c) }, { "targetType", "1" }, { "unread", "9" } });
                store.processChatsMsgs({ { "chat", { { "changes", chats }, { "version", "c" } } },
                                           { "message", { { "changes", batch }, { "version", "v" } } } },
                                       kMe, bound);
                batch = Json::array();
            };
            for (std::size_t i = 0; i < server.size(); ++i) {
                // With three threads, thread 0 takes the indexes divisible by 3 (80 messages), and
                // threads 1 and 2 take their own 80 plus those same 80. A message at index 3
                // therefore arrives four times: three synchronisations and one push.
                if (static_cast<int>(i % kSyncThreads) == t || i % 3 == 0)
                    batch.push_back(server[i]);
                if (batch.size() == kBatch)
                    flush();
            }
            // Sends what is left after the full batches: 80 messages are three batches of 25 and a
            // rest of 5, 160 are six and a rest of 10.
            flush();
            ++syncsDone;
        });
    }

    // Meanwhile the screens read on main and the chat room takes in the
    // acknowledgements of what it sent.
    std::size_t acked = 0;
    const bool settled = runUntil([&] {
        // One acknowledgement per pass spreads the 30 over at least 30 passes, so they interleave
        // with the writers instead of all landing before them.
        if (acked < acks.size()) {
            store.updateMsgForSend(acks[acked].first, acks[acked].second, std::to_string(kStart), Status::kSyncSent);
            ++acked;
        }
        auto lists = store.queryMsgLists();
        EXPECT_EQ(lists.size(), static_cast<std::size_t>(kChats));
        for (const auto& thread : lists)
            store.queryMessage(thread->targetId(), 25);
        store.calcMsgUnreadCount();
        return acked == acks.size() && pushed == static_cast<int>(server.size()) && syncsDone == kSyncThreads;
    }, 120);
    // Joined before the assertion, because a failing ASSERT returns at once and destroying a
    // joinable std::thread ends the process.
    for (auto& t : syncs)
        t.join();
    ASSERT_TRUE(settled);
    // The own-echo acknowledgements hop to main after a short delay.
    ASSERT_TRUE(runUntil([&] {
        // Starting from -1 keeps a query that fails or does not run from passing as "none left
        // sending".
        std::int64_t sending = -1;
        store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
            sending = db.queryInt64("select count(*) from message where syncstatus=1").value_or(-1);
        });
        return sending == 0;
    }));

    std::int64_t total = -1, distinct = -1, unknown = -1;
    store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        total = db.queryInt64("select count(*) from message").value_or(-1);
        distinct = db.queryInt64("select count(distinct msgid) from message").value_or(-1);
        // Server ids here have at most four characters, such as "m240", so a longer id is a uuid
        // that was never replaced.
        unknown = db.queryInt64("select count(*) from message where length(msgid) > 20").value_or(-1);
    });
    EXPECT_EQ(total, static_cast<std::int64_t>(server.size())) << "nothing lost, nothing twice";
    EXPECT_EQ(distinct, total);
    EXPECT_EQ(unknown, 0) << "every own message took its server id";
    for (const auto& msg : server)
        EXPECT_NE(store.queryMsgById(msg.value("id", std::string())), nullptr) << msg.value("id", std::string());
    EXPECT_FALSE(viewer->offMain);
    EXPECT_GT(viewer->calls, 0);
}

} // namespace
