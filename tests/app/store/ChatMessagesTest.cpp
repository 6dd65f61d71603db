/*
 * Checks how the chat store inserts, recognises, pages, updates and removes messages in the IM
 * database, without a push queue in between. Tests describe a message briefly as a Msg,
 * makeMessage turns it into the Status object the store takes, and the result is read back through
 * the store's queries or counted by rows() in plain SQL. The store is one instance for the whole
 * process, so the fixture opens it before each test and closes it afterwards. Times are
 * milliseconds counted from kBase, and the expected strings rely on its being 1450000000000.
 */
#include "SDK/NetClient/QZUser.h"
#include "app/store/ChatTestPeople.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/Status.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace {

using Database = LocalCache::Database;

// The only target that makeMessage marks with target type "1"; any other, "5002" included, gets
// type "2".
constexpr const char* kGroup = "5001";
constexpr const char* kUuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// The constructor is not explicit and has defaults, so a table row can be as short as { "900" }: a
// sent message from the colleague to the group at kBase, without a uuid.
struct Msg {
    Msg(std::string id, std::string target = kGroup, std::int64_t createdAt = kBase, std::string source = kColleague,
        std::string uuid = "", int syncStatus = Status::kSyncSent)
        : id(std::move(id)), target(std::move(target)), createdAt(createdAt), source(std::move(source)),
          uuid(std::move(uuid)), syncStatus(syncStatus)
    {
    }
    std::string id;
    std::string target;
    std::int64_t createdAt;
    std::string source;
    std::string uuid;
    int syncStatus;
};

StatusPtr makeMessage(const Msg& m)
{
    auto msg = std::make_shared<Status>();
    msg->setStatusId(m.id);
    msg->setTargetId(m.target);
    msg->setTargetType(m.target == kGroup ? "1" : "2");
    msg->setSourceId(m.source);
    msg->setSourceType("2");
    msg->setContentType("0");
    // The id is pasted into the JSON text unescaped, so it must not contain quotes or backslashes.
    // Id 42 gives {"text":"message 42"}.
    msg->setContent(R"({"text":"message )" + m.id + R"("})");
    msg->setCreated_at(std::to_string(m.createdAt));
    msg->setUuid(m.uuid);
    msg->setSyncStatus(m.syncStatus);
    return msg;
}

std::vector<std::string> idsOf(const std::vector<StatusPtr>& msgs)
{
    std::vector<std::string> ids;
    for (const auto& msg : msgs)
        ids.push_back(msg->statusId());
    return ids;
}

class ChatMessagesTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string(kMe));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        ASSERT_TRUE(store.openIMDB());
    }
    void TearDown() override { store.closeDB(); }

    // Returns the store's own count of messages it took in, which is not the number of new rows:
    // an incoming message that only updates a stored one counts as 1 too.
    int insert(const Msg& m) { return store.insertStatusMsgs({ makeMessage(m) }); }

    // The condition becomes part of the SQL text, while values belong in args. The default "1" is
    // true for each row and so counts the whole table; -1 means that the query gave no number or
    // did not run.
    std::int64_t rows(const std::string& where = "1", const SqlArgs& args = {})
    {
        std::int64_t n = -1;
        store.inDatabase(Database::IM, [&](SqlDatabase& db) {
            n = db.queryInt64("select count(*) from message where " + where, args).value_or(-1);
        });
        return n;
    }

    LocalCache& store = LocalCache::instance();
};

