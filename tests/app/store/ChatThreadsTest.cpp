#include "SDK/NetClient/QZUser.h"
#include "app/store/ChatTestPeople.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <set>
#include <thread>

namespace {

using Database = LocalCache::Database;

constexpr const char* kMyName = "李四";
constexpr const char* kColleagueName = "张三";

struct Conv {
    Conv(std::string id, std::string type = "1", std::string title = "", std::string unread = "0",
        std::string status = "0", std::string pinned = "0", std::string update = "")
        : id(std::move(id)), type(std::move(type)), title(std::move(title)), unread(std::move(unread)),
          status(std::move(status)), pinned(std::move(pinned)), update(std::move(update))
    {
    }
    std::string id, type, title, unread, status, pinned, update;
};

ThreadPtr makeThread(const Conv& c)
{
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(c.id);
    thread->setTargetType(c.type);
    thread->setTitle(c.title);
    thread->setUnread(c.unread);
    thread->setStatus(c.status);
    thread->setPinned(c.pinned);
    thread->setUpdate(c.update);
    return thread;
}

StatusPtr message(const std::string& id, const std::string& chatId, std::int64_t createdAt, const std::string& from,
    const std::string& text, int syncStatus = Status::kSyncSent)
{
    auto msg = std::make_shared<Status>();
    msg->setStatusId(id);
    msg->setTargetId(chatId);
    msg->setTargetType("1");
    msg->setSourceId(from);
    msg->setContentType("0");
    msg->setContent(Json { { "text", text } }.dump());
    msg->setCreated_at(std::to_string(createdAt));
    msg->setSyncStatus(syncStatus);
    return msg;
}

std::vector<std::string> idsOf(const std::vector<ThreadPtr>& threads)
{
    std::vector<std::string> ids;
    for (const auto& thread : threads)
        ids.push_back(thread->targetId());
    return ids;
}

class ChatThreadsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string(kMe));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        QZUser::currentUser().setFullname(std::string(kMyName));
        ContactLookup::install({
            [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
                if (id != kColleague)
                    return nullptr;
                return std::make_shared<QPAddressBookUser>(Json { { "id", kColleague }, { "fullname", kColleagueName } });
            },
            [](const std::string& id) -> ThreadPtr {
                if (id != "5001")
                    return nullptr;
                return Thread::threadWithContactDictionary(
                    Json { { "id", "5001" }, { "fullname", "项目组" }, { "userIds", { kMe, kColleague } } });
            },
            [](const std::string& id) -> std::shared_ptr<QZDepartment> {
                if (id != "6001")
                    return nullptr;
                return std::make_shared<QZDepartment>(
                    Json { { "id", "6001" }, { "fullname", "研发部" }, { "userIds", { kMe, "2002", "2003" } } });
            },
        });
        open();
    }
    void TearDown() override
    {
        store.closeDB();
        ContactLookup::uninstall();
    }

    void open()
    {
        ASSERT_TRUE(store.openIMDB());
    }

    LocalCache& store = LocalCache::instance();
};

