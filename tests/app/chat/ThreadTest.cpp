/*
 * Pins down the behaviour of Thread, the record of one entry in the conversation list. The tests
 * build threads from server JSON, directory groups and address book users, then check the fields,
 * which are mostly kept as text whatever their JSON type was. Others cover list order, validity,
 * the predicates driven by target type and status, copying and the displayed time. The last test
 * shares one Thread between several std::threads, so its accessors have to tolerate simultaneous
 * readers and writers.
 */
#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <atomic>
#include <thread>

namespace {

class ThreadTest : public apptest::AppTest {
protected:
    // The id "me" turns up again among the userIds of the directory group below, where isOwned()
    // is expected to hold.
    void SetUp() override { QZUser::currentUser().setUserId("me"); }

    // Sets just what the sorting test needs: pinned and update decide the order, and the id names
    // the entry in the result. Other fields keep their defaults.
    static ThreadPtr conversation(const std::string& id, const std::string& pinned, const std::string& update)
    {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(id);
        thread->setPinned(pinned);
        thread->setUpdate(update);
        return thread;
    }

    // Reduces a list to its target ids so that an expected order can be written as plain strings.
    // An empty pointer becomes "null" instead of being dereferenced, which lets the sorting cases
    // state where such entries end up.
    static std::vector<std::string> ids(const std::vector<ThreadPtr>& threads)
    {
        std::vector<std::string> result;
        for (const auto& thread : threads)
            result.push_back(thread ? thread->targetId() : "null");
        return result;
    }
};

TEST_F(ThreadTest, ReadsServerConversationMembersAsTexts)
{
    // The sample mixes numbers, strings and a null on purpose. Numbers must come out as decimal
    // text, so 17 becomes "17", and the null notify becomes an empty string.
    const Json dict = Json::parse(R"({
        "createdAt": 1772442000000, "unread": 3, "avatar": "https://a/x.png", "targetId": "G1",
        "targetType": "1", "fullname": "项目组", "pinned": "1", "status": "0", "notify": null,
        "version": 17, "lastMsg": "ignored"
    })");
    auto thread = Thread::threadWithJsonDictionary(dict);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->update(), "1772442000000");
    EXPECT_EQ(thread->unread(), "3");
    EXPECT_EQ(thread->logo(), "https://a/x.png");
    EXPECT_EQ(thread->targetId(), "G1");
    EXPECT_EQ(thread->targetType(), "1");
    EXPECT_EQ(thread->title(), "项目组");
    EXPECT_EQ(thread->pinned(), "1");
    EXPECT_EQ(thread->status(), "0");
    EXPECT_EQ(thread->notify(), "");
    EXPECT_EQ(thread->version(), "17");
    // The input does carry a lastMsg, but it is not taken from the server's dictionary. This and
    // the following fields must show their defaults after parsing.
    EXPECT_EQ(thread->lastMsg(), "");
    EXPECT_EQ(thread->msgDraft(), "");
    EXPECT_TRUE(thread->members().empty());
    EXPECT_FALSE(thread->bHasAtMe());
    EXPECT_EQ(thread->lastMsgStatus(), 2u);
    // A JSON value that is not an object gives a null pointer, not an empty thread, so callers
    // have to check the result.
    EXPECT_EQ(Thread::threadWithJsonDictionary("G1"), nullptr);
    EXPECT_EQ(Thread().lastMsgStatus(), 2u);
}

TEST_F(ThreadTest, FromRawItemsLeavesOutConversationsWithoutTarget)
{
    const Json items = Json::parse(R"([
        {"targetId":"a"}, {"fullname":"无id"}, {"targetId":""}, {"targetId":null}, [], {"targetId":5}
    ])");
    // Two of the six items survive. The missing, empty and null ids are dropped, as is the array
    // that stands where an object belongs, while the numeric id 5 is kept as "5". Input order is
    // preserved.
    EXPECT_EQ(ids(Thread::fromRawItems(items)), (std::vector<std::string> { "a", "5" }));
    EXPECT_TRUE(Thread::fromRawItems("x").empty());
}

TEST_F(ThreadTest, DirectoryGroupBecomesAGroupConversation)
{
    const Json item = Json::parse(R"({
        "id": "G7", "fullname": "销售部群", "avatar": "https://a/g.png", "updatedAt": "1700000000000",
        "status": "0", "userIds": ["u1", 2, null, {"x":1}, "me"]
    })");
    // A directory group uses other keys than a conversation: id instead of targetId, and updatedAt
    // instead of createdAt. The type "1" and the unread count "0" are absent from the input, so
    // the conversion has to supply them.
    auto thread = Thread::threadWithContactDictionary(item);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->targetId(), "G7");
    EXPECT_EQ(thread->title(), "销售部群");
    EXPECT_EQ(thread->logo(), "https://a/g.png");
    EXPECT_EQ(thread->update(), "1700000000000");
    EXPECT_EQ(thread->status(), "0");
    EXPECT_EQ(thread->targetType(), "1");
    EXPECT_EQ(thread->unread(), "0");
    // Members are turned into text one by one: the number 2 becomes "2", while the null and the
    // object are skipped without rejecting the rest of the list.
    EXPECT_EQ(thread->members(), (std::vector<std::string> { "u1", "2", "me" }));
    EXPECT_TRUE(thread->isOwned());

    // An object without any keys still yields a thread, so a non-null result does not mean that
    // the group has an id.
    auto bare = Thread::threadWithContactDictionary(Json::object());
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->members().empty());
    EXPECT_FALSE(bare->isOwned());
}