TEST_F(ChatMessagesTest, InsertFollowsTheDuplicateRules)
{
    struct Case {
        const char* name;
        std::vector<Msg> stored;
        Msg incoming;
        int expectedCount;
        bool expectedExistOnLocal;
        std::int64_t expectedRows;
    } cases[] = {
        { "new server message", {}, { "900" }, 1, false, 1 },
        { "server id already stored", { { "900" } }, { "900" }, 1, true, 1 },
        { "own message echoed with its uuid", { { kUuid, kGroup, kBase, kMe, "", Status::kSyncSending } },
            { "901", kGroup, kBase + 5000, kMe, kUuid }, 1, true, 1 },
        // The server's clock leads the device's: the echo lies an hour ahead
        // of the own message it answers.
        { "uuid echo far ahead of the newest stored", { { kUuid, kGroup, kBase, kMe, "", Status::kSyncSending } },
            { "901", kGroup, kBase + 3600000, kMe, kUuid }, 1, true, 1 },
        // A client-made id is never looked up.
        { "local message", {}, { kUuid, kGroup, kBase, kMe, "", Status::kSyncSending }, 1, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same conversation, so the rows of the previous case have to go first
        // or the expected row counts would add up.
        store.deleteAllMessageByChatId(kGroup);
        for (const auto& m : c.stored)
            ASSERT_EQ(insert(m), 1);
        auto msg = makeMessage(c.incoming);
        EXPECT_EQ(store.insertStatusMsgs({ msg }), c.expectedCount);
        EXPECT_EQ(msg->bExistOnLocal(), c.expectedExistOnLocal);
        EXPECT_EQ(rows(), c.expectedRows);
        // For the echoes this shows that the one remaining row now answers to the server id, which
        // the total alone would not tell.
        EXPECT_EQ(rows("msgid=?", { c.incoming.id }), 1);
    }
}

TEST_F(ChatMessagesTest, EchoOfOwnMessageTakesServerIdTimeAndSentState)
{
    ASSERT_EQ(insert({ kUuid, kGroup, kBase, kMe, "", Status::kSyncSending }), 1);
    ASSERT_EQ(insert({ "901", kGroup, kBase + 2500, kMe, kUuid }), 1);

    // The old id must stop working: the row was renamed, not copied.
    EXPECT_FALSE(store.isMsgExist(kUuid));
    auto stored = store.queryMsgById("901");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->syncStatus(), Status::kSyncSent);
    // Times are read back with six decimals although they were set as whole milliseconds, so
    // comparing with the text that was put in would fail.
    EXPECT_EQ(stored->created_at(), "1450000002500.000000");
}

TEST_F(ChatMessagesTest, BatchComparesWithTheTimeFromBeforeItAndRaisesItAfter)
{
    ASSERT_EQ(insert({ "1", kGroup, kBase }), 1);
    EXPECT_EQ(store.lastUpdatedAt(), kBase);

    // A message ahead of everything stored that arrives twice in one batch
    // (synchronisation and history overlap) is stored once.
    auto ahead = makeMessage({ "2", kGroup, kBase + 2000 });
    // The first copy is new and the second is found as existing, although both are ahead of the
    // newest time known when the batch began (kBase). The duplicate check has to see rows written
    // earlier in the same batch.
    auto again = makeMessage({ "2", kGroup, kBase + 2000 });
    // Three messages are taken in but only two rows are added, which together with "1" makes
    // three. The last one is older than "2", so the newest time ends at kBase + 2000, the highest
    // in the batch and not the last.
    EXPECT_EQ(store.insertStatusMsgs({ ahead, again, makeMessage({ "3", kGroup, kBase + 1000 }) }), 3);
    EXPECT_FALSE(ahead->bExistOnLocal());
    EXPECT_TRUE(again->bExistOnLocal());
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(store.lastUpdatedAt(), kBase + 2000);

    // The newest stored time is read back at the next open.
    store.closeDB();
    // Closing the database does not reset the remembered time.
    EXPECT_EQ(store.lastUpdatedAt(), kBase + 2000);
    ASSERT_TRUE(store.openIMDB());
    EXPECT_EQ(store.lastUpdatedAt(), kBase + 2000);
}

TEST_F(ChatMessagesTest, RawItemsAreBuiltThenStoredLeavingOutThoseWithoutId)
{
    // Of three items only the first counts: the second has an empty id and the third is not an
    // object. They are passed over one by one and do not make the whole batch fail.
    auto items = Json::parse(R"([
        {"id": "77", "createdAt": "1450000000000", "contentType": "0", "content": "{\"text\":\"hi\"}",
         "sourceId": "2001", "targetId": "5001", "sourceType": "2", "targetType": "1", "uuid": ""},
        {"id": "", "createdAt": "1450000000000", "targetId": "5001"},
        "not a message"])");
    EXPECT_EQ(store.insertRawMessage(items), 1);
    EXPECT_EQ(rows(), 1);
    // Anything but an array, here an object, stores nothing and returns 0.
    EXPECT_EQ(store.insertRawMessage(Json::parse("{}")), 0);
}