TEST_F(ChatThreadsTest, MergeTakesOnlyNonEmptyFieldsAndNewerTimes)
{
    struct Case {
        const char* name;
        std::optional<Conv> listed;
        Conv given;
        bool listedAfter;
        std::string title, unread, update;
    } cases[] = {
        { "empty title and older time keep the listed ones, unread is taken",
            Conv { "a", "1", "Old", "1", "0", "0", "2000" }, Conv { "a", "", "", "4", "", "", "1000" }, true, "Old", "4",
            "2000" },
        { "newer time and title are taken", Conv { "a", "1", "Old", "1", "0", "0", "2000" },
            Conv { "a", "1", "New", "", "", "", "3000" }, true, "New", "1", "3000" },
        { "status 3 removes the listed one", Conv { "a", "1", "Old" }, Conv { "a", "1", "", "", "3" }, false, "", "", "" },
        { "an unlisted one is listed as it is", std::nullopt, Conv { "a", "2", "Fresh", "2", "0", "0", "5" }, true, "Fresh",
            "2", "5" },
        { "an unlisted deleted one stays out", std::nullopt, Conv { "a", "2", "Gone", "0", "3" }, false, "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.deleteAllChatList();
        ThreadPtr listed;
        if (c.listed) {
            listed = makeThread(*c.listed);
            listed->setMsgDraft("draft");
            listed->setLastMsgStatus(Status::kSyncFailed);
            store.saveThreadMsgList({ listed });
        }
        auto given = makeThread(c.given);
        given->setMsgDraft("other draft");
        store.saveThreadMsgList({ given });

        auto now = store._getThreadSafelyWithChatId("a");
        ASSERT_EQ(now != nullptr, c.listedAfter);
        EXPECT_EQ(idsOf(store.queryMsgLists()).size(), c.listedAfter ? 1u : 0u);
        if (!now)
            continue;
        // The screens' object stays the listed one; what only the device knows
        // is not merged.
        EXPECT_EQ(now, listed ? listed : given);
        EXPECT_EQ(now->title(), c.title);
        EXPECT_EQ(now->unread(), c.unread);
        EXPECT_EQ(now->update(), c.update);
        if (listed) {
            EXPECT_EQ(now->msgDraft(), "draft");
            EXPECT_EQ(now->lastMsgStatus(), std::uint64_t(Status::kSyncFailed));
        }
    }
}

TEST_F(ChatThreadsTest, ListIsPinnedFirstThenNewestAndLeavesOutHidden)
{
    store.saveThreadMsgList({
        makeThread({ "old-pinned", "1", "", "0", "0", "1", "1000" }),
        makeThread({ "newest", "2", "", "0", "0", "0", "9000" }),
        makeThread({ "hidden", "2", "", "7", "1", "1", "9999" }),
        makeThread({ "middle", "2", "", "0", "0", "0", "5000" }),
        makeThread({ "", "2", "no id" }),
    });
    EXPECT_EQ(idsOf(store.queryMsgLists()), (std::vector<std::string> { "old-pinned", "newest", "middle" }));
    EXPECT_TRUE(store.isMsgListItemExist("hidden"));
    EXPECT_FALSE(store.isMsgListItemExist(""));

    store.makeChatVisible("hidden");
    EXPECT_EQ(idsOf(store.queryMsgLists()).front(), "hidden");
    EXPECT_EQ(idsOf(store._getThreadsWithChatIds({ "middle", "nobody", "newest" })),
        (std::vector<std::string> { "middle", "newest" }));
}

TEST_F(ChatThreadsTest, ListReadBackAtOpenHoldsEveryShownConversationInItsOrder)
{
    // Pinned or not, hidden or not, times equal, missing or unreadable: the
    // list read back from the file shows each conversation not hidden once,
    // in the order the conversations' own sort gives.
    const std::vector<std::string> updates { "1450000000000", "1450000000000", "1460000000000", "", "abc", "7" };
    std::vector<ThreadPtr> threads;
    std::set<std::string> shown;
    for (int i = 0; i < 300; ++i) {
        const std::string id = "c" + std::to_string(i);
        const bool hidden = i % 7 == 3;
        threads.push_back(makeThread({ id, i % 2 ? "1" : "2", "", std::to_string(i % 4), hidden ? "1" : "0",
            i % 5 == 0 ? "1" : "0", updates[i % updates.size()] }));
        if (!hidden)
            shown.insert(id);
    }
    store.saveThreadMsgList(threads);
    store.closeDB();
    open();

    const auto listed = store.queryMsgLists();
    const auto ids = idsOf(listed);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), shown);
    EXPECT_EQ(ids.size(), shown.size());
    auto sorted = listed;
    Thread::sortThreadByUpdate(sorted);
    EXPECT_EQ(idsOf(sorted), ids);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front()->pinned(), "1");
    EXPECT_EQ(listed.back()->pinned(), "0");
}

TEST_F(ChatThreadsTest, UnreadCountsOfShownConversations)
{
    store.saveThreadMsgList({ makeThread({ "a", "1", "", "3", "0" }), makeThread({ "b", "1", "", "5", "1" }),
        makeThread({ "c", "2", "", "2", "0" }) });
    EXPECT_EQ(store.calcMsgUnreadCount(), 5);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::string chatId;
        std::string expectedUnread;
    } cases[] = {
        { "increase", [&] { store.increaseMsgListUnread("c"); }, "c", "3" },
        { "nine becomes ten",
            [&] {
                store.saveThreadMsgList({ makeThread({ "c", "", "", "9" }) });
                store.increaseMsgListUnread("c");
            },
            "c", "10" },
        { "clear", [&] { EXPECT_TRUE(store.clearMsgListUnread("a")); }, "a", "0" },
        { "clear again says nothing changed", [&] { EXPECT_FALSE(store.clearMsgListUnread("a")); }, "a", "0" },
        { "unlisted", [&] {
             EXPECT_FALSE(store.clearMsgListUnread("nobody"));
             store.increaseMsgListUnread("nobody");
         }, "a", "0" },
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(store._getThreadSafelyWithChatId(c.chatId)->unread(), c.expectedUnread) << c.name;
    }
    EXPECT_FALSE(store.isMsgListItemExist("nobody"));
    EXPECT_EQ(store.calcMsgUnreadCount(), 10);
}