TEST_F(ThreadTest, SortsPinnedFirstThenNewest)
{
    // Pinned entries come first, then larger update values, and equal entries must keep their
    // input order, so the sort has to be stable. Comparing times as text would put "99" before
    // "1000"; as integers 1000 wins, and the empty time sorts last. In the null case the pinned b
    // leads although its time 0 is older than a's 1.
    struct Case {
        const char* name;
        std::vector<ThreadPtr> threads;
        std::vector<std::string> order;
    } cases[] = {
        { "pinned before newer", { conversation("a", "0", "300"), conversation("b", "1", "100"),
                                   conversation("c", "0", "200") },
          { "b", "a", "c" } },
        { "ties keep their order", { conversation("x", "0", "100"), conversation("y", "0", "100"),
                                     conversation("z", "1", "100"), conversation("w", "1", "100") },
          { "z", "w", "x", "y" } },
        { "times compare as integers", { conversation("s", "0", "99"), conversation("l", "0", "1000"),
                                         conversation("e", "0", "") },
          { "l", "s", "e" } },
        { "any pinned value but 1 is unpinned", { conversation("p", "", "5"), conversation("q", "0", "9"),
                                                  conversation("r", "2", "7") },
          { "q", "r", "p" } },
        { "null entries go last", { nullptr, conversation("a", "0", "1"), nullptr, conversation("b", "1", "0") },
          { "b", "a", "null", "null" } },
    };
    // The reference is not const because sortThreadByUpdate reorders the vector in place.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Thread::sortThreadByUpdate(c.threads);
        EXPECT_EQ(ids(c.threads), c.order);
    }
}

TEST_F(ThreadTest, OneToOneConversationWithACompanyUser)
{
    QPAddressBookUser user(Json { { "id", "u9" }, { "fullname", "李四" }, { "avatar", "https://a/u9.png" } });
    auto thread = Thread::buildFromUser(user);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->targetId(), "u9");
    EXPECT_EQ(thread->title(), "李四");
    // Compared with thumbnail() rather than the avatar literal, so the test holds whatever address
    // the user object derives for its picture.
    EXPECT_EQ(thread->logo(), user.thumbnail());
    EXPECT_EQ(thread->targetType(), "2");
    EXPECT_EQ(thread->notify(), "1");
    EXPECT_EQ(thread->pinned(), "0");
    EXPECT_TRUE(Thread::qrb_isValid(thread));
    // A user without data must not lead to a usable conversation. The check would hold for a null
    // result as well as for a thread without an id, since qrb_isValid rejects both.
    EXPECT_FALSE(Thread::qrb_isValid(Thread::buildFromUser(QPAddressBookUser())));
}

TEST_F(ThreadTest, ValidityNeedsTargetIdAndType)
{
    // One complete thread, then the same thread with either part left empty, which shows that
    // neither an id nor a type is enough alone.
    struct Case {
        const char* id;
        const char* type;
        bool valid;
    } cases[] = { { "a", "2", true }, { "a", "", false }, { "", "2", false } };
    for (const auto& c : cases) {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(c.id);
        thread->setTargetType(c.type);
        EXPECT_EQ(Thread::qrb_isValid(thread), c.valid) << c.id << "/" << c.type;
    }
    EXPECT_FALSE(Thread::qrb_isValid(nullptr));
}

