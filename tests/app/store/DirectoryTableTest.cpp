#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

namespace {

using Database = LocalCache::Database;

// The content is dumped to text, so it is JSON inside JSON: { "v": 1 } travels as the string
// {"v":1}. Passing nullptr gives the text null, which is enough for removals, since they go by id.
Json item(const std::string& id, const Json& content)
{
    return Json { { "id", id }, { "content", content.dump() } };
}

// The key of a row in the full read: its row number as text.
std::string jsonKey(const Json& rowId)
{
    return std::to_string(rowId.get<std::int64_t>());
}

class DirectoryTableTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openContactDB());
    }

    std::int64_t rowCount()
    {
        std::int64_t n = -1;
        // Stays at -1 if the query fails or the callback does not run, so neither can be mistaken
        // for an empty table.
        store.inDatabase(Database::Contact,
            [&](SqlDatabase& db) { n = db.queryInt64("select count(*) from contact").value_or(-1); });
        return n;
    }

};

TEST_F(DirectoryTableTest, ItemsRoundTripThroughInsertUpdateAndRemove)
{
    const Json zhang { { "id", "u1" }, { "fullname", "张三" }, { "pinyinName", "zhangsan" } };
    const Json sales { { "id", "d1" }, { "fullname", "销售部" }, { "userIds", { "u1" } } };
    store.insertContact(item("u1", zhang));
    store.insertContacts(Json::array({ item("d1", sales), item("g1", { { "id", "g1" } }) }));

    const Json row = store.queryContact("u1");
    EXPECT_EQ(row["objectId"], "u1");
    EXPECT_EQ(row["content"], zhang.dump());  // the text as stored
    EXPECT_TRUE(row["id"].is_number_integer());

    Json all = store.queryContacts();
    ASSERT_EQ(all.size(), 3u);
    // The full read has parsed the content, so it is compared with the object and not with its
    // dumped text.
    EXPECT_EQ(all[jsonKey(row["id"])], zhang);

    Json renamed = sales;
    renamed["fullname"] = "市场部";
    store.updateContacts(Json::array({ item("d1", renamed) }));
    EXPECT_EQ(Json::parse(store.queryContact("d1")["content"].get<std::string>()), renamed);

    store.removeContact(item("u1", nullptr));
    // An id alone is enough to remove a row; the item needs no content member.
    store.removeContacts(Json::array({ Json { { "id", "g1" } } }));
    EXPECT_TRUE(store.queryContact("u1").empty());
    all = store.queryContacts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin().value(), renamed);
}

TEST_F(DirectoryTableTest, ObjectIdsAreNotUniqueAndUpdatesReachEveryCopy)
{
    store.insertContact(item("u1", { { "v", 1 } }));
    store.insertContact(item("u1", { { "v", 2 } }));
    EXPECT_EQ(rowCount(), 2);
    // With two rows under one id, the lookup gives the one inserted first.
    EXPECT_EQ(Json::parse(store.queryContact("u1")["content"].get<std::string>()), Json({ { "v", 1 } }));

    // One update must rewrite both copies, and the single removal further down must take the count
    // from 2 to 0.
    store.updateContact(item("u1", { { "v", 3 } }));
    const Json all = store.queryContacts();
    ASSERT_EQ(all.size(), 2u);
    for (const auto& [rowId, content] : all.items())
        EXPECT_EQ(content, Json({ { "v", 3 } })) << rowId;

    store.removeContact(item("u1", nullptr));
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(DirectoryTableTest, MissingOrOddMembersAreStoredAsTexts)
{
    struct Case {
        const char* name;
        Json item;
        const char* objectId;
        const char* content;
    } cases[] = {
        { "no content", Json { { "id", "a" } }, "a", "" },
        { "no id", Json { { "content", "{}" } }, "", "{}" },
        { "numeric id", Json { { "id", 42 }, { "content", "{}" } }, "42", "{}" },
        { "quote in id", Json { { "id", "x' OR '1'='1" }, { "content", "[]" } }, "x' OR '1'='1", "[]" },
    };
    for (const auto& c : cases) {
        store.insertContact(c.item);
        const Json row = store.queryContact(c.objectId);
        // The fallback "?" differs from every expected value. An empty fallback would let a row
        // that was not found pass the cases that expect an empty text.
        EXPECT_EQ(row.value("objectId", "?"), c.objectId) << c.name;
        EXPECT_EQ(row.value("content", "?"), c.content) << c.name;
    }
    // Only the row whose id is the hostile text went.
    store.removeContact(Json { { "id", "x' OR '1'='1" } });
    // Four rows less one leaves 3. Were the quotes in the id read as SQL, its OR '1'='1' would
    // match every row and leave 0.
    EXPECT_EQ(rowCount(), 3);
}

TEST_F(DirectoryTableTest, RowsThatHoldNoJsonAreLeftOutOfTheFullRead)
{
    // Of the three rows, b holds text that does not parse and c holds an empty text. Both stay in
    // the table, so the row count is 3 while the full read gives 1.
    store.insertContacts(Json::array({ item("a", { { "id", "a" } }), Json { { "id", "b" }, { "content", "{broken" } },
                                       Json { { "id", "c" } } }));
    const Json all = store.queryContacts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin().value(), Json({ { "id", "a" } }));
    EXPECT_EQ(rowCount(), 3);
}