TEST_F(ChatThreadsTest, SummaryNamesTheSenderInGroupsOnly)
{
    struct Case {
        const char* name;
        std::string type;
        std::string from;
        int syncStatus;
        std::string expected;
    } cases[] = {
        { "group message of a colleague", "1", kColleague, Status::kSyncSent, std::string(kColleagueName) + ": hello" },
        { "department message of a colleague", "11", kColleague, Status::kSyncSent,
            std::string(kColleagueName) + ": hello" },
        { "my own group message", "1", kMe, Status::kSyncFailed, "hello" },
        { "sender unknown to the directory", "1", "2999", Status::kSyncSent, "hello" },
        { "one-to-one message", "2", kColleague, Status::kSyncSent, "hello" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chatId = "chat" + std::to_string(++n);
        auto thread = makeThread({ chatId, c.type, "", "0", "0", "0", "1" });
        store.saveThreadMsgList({ thread });
        ASSERT_EQ(store.insertStatusMsgs({ message("old" + chatId, chatId, kBase, kColleague, "earlier"),
                      message("m" + chatId, chatId, kBase + 5000, c.from, "hello", c.syncStatus) }),
            2);
        store.updateChatLastMsgById(chatId);
        EXPECT_EQ(thread->lastMsg(), c.expected);
        EXPECT_EQ(thread->update(), "1450000005000.000000");
        EXPECT_EQ(thread->lastMsgStatus(), std::uint64_t(c.syncStatus));
    }

    // Without messages the summary and time stay and the state reads sent.
    auto quiet = makeThread({ "quiet", "1", "", "0", "0", "0", "77" });
    quiet->setLastMsg("kept");
    quiet->setLastMsgStatus(Status::kSyncFailed);
    store.saveThreadMsgList({ quiet });
    EXPECT_EQ(store.queryMsgListItemByChatId("quiet", true), quiet);
    EXPECT_EQ(quiet->lastMsg(), "kept");
    EXPECT_EQ(quiet->update(), "77");
    EXPECT_EQ(quiet->lastMsgStatus(), std::uint64_t(Status::kSyncSent));
}

TEST_F(ChatThreadsTest, MentionNeedsTheNameFollowedByASpaceAmongTheUnreadMessages)
{
    const std::string mention = std::string("@") + kMyName + " ";
    struct Case {
        const char* name;
        std::string type;
        std::string unread;
        std::vector<std::string> texts;  // oldest first
        bool expected;
    } cases[] = {
        { "second newest mentions me", "1", "3", { "a", "hi " + mention + "look", "b" }, true },
        { "name ends the text", "1", "3", { "a", "hi @" + std::string(kMyName), "b" }, false },
        { "mention older than the unread ones", "1", "2", { mention, "a", "b" }, false },
        { "nothing unread", "1", "0", { mention }, false },
        { "one-to-one conversation", "2", "3", { mention }, false },
        { "department", "11", "1", { mention }, true },
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto chatId = "mention" + std::to_string(++n);
        std::vector<StatusPtr> msgs;
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            msgs.push_back(message(chatId + "-" + std::to_string(i), chatId, kBase + std::int64_t(i) * 1000, kColleague,
                c.texts[i]));
        ASSERT_EQ(store.insertStatusMsgs(msgs), int(msgs.size()));
        auto thread = makeThread({ chatId, c.type, "", c.unread });
        store.saveThreadMsgList({ thread });
        store.updateChatsLastMsg();
        EXPECT_EQ(thread->bHasAtMe(), c.expected) << c.name;
    }
}

// The mention is looked for in what a text message says, however its content
// was written: escaped characters count, other fields and other kinds of
// message do not.
TEST_F(ChatThreadsTest, MentionIsReadFromTheTextHoweverTheContentSpellsIt)
{
    struct Case {
        const char* name;
        std::string contentType;
        std::string content;
        bool expected;
    } cases[] = {
        { "plain", "0", R"({"text":"@李四 看一下"})", true },
        { "escaped characters", "0", R"({"text":"hi @\u674e\u56db look"})", true },
        { "beside an escaped quote", "0", R"({"text":"\"@李四 \" 说"})", true },
        { "only in another field", "0", R"({"at":"@李四 ","text":"hello"})", false },
        { "a picture", "1", R"({"text":"@李四 ","url":"a.png"})", false },
        { "not a dictionary", "0", R"(@李四 )", false },
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto chatId = "spelt" + std::to_string(++n);
        auto msg = message(chatId + "-0", chatId, kBase, kColleague, "");
        msg->setContentType(c.contentType);
        msg->setContent(c.content);
        ASSERT_EQ(store.insertStatusMsgs({ msg }), 1);
        auto thread = makeThread({ chatId, "1", "", "1" });
        store.saveThreadMsgList({ thread });
        store.updateChatLastMsgById(chatId);
        EXPECT_EQ(thread->bHasAtMe(), c.expected) << c.name;
    }
}