TEST_F(ThreadTest, KindAndDefaultIconByTargetType)
{
    // Type "11" counts as a group and a department at once, so the two predicates are not
    // exclusive. Types "3" to "6" have icons of their own but match none of the four predicates.
    // Empty and unknown types fall back to the icon of type "2" without counting as users, so the
    // icon cannot be used to tell the kind.
    struct Case {
        const char* type;
        std::string icon;
        bool group, department, secretary, user;
    } cases[] = {
        { "1", "groupIcon", true, false, false, false },
        { "11", "groupIcon", true, true, false, false },
        { "2", "man100", false, false, false, true },
        { "3", "im_icon_report", false, false, false, false },
        { "4", "im_icon_approval", false, false, false, false },
        { "5", "im_icon_announcement", false, false, false, false },
        { "6", "im_icon_task", false, false, false, false },
        { "7", "plus_icon_assistant", false, false, true, false },
        { "", "man100", false, false, false, false },
        { "99", "man100", false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Thread thread;
        thread.setTargetType(c.type);
        EXPECT_EQ(thread.getDefaultIcon(), c.icon);
        EXPECT_EQ(thread.isGroup(), c.group);
        EXPECT_EQ(thread.isDepartment(), c.department);
        EXPECT_EQ(thread.isSecretary(), c.secretary);
        EXPECT_EQ(thread.isUserType(), c.user);
        EXPECT_TRUE(thread.isTargetType(c.type));
    }
}

TEST_F(ThreadTest, StatusPredicates)
{
    // An empty status matches none of the predicates: it is not treated as normal, so code must
    // not assume that exactly one of the three holds.
    struct Case {
        const char* status;
        bool normal, hidden, deleted;
    } cases[] = { { "0", true, false, false }, { "1", false, true, false }, { "3", false, false, true },
                  { "", false, false, false } };
    for (const auto& c : cases) {
        Thread thread;
        thread.setStatus(c.status);
        EXPECT_EQ(thread.isNormalStatus(), c.normal) << c.status;
        EXPECT_EQ(thread.isHiddenStatus(), c.hidden) << c.status;
        EXPECT_EQ(thread.isDeletedStatus(), c.deleted) << c.status;
    }
}

TEST_F(ThreadTest, CopyLeavesOutVersionAndMembers)
{
    // The version is set to "9" here and members are added below, so their absence from the copy
    // shows that they were left out and not merely empty from the start.
    auto thread = Thread::threadWithJsonDictionary(Json::parse(R"({
        "createdAt": "5", "unread": "2", "avatar": "l", "targetId": "G", "targetType": "1", "fullname": "t",
        "pinned": "1", "status": "1", "notify": "0", "version": "9"
    })"));
    thread->setLastMsg("张三: 你好");
    thread->setMsgDraft("草稿");
    thread->setLastMsgStatus(3);
    thread->setBHasAtMe(true);
    thread->setMembers({ "a", "b" });

    auto copy = thread->copy();
    ASSERT_NE(copy, thread);
    // Equality holds although version and members differ between the two objects, so operator==
    // does not take those fields into account.
    EXPECT_TRUE(*copy == *thread);
    EXPECT_EQ(copy->update(), "5");
    EXPECT_EQ(copy->unread(), "2");
    EXPECT_EQ(copy->logo(), "l");
    EXPECT_EQ(copy->targetType(), "1");
    EXPECT_EQ(copy->title(), "t");
    EXPECT_EQ(copy->pinned(), "1");
    EXPECT_EQ(copy->status(), "1");
    EXPECT_EQ(copy->notify(), "0");
    EXPECT_EQ(copy->lastMsg(), "张三: 你好");
    EXPECT_EQ(copy->msgDraft(), "草稿");
    EXPECT_EQ(copy->lastMsgStatus(), 3u);
    EXPECT_TRUE(copy->bHasAtMe());
    EXPECT_EQ(copy->version(), "");
    EXPECT_TRUE(copy->members().empty());
}

TEST_F(ThreadTest, UpdateTimeAsTheConversationListShowsIt)
{
    // The clock has to stay in scope until the text is formatted. The update lies 26 hours before
    // its time, on the previous UTC date, hence the expected word for yesterday.
    testsupport::VirtualClock clock;  // 2026-03-02 09:00 UTC
    Thread thread;
    thread.setUpdate("1772348400000");  // 2026-03-01 07:00 UTC
    EXPECT_EQ(thread.updateFormattedString(), "昨天");
}

TEST_F(ThreadTest, FieldsStayWholeUnderConcurrentUse)
{
    auto thread = std::make_shared<Thread>();
    // The two titles differ in length and content, so a mixture of both would match neither. At
    // 200 characters the long one also outgrows the in-object storage of common std::string
    // implementations, so writers keep switching between the two kinds of storage.
    const std::string longTitle(200, 'x');
    std::atomic<bool> torn { false };
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 2000; ++i) {
                thread->setTitle(i % 2 ? longTitle : "短");
                thread->setUnread(std::to_string(i));
                thread->setMembers(std::vector<std::string>(static_cast<std::size_t>(i % 5), "m"));
                thread->setLastMsgStatus(static_cast<std::uint64_t>(w));
                // Read once into a local, so both comparisons below look at the same value. Two
                // separate reads could see different titles and report a tear that never happened.
                const std::string title = thread->title();
                if (title != longTitle && title != "短")
                    torn = true;
                for (const auto& member : thread->members())
                    if (member != "m")
                        torn = true;
                // Copying and sorting run while other workers write to the same thread. Their
                // results are not checked, because no fixed outcome exists; they only have to get
                // through.
                auto copy = thread->copy();
                std::vector<ThreadPtr> list { copy, thread };
                Thread::sortThreadByUpdate(list);
            }
        });
    }
    // Joining comes before the flag is read and before the locals captured by reference go away.
    // Destroying a std::thread that is still joinable would end the process.
    for (auto& worker : workers)
        worker.join();
    EXPECT_FALSE(torn);
}

} // namespace