TEST_F(ChatMessagesTest, PagesAreNewestFirstWithOffsetAndCount)
{
    std::vector<StatusPtr> batch;
    for (int i = 1; i <= 60; ++i)
        batch.push_back(makeMessage({ std::to_string(i), kGroup, kBase + i * 1000 }));
    // These are newer than all 60 group messages, so a query that forgot to filter by conversation
    // would show them at the top of each group page.
    for (int i = 1; i <= 5; ++i)
        batch.push_back(makeMessage({ "other" + std::to_string(i), "5002", kBase + 100000 + i }));
    ASSERT_EQ(store.insertStatusMsgs(batch), 65);

    auto range = [](int newest, int oldest) {
        std::vector<std::string> ids;
        for (int i = newest; i >= oldest; --i)
            ids.push_back(std::to_string(i));
        return ids;
    };
    // With three arguments queryMessage takes an offset and then a count: skipping the 20 newest
    // of 60 starts at 40, and 25 messages end at 16. The time queries include the boundary itself,
    // so message 57 at kBase + 57000 is part of its page, and they too answer newest first.
    struct Case {
        const char* name;
        std::vector<StatusPtr> page;
        std::vector<std::string> expected;
    } cases[] = {
        { "newest 25", store.queryMessage(kGroup, 25), range(60, 36) },
        { "20 and 25: the 21st to 45th newest", store.queryMessage(kGroup, std::int64_t(20), std::int64_t(25)),
            range(40, 16) },
        { "last page is short", store.queryMessage(kGroup, std::int64_t(50), std::int64_t(25)), range(10, 1) },
        { "past the end", store.queryMessage(kGroup, std::int64_t(60), std::int64_t(25)), {} },
        { "at or after a time", store.queryNewMessage(kGroup, kBase + 57000, 10000), range(60, 57) },
        { "at or before a time, limited", store.queryOldMessage(kGroup, kBase + 30000, 3), range(30, 28) },
        { "other conversation", store.queryMessage("5002", 2), { "other5", "other4" } },
        { "unknown conversation", store.queryMessage("nobody", 25), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(c.page), c.expected) << c.name;
}

TEST_F(ChatMessagesTest, PagesOfMessagesWithEqualTimesNeitherRepeatNorSkip)
{
    std::vector<StatusPtr> batch;
    // With equal times only the tie-break decides the order, and it has to be the same for each
    // page or messages would repeat or vanish between pages. The expected order is the reverse of
    // insertion; sorting the ids as text would put "9" before "30".
    for (int i = 1; i <= 30; ++i)
        batch.push_back(makeMessage({ std::to_string(i), kGroup, kBase }));
    ASSERT_EQ(store.insertStatusMsgs(batch), 30);

    std::vector<std::string> seen;
    // Offsets 0, 7, 14, 21 and 28 give four full pages and a last one of two messages.
    for (std::int64_t from = 0; from < 30; from += 7)
        for (auto& id : idsOf(store.queryMessage(kGroup, from, std::int64_t(7))))
            seen.push_back(id);
    std::vector<std::string> expected;
    for (int i = 30; i >= 1; --i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(seen, expected);
}

TEST_F(ChatMessagesTest, MessageReadBackCarriesTheConversationAndNoUuid)
{
    // A one-to-one message to me reads back with the sender as its target.
    auto sent = makeMessage({ "42", kMe, kBase, kColleague, kUuid });
    sent->setPlayed(1);
    // A half is exact in a double, so the equality check after the round trip through the database
    // is reliable.
    sent->setTmSend(1450000005.5);
    ASSERT_EQ(store.insertStatusMsgs({ sent }), 1);

    auto back = store.queryMsgById("42");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->statusId(), "42");
    // The message went to me, but the conversation is the one with the colleague, so that is the
    // target that comes back.
    EXPECT_EQ(back->targetId(), kColleague);
    EXPECT_EQ(back->getChatId(), kColleague);
    EXPECT_EQ(back->sourceId(), kColleague);
    EXPECT_EQ(back->targetType(), "2");
    EXPECT_EQ(back->contentType(), "0");
    EXPECT_EQ(back->getText(), "message 42");
    EXPECT_EQ(back->created_at(), "1450000000000.000000");
    EXPECT_EQ(back->syncStatus(), Status::kSyncSent);
    EXPECT_EQ(back->played(), 1);
    EXPECT_EQ(back->tmSend(), 1450000005.5);
    EXPECT_EQ(back->getUUID(), "");
    EXPECT_EQ(store.queryMsgById("missing"), nullptr);
}

TEST_F(ChatMessagesTest, UpdatesAndRemovalsReachOnlyTheirRows)
{
    ASSERT_EQ(insert({ kUuid, kGroup, kBase, kMe, "", Status::kSyncSending }), 1);
    ASSERT_EQ(insert({ "7", kGroup, kBase + 1000 }), 1);
    ASSERT_EQ(insert({ "8", "5002", kBase + 2000 }), 1);

    // The row is found by its id and takes over the new type, content and time. The later time
    // also raises lastUpdatedAt to kBase + 9000, just as an insert would.
    auto uploaded = makeMessage({ kUuid, kGroup, kBase + 9000, kMe, "", Status::kSyncSending });
    uploaded->setContentType("1");
    uploaded->setContent(R"({"url":"https://files/1.png"})");
    store.updateMessageById(uploaded);
    store.changeMsgPlayStatus("7", 1);
    store.changeMsgSendTime("7", 1450000100.0);

    auto rewritten = store.queryMsgById(kUuid);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->contentType(), "1");
    EXPECT_EQ(rewritten->created_at(), "1450000009000.000000");
    EXPECT_EQ(store.lastUpdatedAt(), kBase + 9000);
    auto seven = store.queryMsgById("7");
    EXPECT_EQ(seven->played(), 1);
    EXPECT_EQ(seven->tmSend(), 1450000100.0);

    store.removeMessageById("7");
    EXPECT_FALSE(store.isMsgExist("7"));
    EXPECT_FALSE(store.isMsgExist(""));
    store.deleteAllMessageByChatId(kGroup);
    // Message "7" was removed by id and the uuid row with its conversation, so only "8" of
    // conversation "5002" is left.
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(store.isMsgExist("8"));
}

TEST_F(ChatMessagesTest, ClosedDatabaseGivesEmptyResultsAndKeepsNothing)
{
    store.closeDB();
    auto msg = makeMessage({ "1" });
    EXPECT_EQ(store.insertStatusMsgs({ msg }), 0);
    EXPECT_EQ(store.queryMsgById("1"), nullptr);
    EXPECT_TRUE(store.queryMessage(kGroup, 25).empty());
    EXPECT_TRUE(store.queryMessage(kGroup, std::int64_t(0), std::int64_t(25)).empty());
    EXPECT_FALSE(store.isMsgExist("1"));
    // Reading the newest time from the database gives 0 while it is closed, unlike lastUpdatedAt,
    // which keeps its last value.
    EXPECT_EQ(store._queryMsgLatestUpdateAt(), 0);
    store.updateMessageById(msg);
    store.removeMessageById("1");

    ASSERT_TRUE(store.openIMDB());
    // Writes made while the database was closed were dropped, not held back for the next open.
    EXPECT_EQ(rows(), 0);
}

TEST_F(ChatMessagesTest, HostileTextsAreStoredAsValues)
{
    // The quote would end an SQL text literal if the store pasted values into its statements. Here
    // it has to work as an ordinary conversation id, and the row count at the end also shows that
    // the table still exists.
    const std::string hostile = "x'); DROP TABLE message; --";
    ASSERT_EQ(insert({ "1", hostile }), 1);
    EXPECT_EQ(idsOf(store.queryMessage(hostile, 5)), std::vector<std::string> { "1" });
    EXPECT_FALSE(store.isMsgExist(hostile));
    EXPECT_EQ(rows(), 1);
}

} // namespace