TEST_F(ChatThreadsTest, SummariesFollowTheConversationsOfStoredMessages)
{
    auto a = makeThread({ "a" });
    auto b = makeThread({ "b" });
    auto hidden = makeThread({ "h", "1", "", "0", "1" });
    store.saveThreadMsgList({ a, b, hidden });
    ASSERT_EQ(store.insertStatusMsgs({ message("1", "a", kBase, kColleague, "to a"),
                  message("2", "b", kBase, kColleague, "to b"), message("3", "h", kBase, kColleague, "to h") }),
        3);

    store._updateChatsLastMsgsByMsgs({ message("1", "a", kBase, kColleague, "") });
    EXPECT_EQ(a->lastMsg(), std::string(kColleagueName) + ": to a");
    EXPECT_EQ(b->lastMsg(), "");

    store.updateChatsLastMsg();
    EXPECT_EQ(b->lastMsg(), std::string(kColleagueName) + ": to b");
    EXPECT_EQ(hidden->lastMsg(), "");

    std::unordered_map<std::string, StatusPtr> last;
    store.inDatabase(Database::IM, [&](SqlDatabase& db) { last = store.getLastMessages(db); });
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last["h"]->statusId(), "3");
}

TEST_F(ChatThreadsTest, ListIsWrittenAtCloseAndReadBackAtOpen)
{
    auto thread = makeThread({ "5001", "1", "项目组", "4", "0", "1", "1450000000123" });
    thread->setLogo("https://img/logo.png");
    thread->setLastMsg("张三: hi");
    thread->setNotify("0");
    thread->setVersion("17");
    thread->setLastMsgStatus(Status::kSyncFailed);
    store.saveThreadMsgList({ thread, makeThread({ "2001", "2", "张三" }) });
    store.saveMsgDraft("half a sentence", "5001");

    store.closeDB();
    EXPECT_FALSE(store.hasThreadList());
    EXPECT_TRUE(store.queryMsgLists().empty());
    EXPECT_EQ(store.calcMsgUnreadCount(), 0);
    store.saveThreadMsgList({ makeThread({ "late" }) });
    open();

    EXPECT_EQ(store.allThreads().size(), 2u);
    auto back = store._getThreadSafelyWithChatId("5001");
    ASSERT_TRUE(back);
    EXPECT_NE(back, thread);
    EXPECT_EQ(back->targetType(), "1");
    EXPECT_EQ(back->title(), "项目组");
    EXPECT_EQ(back->logo(), "https://img/logo.png");
    EXPECT_EQ(back->lastMsg(), "张三: hi");
    EXPECT_EQ(back->update(), "1450000000123");
    EXPECT_EQ(back->unread(), "4");
    EXPECT_EQ(back->pinned(), "1");
    EXPECT_EQ(back->status(), "0");
    EXPECT_EQ(back->notify(), "0");
    EXPECT_EQ(back->msgDraft(), "half a sentence");
    EXPECT_EQ(back->version(), "17");
    EXPECT_EQ(back->lastMsgStatus(), std::uint64_t(Status::kSyncSent));

    // A removal reaches the table with the next write.
    store.deleteMsgList("2001");
    store.saveAllThreadToDB();
    store.closeDB();
    open();
    EXPECT_EQ(idsOf(store.queryMsgLists()), std::vector<std::string> { "5001" });
}

