/*
 * Checks how the LocalCache singleton passes change notices to registered MsgNotifyDelegate
 * viewers. A test registers viewers, calls one of the notify methods or a deletion, and lets the
 * main run loop work off what was posted; the callbacks and the badge hooks append to one shared
 * log, so their order across viewers can be compared. Nothing is delivered inside the notifying
 * call, so drainMain has to stand between a notification and the check of its effects. Closing the
 * store forgets its viewers, which also keeps one test's registrations out of the next.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <thread>

namespace {

// Every callback a viewer received, in order, across all viewers of a test.
using Log = std::vector<std::string>;

// Prefixes each callback with the viewer's name and appends it to the log it shares with the other
// viewers. The log is held by reference, so it must outlive the viewer's last callback.
class RecordingViewer : public MsgNotifyDelegate {
public:
    RecordingViewer(std::string name, Log& log) : name_(std::move(name)), log_(log) { }

    void onNewMsg(const std::string& chatId, const std::vector<StatusPtr>& msgs) override
    {
        record("onNewMsg " + chatId + " " + std::to_string(msgs.size()));
    }
    void onChatsChanged() override { record("onChatsChanged"); }
    void onChatChanged(const ThreadPtr& thread) override
    {
        record("onChatChanged " + thread->targetId() + " " + std::to_string(thread->lastMsgStatus()));
    }
    void onMsgsChanged() override { record("onMsgsChanged"); }
    void onPullStatusChange(unsigned status) override { record("onPullStatusChange " + std::to_string(status)); }
    void onNotifyCenterChanged() override { record("onNotifyCenterChanged"); }
    void onNotifyCenterChangedWithItems(
        const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items) override
    {
        record(std::string("onNotifyCenterChangedWithItems ") + (items ? std::to_string(items->size()) : "none"));
    }

    // Lets a test act from inside a delivery, for example to unregister viewers or to read the
    // store's state at that moment.
    std::function<void()> onAny;

private:
    void record(const std::string& what)
    {
        // Holds for notices sent from other threads too, because every callback of this class ends
        // up here.
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        // The entry is written before onAny runs, so a viewer that unregisters itself in onAny has
        // still logged the callback it is in.
        log_.push_back(name_ + ": " + what);
        if (onAny)
            onAny();
    }

    std::string name_;
    Log& log_;
};

// A viewer that only follows the conversation list.
class ListViewer : public MsgNotifyDelegate {
public:
    explicit ListViewer(Log& log) : log_(log) { }
    // No other callback is overridden, so a notice that reaches this viewer in another form leaves
    // no trace in the log.
    void onChatsChanged() override { log_.push_back("list: onChatsChanged"); }

private:
    Log& log_;
};

class ChatViewersTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        ChatStoreHook::shared().refreshChatUnreadBadges = [this] { log.push_back("badges"); };
        ChatStoreHook::shared().refreshAppIconBadge = [this] { log.push_back("icon badge"); };
        open();
    }
    void TearDown() override
    {
        // The store is a singleton that outlives the fixture, so it is closed here to drop the
        // viewers this test registered.
        store.closeDB();
        // Both hooks capture this fixture and live in a shared object, so they are cleared before
        // the fixture and its log are destroyed.
        ChatStoreHook::shared().refreshChatUnreadBadges = nullptr;
        ChatStoreHook::shared().refreshAppIconBadge = nullptr;
    }

    void open()
    {
        ASSERT_TRUE(store.openIMDB());
    }

    // The caller must keep the returned pointer: the store does not keep a viewer alive, and a
    // released one is skipped at delivery.
    std::shared_ptr<RecordingViewer> viewer(const std::string& name)
    {
        auto v = std::make_shared<RecordingViewer>(name, log);
        store.registerMsgDelegate(v);
        return v;
    }

    // Everything posted to main before this call has run afterwards.
    void drainMain()
    {
        bool done = false;
        // Main runs its posts in order, so once this marker has run, the earlier ones have run as
        // well.
        platform::RunLoop::main().post([&] { done = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
    }

    Log log;
    LocalCache& store = LocalCache::instance();
};

TEST_F(ChatViewersTest, DeliveryIsLaterOnMainInRegistrationOrder)
{
    auto a = viewer("A");
    auto b = viewer("B");
    store.notifyChatsChanged();
    EXPECT_TRUE(log.empty());  // never inside the call, even on main
    // Joining at once fixes the order of the three notices: the worker's notice is queued after
    // the first and before the third.
    std::thread([&] { store.notifyMsgsChanged(); }).join();
    store.notifyAllMsgViewer("5001", { std::make_shared<Status>(), std::make_shared<Status>() });
    drainMain();
    // One notice goes to all viewers before the next begins, and the badges are refreshed after
    // the viewers, here just for the changed conversation list.
    EXPECT_EQ(log, (Log { "A: onChatsChanged", "B: onChatsChanged", "badges", "A: onMsgsChanged", "B: onMsgsChanged",
                       "A: onNewMsg 5001 2", "B: onNewMsg 5001 2" }));
}

TEST_F(ChatViewersTest, RegistrationsCountUntilUnregistered)
{
    struct Case {
        const char* name;
        // Takes the test's own pointer by reference, so that the last case can release the viewer
        // by resetting it.
        std::function<void(std::shared_ptr<RecordingViewer>&)> arrange;
        Log expected;
    } cases[] = {
        { "registered twice hears twice", [&](auto& v) { store.registerMsgDelegate(v); },
            { "V: onMsgsChanged", "V: onMsgsChanged" } },
        { "unregistering removes every entry", [&](auto& v) {
             store.registerMsgDelegate(v);
             store.unregisterMsgDelegate(v);
         }, {} },
        { "a released viewer is skipped", [&](auto& v) { v.reset(); }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto v = viewer("V");
        c.arrange(v);
        store.notifyMsgsChanged();
        drainMain();
        EXPECT_EQ(log, c.expected);
        // The store is shared by the cases, so a viewer left registered could be heard in the next
        // one. In the last case the pointer is already null.
        if (v)
            store.unregisterMsgDelegate(v);
    }
}

TEST_F(ChatViewersTest, ViewerUnregisteringDuringDeliveryNeitherHearsMoreNorHidesOthers)
{
    auto a = viewer("A");
    auto b = viewer("B");
    auto c = viewer("C");
    // A drops itself and B while the notice is being delivered. B has not had its turn and must be
    // passed over, while C must still be reached although the list shrank in front of it.
    a->onAny = [&] { store.unregisterMsgDelegate(a); store.unregisterMsgDelegate(b); };
    store.notifyMsgsChanged();
    drainMain();
    EXPECT_EQ(log, (Log { "A: onMsgsChanged", "C: onMsgsChanged" }));
}

TEST_F(ChatViewersTest, ClosingForgetsViewersEvenForChangesAlreadyScheduled)
{
    auto a = viewer("A");
    store.notifyChatsChanged();
    store.notifyPullStatus(3);
    store.closeDB();
    drainMain();
    EXPECT_TRUE(log.empty());
    // The status 3 was still waiting on main when the store closed, so it is not recorded and the
    // result stays at 1.
    EXPECT_EQ(store._pullNotifyResult(), 1u);

    // After the next login the screen registers again and hears again.
    open();
    store.notifyMsgsChanged();
    drainMain();
    // The viewer object is still alive here, yet reopening the store does not bring its
    // registration back.
    EXPECT_TRUE(log.empty());
    store.registerMsgDelegate(a);
    store.notifyMsgsChanged();
    drainMain();
    EXPECT_EQ(log, Log { "A: onMsgsChanged" });
}

TEST_F(ChatViewersTest, PullStatusIsRecordedBeforeTheViewersHearIt)
{
    auto a = viewer("A");
    // Neither the old status nor the new one, so a callback that did not run would show.
    unsigned seen = 99;
    a->onAny = [&] { seen = static_cast<unsigned>(store._pullNotifyResult()); };
    EXPECT_EQ(store._pullNotifyResult(), 1u);
    store.notifyPullStatus(2);
    EXPECT_EQ(store._pullNotifyResult(), 1u);
    drainMain();
    EXPECT_EQ(store._pullNotifyResult(), 2u);
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(log, Log { "A: onPullStatusChange 2" });
}

TEST_F(ChatViewersTest, NotifyCenterChangesReachViewersThenTheIconBadge)
{
    auto a = viewer("A");
    store.notifyNotifyCenterChanged();
    // Three null items are enough, because the viewer reads just the size of the list.
    store.notifyNotifyCenterChanged(std::vector<std::shared_ptr<NotifyCenterItem>>(3));
    drainMain();
    EXPECT_EQ(log, (Log { "A: onNotifyCenterChanged", "A: onNotifyCenterChangedWithItems none", "icon badge",
                       "A: onNotifyCenterChanged", "A: onNotifyCenterChangedWithItems 3", "icon badge" }));
}

TEST_F(ChatViewersTest, ChatChangeGoesToVisibleConversationsWithTheirLastMessageState)
{
    auto a = viewer("A");
    auto list = std::make_shared<ListViewer>(log);
    store.registerMsgDelegate(list);

    auto shown = std::make_shared<Thread>();
    shown->setTargetId("5001");
    shown->setStatus("0");
    // Saved as sending, while the message inserted below for the same conversation has failed. The
    // 3 expected in the log must therefore come from the message and not from this field.
    shown->setLastMsgStatus(Status::kSyncSending);
    auto hidden = std::make_shared<Thread>();
    hidden->setTargetId("5002");
    hidden->setStatus("1");
    store.saveThreadMsgList({ shown, hidden });
    auto failed = std::make_shared<Status>();
    failed->setStatusId("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    failed->setTargetId("5001");
    failed->setCreated_at("1450000000000");
    failed->setSyncStatus(Status::kSyncFailed);
    ASSERT_EQ(store.insertStatusMsgs({ failed }), 1);

    // A visible conversation is reported by itself, so the list viewer stays silent. The hidden
    // 5002 is reported to both viewers as a change of the whole list, and an id without a
    // conversation causes nothing, not even a badge refresh.
    struct Case {
        const char* chatId;
        Log expected;
    } cases[] = {
        // The conversation carries the state of its newest stored message.
        { "5001", { "A: onChatChanged 5001 3", "badges" } },
        { "5002", { "A: onChatsChanged", "list: onChatsChanged", "badges" } },
        { "unlisted", {} },
    };
    for (const auto& c : cases) {
        log.clear();
        store.notifyChatChanged(c.chatId);
        drainMain();
        EXPECT_EQ(log, c.expected) << c.chatId;
    }
}

TEST_F(ChatViewersTest, RemovingAListedConversationTellsOfChangedMessages)
{
    auto a = viewer("A");
    auto thread = std::make_shared<Thread>();
    thread->setTargetId("5001");
    store.saveThreadMsgList({ thread });
    store.deleteMsgList("unlisted");
    store.deleteMsgList("5001");
    drainMain();
    // Two deletions but one entry: removing an id that is not listed tells nobody.
    EXPECT_EQ(log, Log { "A: onMsgsChanged" });
    EXPECT_FALSE(store.isMsgListItemExist("5001"));
}

} // namespace
