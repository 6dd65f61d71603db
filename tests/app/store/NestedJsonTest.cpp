#include "SDK/NetClient/JsonAccess.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "work/calendar/OAEvent.h"
#include "support/FakeRestService.h"
#include "app/FakeServer.h"
#include "SignedInStoreTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Database = LocalCache::Database;

constexpr std::int64_t kNestedNoon = 1772452800000;

// `depth` arrays inside each other: far past what any reader accepts.
std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// Rows the server or a damaged file could leave behind: a value nested
// deeper than anything the product sends. Every reader skips such a row and
// keeps the good ones beside it.
class NestedJsonTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        useFakeServer(service);
        ASSERT_TRUE(store.openCommonDB() && store.openIMDB() && store.openContactDB());
    }

    testsupport::FakeRestService service;
    const std::string deep = nested(100000);
};

TEST_F(NestedJsonTest, StoredRowsNestedTooDeepAreSkipped)
{
    // Directory rows.
    store.insertContacts(Json::array({ { { "id", "u1" }, { "content", R"({"id":"u1","deep":)" + deep + "}" } },
        { { "id", "u2" }, { "content", R"({"id":"u2"})" } } }));
    const Json contacts = store.queryContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts.begin()->value("id", ""), "u2");

    // List pages.
    store.inDatabase(Database::Common, [&](SqlDatabase& db) {
        db.execute("INSERT INTO mylist (api,workid,content) VALUES (?,?,?)", { "tasks/", "w1", deep });
        db.execute("INSERT INTO mylist (api,workid,content) VALUES (?,?,?)", { "tasks/", "w2", R"({"id":"w2"})" });
    });
    EXPECT_EQ(store.queryMyListItems("tasks", std::nullopt, 0, 20), Json::array({ { { "id", "w2" } } }));

    // A key/value entry holding JSON reads as its default.
    store.storeValueForKey(deep, "OAContacts");
    EXPECT_EQ(store.loadQPUsers(), Json::array());

    // Calendar events: the damaged column reads as empty, the event stays.
    OAEvent event;
    event.setEventIdentifier("e1");
    event.setTitle("周会");
    store.insertEvent(event);
    store.inDatabase(Database::Common,
        [&](SqlDatabase& db) { db.execute("update events set images=?, likeList=? where id=?", { deep, deep, "e1" }); });
    const auto stored = store.eventWithID("e1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->title(), "周会");
    EXPECT_TRUE(isAbsent(stored->images()) || stored->images().empty());
    EXPECT_TRUE(stored->likeIDList().empty());
}

TEST_F(NestedJsonTest, PushedMessageNestedTooDeepIsStoredAndItsConversationStillReads)
{
    store.saveThreadMsgList({ Thread::threadWithJsonDictionary(
        { { "targetId", "g1" }, { "targetType", "1" }, { "unread", "0" }, { "createdAt", "1772442000000" } }) });
    const Json good = { { "id", "m1" }, { "uuid", "U-m1" }, { "createdAt", std::to_string(kNestedNoon) },
        { "contentType", "0" }, { "content", R"({"text":"你好"})" }, { "sourceId", "2001" }, { "sourceType", "2" },
        { "targetId", "g1" }, { "targetType", "1" } };
    Json hostile = good;
    hostile["id"] = "m2";
    hostile["uuid"] = "U-m2";
    hostile["createdAt"] = std::to_string(kNestedNoon + 1000);
    hostile["content"] = R"({"text":)" + deep + "}";

    store.pushMsgFromSvr(good);
    store.pushMsgFromSvr(hostile);

    // Every read of the conversation, the list's summary included.
    for (int read = 0; read < 2; ++read) {
        const auto msgs = store.queryMessage("g1", 20);
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[0]->statusId(), "m2");
        EXPECT_EQ(msgs[0]->content(), hostile["content"]) << "kept as it came";
        EXPECT_EQ(msgs[0]->getText(), "");
        EXPECT_EQ(msgs[1]->getText(), "你好");
        store.updateChatLastMsgById("g1");
    }
    EXPECT_NE(store._getThreadSafelyWithChatId("g1"), nullptr);
}

} // namespace