TEST_F(ChatThreadsTest, LocalKnowledgeIsCopiedIntoFreshConversations)
{
    auto listed = makeThread({ "a", "1", "Title", "2", "0", "0", "5000" });
    listed->setLastMsg("summary");
    listed->setMsgDraft("draft");
    listed->setLastMsgStatus(Status::kSyncSending);
    listed->setBHasAtMe(true);
    store.saveThreadMsgList({ listed });

    auto fresh = makeThread({ "a", "1", "Server title", "3", "0", "0", "1000" });
    auto unlisted = makeThread({ "b", "1", "B", "1", "0", "0", "1000" });
    store.InitChatLastMsgsFromOld({ fresh, unlisted });
    EXPECT_EQ(fresh->lastMsg(), "summary");
    EXPECT_EQ(fresh->update(), "5000");
    EXPECT_EQ(fresh->msgDraft(), "draft");
    EXPECT_EQ(fresh->lastMsgStatus(), std::uint64_t(Status::kSyncSending));
    EXPECT_TRUE(fresh->bHasAtMe());
    EXPECT_EQ(fresh->title(), "Server title");
    EXPECT_EQ(unlisted->update(), "1000");
}

TEST_F(ChatThreadsTest, DetailIsCompletedFromTheDirectory)
{
    store.saveThreadMsgList({ makeThread({ "5001", "1", "旧名" }), makeThread({ "6001", "11", "旧部门" }) });
    struct Case {
        const char* chatId;
        bool found;
        std::string type, title;
        std::vector<std::string> members;
    } cases[] = {
        { "5001", true, "1", "项目组", { kMe, kColleague } },
        { "6001", true, "11", "研发部", { kMe, "2002", "2003" } },
        { kColleague, true, "2", kColleagueName, { kColleague } },
        { "nobody", false, "", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chatId);
        auto thread = store.queryMsgListItemForDetail(c.chatId);
        ASSERT_EQ(thread != nullptr, c.found);
        if (!thread)
            continue;
        EXPECT_EQ(thread->targetType(), c.type);
        EXPECT_EQ(thread->title(), c.title);
        EXPECT_EQ(thread->members(), c.members);
    }
    // A listed conversation is completed in place; a built one is not listed.
    EXPECT_EQ(store._getThreadSafelyWithChatId("5001")->title(), "项目组");
    EXPECT_FALSE(store.isMsgListItemExist(kColleague));
}

TEST_F(ChatThreadsTest, ConcurrentChangesLoseNoCount)
{
    store.saveThreadMsgList({ makeThread({ "a" }), makeThread({ "b" }) });
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                store.increaseMsgListUnread("a");
                store.saveThreadMsgList({ makeThread({ "b", "1", "title " + std::to_string(t), "", "", "",
                    std::to_string(i) }) });
                if (i % 50 == 0)
                    store.saveAllThreadToDB();
            }
        });
    }
    for (int i = 0; i < kRounds; ++i) {
        for (const auto& thread : store.queryMsgLists())
            (void)thread->title();
        (void)store.calcMsgUnreadCount();
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(store._getThreadSafelyWithChatId("a")->unread(), std::to_string(kThreads * kRounds));
    EXPECT_EQ(store._getThreadSafelyWithChatId("b")->update(), std::to_string(kRounds - 1));

    // The last write holds the final list.
    store.saveAllThreadToDB();
    store.closeDB();
    open();
    EXPECT_EQ(store._getThreadSafelyWithChatId("a")->unread(), std::to_string(kThreads * kRounds));
}

TEST_F(ChatThreadsTest, UnreadRaisedByPushesWhileAScreenTakesItAddsUp)
{
    store.saveThreadMsgList({ makeThread({ "a" }) });
    auto listed = store._getThreadSafelyWithChatId("a");
    ASSERT_NE(listed, nullptr);
    constexpr int kThreads = 3;
    constexpr int kRounds = 300;
    std::vector<std::thread> pushes;
    for (int t = 0; t < kThreads; ++t)
        pushes.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
                store.increaseMsgListUnread("a");
        });
    // The screen reads the count and marks the conversation read in one step
    // of the conversation's lock; a raise in between would otherwise be lost.
    auto take = [&] {
        return std::stoi(listed->withFields([](Thread::Fields& f) {
            auto unread = f.unread.empty() ? std::string("0") : f.unread;
            f.unread = "0";
            return unread;
        }));
    };
    int taken = 0;
    for (int i = 0; i < kRounds; ++i)
        taken += take();
    for (auto& push : pushes)
        push.join();
    taken += take();
    EXPECT_EQ(taken, kThreads * kRounds);
}

} // namespace