TEST_F(DirectoryTableTest, EmptyAndNonListArgumentsChangeNothing)
{
    store.insertContact(item("a", Json::object()));
    store.removeContacts(Json::array());
    store.updateContacts(Json::object());
    store.insertContacts("not a list");
    store.removeContacts(nullptr);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(store.queryContacts().size(), 1u);
}

TEST_F(DirectoryTableTest, WritesSayWhetherEveryRowIsInTheTable)
{
    EXPECT_TRUE(store.insertContacts(Json::array({ item("a", Json::object()), item("b", Json::object()) })));
    // A full disk: the file may not grow.
    store.inDatabase(Database::Contact, [](SqlDatabase& db) {
        // Capping the file at its present page count makes any write that needs a new page fail,
        // while writes that fit in the existing pages still succeed.
        const auto pages = db.queryInt64("PRAGMA page_count").value_or(0);
        ASSERT_TRUE(db.execute("PRAGMA max_page_count = " + std::to_string(pages)));
    });
    // At 4096 bytes a page, 200000 characters need about 49 pages, far more than two tiny rows
    // leave free.
    const Json large = { { "id", "c" }, { "note", std::string(200000, 'x') } };
    EXPECT_FALSE(store.insertContacts(Json::array({ item("c", large) })));
    EXPECT_FALSE(store.updateContact(item("a", large)));
    EXPECT_TRUE(store.removeContact(item("b", nullptr)));
    // Only a is left: c never got in, b was removed, and the failed update did not cost a its row.
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(store.queryContact("c").empty());
    store.closeDB();
    EXPECT_FALSE(store.insertContact(item("d", Json::object()))) << "closed";
}

TEST_F(DirectoryTableTest, ClosedDatabaseDropsWritesAndGivesEmptyResults)
{
    store.insertContact(item("a", Json::object()));
    store.closeDB();

    store.insertContact(item("b", Json::object()));
    store.updateContacts(Json::array({ item("a", { { "x", 1 } }) }));
    store.removeContact(item("a", nullptr));
    EXPECT_EQ(store.queryContact("a"), Json::object());
    EXPECT_EQ(store.queryContacts(), Json::object());

    // Reopening shows that the writes made while closed were dropped and not queued: a still has
    // its empty object and b does not exist.
    ASSERT_TRUE(store.openContactDB());
    EXPECT_EQ(store.queryContacts(), Json({ { jsonKey(store.queryContact("a")["id"]), Json::object() } }));
    EXPECT_TRUE(store.queryContact("b").empty());
}

} // namespace

TEST_F(DirectoryTableTest, TheRestoreScanReadsATableLargerThanItsCacheWholeAndInOrder)
{
    // Far more pages than the scan keeps in memory at once, so its page
    // buffers are used again and again while every row still comes out.
    constexpr int kRows = 3000;
    // 3000 rows of 600 characters make about 1.8 MB of filler alone.
    const std::string filler(600, 'x');
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i)
        rows.push_back(item("u" + std::to_string(i), { { "id", "u" + std::to_string(i) }, { "note", filler } }));
    ASSERT_TRUE(store.insertContacts(rows));
    std::int64_t cacheBefore = 0;
    store.inDatabase(Database::Contact,
        [&](SqlDatabase& db) { cacheBefore = db.queryInt64("PRAGMA cache_size").value_or(0); });

    std::vector<std::string> seen;
    // The id is copied into a string inside the callback, so the view is not used after the call
    // that supplied it.
    store.forEachContactContent([&](std::string_view content) {
        seen.push_back(Json::parse(content).value("id", std::string("?")));
    });
    // Must hold before the loop below indexes seen up to kRows - 1. The ids are then expected in
    // insertion order, u0 to u2999.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRows));
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], "u" + std::to_string(i)) << i;

    // The searches and merges after it keep the cache the file was opened
    // with.
    store.inDatabase(Database::Contact,
        [&](SqlDatabase& db) { EXPECT_EQ(db.queryInt64("PRAGMA cache_size").value_or(0), cacheBefore); });
}
