/*
 * Exercises the two tables of the store's common database that the task and approval screens read:
 * workItems, one JSON text per user and type, and mylist, one row per list item under a key of api
 * path and parameter. The tests write and read through the store's own calls and go down to SQL
 * with inDatabase where the number of rows or of row writes matters. Set-up opens the common
 * database, which the tests then share with the store. Lists go in as plain Json or as a shared
 * page; a shared page may still be on its way to the table when the call returns, and later calls
 * must act as if it were there.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

namespace {

constexpr const char* kApprovals = "approval/inbox/uncomplete_workconsole";

// Gives an item a text id, which is what the store matches rows by, and a title, which tells two
// versions of the same item apart.
Json workItem(const std::string& id, const std::string& title)
{
    return Json { { "id", id }, { "title", title } };
}

// The ids of a page, in order ("#" for an item without a text id).
std::vector<std::string> idsOf(const Json& page)
{
    std::vector<std::string> ids;
    // contains must be asked first: entry is const, and operator[] on a const Json may not be
    // given a key that is absent, as with an item that has no id.
    for (const auto& entry : page)
        ids.push_back(entry.contains("id") && entry["id"].is_string() ? entry["id"].get<std::string>() : "#");
    return ids;
}

class WorkItemsTableTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        // The base's set-up comes before the database is opened. If the assertion fails, gtest
        // does not run the test body, so the tests need not check for an open database themselves.
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
    }

    // Counts with SQL of the caller's own. The result stays -1 when the query yields no value or
    // the callback is not run, so neither case can pass for the 0 of an empty table.
    std::int64_t rows(const std::string& sql)
    {
        std::int64_t n = -1;
        store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) { n = db.queryInt64(sql).value_or(-1); });
        return n;
    }

};

} // namespace

TEST_F(WorkItemsTableTest, OneWorkListPerUserAndType)
{
    // The fourth call has the user and type of the first and must replace its text, while u1 with
    // type 2 and u2 with type 1 stay as they are: four calls, three rows.
    store.insertWorkItems(R"({"items":[1],"total":1})", 1, "u1");
    store.insertWorkItems(R"({"items":[2],"total":1})", 2, "u1");
    store.insertWorkItems(R"({"items":[3],"total":1})", 1, "u2");
    store.insertWorkItems(R"({"items":[4,5],"total":2})", 1, "u1");
    // The last case has a quote and a condition in the user id. Bound as a value it is just an
    // unknown user, and finds nothing like type 3 does; pasted into the SQL it would match other
    // rows.
    struct Case {
        int type;
        std::string user;
        std::string expected;
    } cases[] = {
        { 1, "u1", R"({"items":[4,5],"total":2})" },
        { 2, "u1", R"({"items":[2],"total":1})" },
        { 1, "u2", R"({"items":[3],"total":1})" },
        { 3, "u1", "" },
        { 1, "u1' or '1'='1", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.queryWorkItemsWithType(c.type, c.user), c.expected) << c.user << " " << c.type;
    EXPECT_EQ(rows("select count(*) from workItems"), 3);

    store.removeAllWorkItems();
    EXPECT_EQ(store.queryWorkItemsWithType(1, "u1"), "");
}

// The cases run in order on one database and build on the rows the earlier ones left, so they
// cannot be reordered or taken out singly. Each runs its act and then compares the ids of one
// page.
TEST_F(WorkItemsTableTest, ListPagesKeepStoredOrderAndReplaceByTextId)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* api;
        std::optional<std::string> param;
        int offset, limit;
        std::vector<std::string> expected;
    };
    // An id that is a number, not a text. The store has nothing to match it by, so storing it
    // twice gives two rows and removing the text "7" takes neither.
    const Json numberId = { { "id", 7 }, { "title", "数字" } };
    const std::vector<Case> cases = {
        { "stored again moves to the end",
            [&] {
                store.insertMyListItems("feed/list", std::nullopt,
                    Json::array({ workItem("a", "1"), workItem("b", "1"), workItem("c", "1") }));
                // The list is a, b, c. Storing b again drops its first row and appends the new
                // one, which gives a, c, b.
                store.insertMyListItems("feed/list", std::nullopt, Json::array({ workItem("b", "2") }));
            },
            "feed/list", std::nullopt, 0, 25, { "a", "c", "b" } },
        { "no parameter and the empty one share a list",
            [&] { store.insertMyListItems("feed/list", "", Json::array({ workItem("d", "1") })); }, "feed/list",
            std::nullopt, 0, 25,
            { "a", "c", "b", "d" } },
        { "other parameters give other lists",
            [&] { store.insertMyListItems("feed/list", R"({"type":1})", Json::array({ workItem("a", "x") })); },
            "feed/list", R"({"type":1})", 0, 25, { "a" } },
        { "an id that is no text is never replaced",
            [&] {
                store.insertMyListItems(kApprovals, std::nullopt, Json::array({ numberId }));
                store.insertMyListItems(kApprovals, std::nullopt, Json::array({ numberId }));
                store.removeMyListItemByWorkId("7");
            },
            kApprovals, std::nullopt, 0, 25, { "#", "#" } },
        { "a replaced list holds only the new items, an id twice in them once, last",
            [&] {
                // Puts "old" and a first c in the list so that the replacement has something to
                // drop. Of the new page c, d, 7, c the first c gives way to the last, which leaves
                // d, the numbered item and c.
                store.insertMyListItems("outdoor/my", R"({"type":"0"})",
                    Json::array({ workItem("old", "1"), workItem("c", "1") }));
                store.replaceMyListItems("outdoor/my", R"({"type":"0"})",
                    Json::array({ workItem("c", "2"), workItem("d", "2"), numberId, workItem("c", "3") }));
            },
            "outdoor/my", R"({"type":"0"})", 0, 25, { "d", "#", "c" } },
        { "replacing one list leaves the others",
            [&] { store.replaceMyListItems("outdoor/my", R"({"type":"1"})", Json::array({ workItem("e", "1") })); },
            "outdoor/my", R"({"type":"0"})", 0, 25, { "d", "#", "c" } },
        { "update keeps the place and adds nothing",
            [&] {
                // The list is a, c, b, d by now. The new a takes over the first row, where an
                // insert would have moved it to the end, and z has no row to update.
                store.updateMyListItems("feed/list", std::nullopt, Json::array({ workItem("a", "3"), workItem("z", "3") }));
            },
            "feed/list", std::nullopt, 0, 2, { "a", "c" } },
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(idsOf(store.queryMyListItems(c.api, c.param, c.offset, c.limit)), c.expected) << c.name;
    }
    // Ids do not show which version of an item was kept, so two whole items are compared: a with
    // its title from the update and b with the one from its second insert.
    const auto page = store.queryMyListItems("feed/list", std::nullopt, 0, 25);
    EXPECT_EQ(page[0], workItem("a", "3"));
    EXPECT_EQ(page[2], workItem("b", "2"));
    // The key is the api path, a slash and the parameter, so a list without parameter ends in the
    // slash. The SQL written by hand in this suite depends on that form, as in report/list/.
    EXPECT_EQ(LocalCache::getKeyForMyList(kApprovals, std::nullopt), std::string(kApprovals) + "/");
}

TEST_F(WorkItemsTableTest, ReplacingAListWithWhatItHoldsWritesNothingAndAnyDifferenceIsWritten)
{
    const std::string api = "outdoor/my";
    const std::optional<std::string> param = R"({"type":"0"})";
    const Json noId = { { "title", "无编号" } };
    const Json stored = Json::array({ workItem("a", "1"), noId, workItem("b", "1"), workItem("c", "1") });
    // Reads the database's counter of row writes for mylist. Its size means nothing here; two
    // readings that are equal show that nothing was written in between.
    auto writes = [&] {
        std::uint64_t n = 0;
        store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) { n = db.rowWrites("mylist"); });
        return n;
    };
    struct Case {
        const char* name;
        Json items;
        bool written;
        // What the list then holds, when not the items.
        std::optional<Json> holds = std::nullopt;
    };
    // The page with an id twice has five items for the four stored ones. Dropping the earlier c
    // leaves exactly the stored list, yet it counts as written, because the page handed in differs
    // from what the list holds.
    const std::vector<Case> cases = {
        { "the same items", stored, false },
        { "one text changed", Json::array({ workItem("a", "1"), noId, workItem("b", "2"), workItem("c", "1") }), true },
        { "another order", Json::array({ workItem("a", "1"), noId, workItem("c", "1"), workItem("b", "1") }), true },
        { "one more", Json::array({ workItem("a", "1"), noId, workItem("b", "1"), workItem("c", "1"), workItem("d", "1") }),
            true },
        { "one fewer", Json::array({ workItem("a", "1"), noId, workItem("b", "1") }), true },
        { "an item without id changed", Json::array({ workItem("a", "1"), Json { { "title", "另一条" } },
                                            workItem("b", "1"), workItem("c", "1") }), true },
        { "an id instead of none", Json::array({ workItem("a", "1"), Json { { "id", "n" }, { "title", "无编号" } },
                                       workItem("b", "1"), workItem("c", "1") }), true },
        { "an id twice", Json::array({ workItem("a", "1"), noId, workItem("b", "1"), workItem("c", "1"), workItem("c", "1") }),
            true, stored },
        { "nothing", Json::array(), true },
    };
    for (const auto& c : cases) {
        // Puts the same starting list back for each case. The counter is read after this, so these
        // writes stay out of the comparison.
        store.replaceMyListItems(api, param, stored);
        ASSERT_EQ(store.queryMyListItems(api, param, 0, 25), stored) << c.name;
        const auto before = writes();
        store.replaceMyListItems(api, param, c.items);
        EXPECT_EQ(store.queryMyListItems(api, param, 0, 25), c.holds.value_or(c.items)) << c.name;
        EXPECT_EQ(writes() != before, c.written) << c.name;
    }
}

TEST_F(WorkItemsTableTest, PagesAndRemovals)
{
    Json items = Json::array();
    for (int i = 0; i < 30; ++i)
        items.push_back(workItem("w" + std::to_string(i), "t"));
    store.insertMyListItems("report/list", std::nullopt, items);
    store.insertMyListItems("outdoor/list", std::nullopt, Json::array({ workItem("w3", "t"), workItem("w4", "t") }));

    // With 30 items, offset 25 leaves w25 to w29, five of the 25 asked for. Offset 30 is just past
    // the end and limit 0 asks for nothing; both give an empty page.
    struct Page {
        int offset, limit;
        std::size_t count;
        std::string first;
    } pages[] = {
        { 0, 25, 25, "w0" },
        { 25, 25, 5, "w25" },
        { 30, 25, 0, "" },
        { 5, 0, 0, "" },
    };
    for (const auto& p : pages) {
        auto page = store.queryMyListItems("report/list", std::nullopt, p.offset, p.limit);
        ASSERT_EQ(page.size(), p.count) << p.offset;
        // An empty page must not be indexed: page is not const, and page[0] would add a null
        // element to it instead of failing.
        EXPECT_EQ(page.empty() ? Json("") : page[0]["id"], p.first) << p.offset;
    }

    // A row that is not JSON (never written by the store) is left out.
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
        // The key is spelled out with its closing slash, since a row under any other key would
        // belong to another list and the reading below would not meet it.
        db.execute("INSERT INTO mylist (api,workid,content) VALUES (?,?,?)", { "report/list/", "bad", "{not json" });
    });
    // Given an api, the removal stays within that list; without one it goes through all lists. So
    // w1 leaves the report list, and w3 leaves both lists.
    store.removeMyListItemByWorkId("w1", "report/list", std::nullopt);
    store.removeMyListItemByWorkId("w3");
    // Without w1 and w3 the list starts w0, w2, w4 and has 28 readable items, so offset 25 gives
    // the last three, w27 to w29.
    EXPECT_EQ(store.queryMyListItems("report/list", std::nullopt, 0, 3), Json::array({ items[0], items[2], items[4] }));
    EXPECT_EQ(idsOf(store.queryMyListItems("report/list", std::nullopt, 25, 25)),
        (std::vector<std::string> { "w27", "w28", "w29" }));
    EXPECT_EQ(idsOf(store.queryMyListItems("outdoor/list", std::nullopt, 0, 25)), std::vector<std::string> { "w4" });

    // The empty parameter names the same list as none at all. The unreadable row has the same key
    // and goes too, which leaves w4 of outdoor/list as the one row in the table.
    store.removeMyListItems("report/list", "");
    EXPECT_TRUE(store.queryMyListItems("report/list", std::nullopt, 0, 25).empty());
    EXPECT_EQ(rows("select count(*) from mylist"), 1);
    store.removeAllMyListItems();
    EXPECT_EQ(rows("select count(*) from mylist"), 0);
}

TEST_F(WorkItemsTableTest, ClosedDatabaseGivesEmptyResults)
{
    store.insertWorkItems("{}", 1, "u1");
    store.insertMyListItems("feed/list", std::nullopt, Json::array({ workItem("a", "1") }));
    store.closeDB();

    // With the database closed these calls do nothing, and they are not kept for later: after
    // reopening, the text is still "{}" and the list still holds a, neither overwritten nor
    // cleared.
    store.insertWorkItems("[]", 1, "u1");
    store.insertMyListItems("feed/list", std::nullopt, Json::array({ workItem("b", "1") }));
    store.removeAllMyListItems();
    // A closed database gives no value for the work list, unlike a missing row in an open one,
    // which gives a text. A list page is an empty array in both cases.
    EXPECT_EQ(store.queryWorkItemsWithType(1, "u1"), std::nullopt);
    EXPECT_EQ(store.queryMyListItems("feed/list", std::nullopt, 0, 25), Json::array());

    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(store.queryWorkItemsWithType(1, "u1"), "{}");
    EXPECT_EQ(idsOf(store.queryMyListItems("feed/list", std::nullopt, 0, 25)), std::vector<std::string> { "a" });
}

TEST_F(WorkItemsTableTest, SharedPageIsWrittenBehindTheCallerAndEveryLaterCallSeesIt)
{
    // Long enough that its text is still being made on the queue when the
    // next call comes.
    const std::string api = "outdoor/my";
    const std::optional<std::string> param = R"({"type":"0"})";
    Json items = Json::array();
    for (int i = 0; i < 2000; ++i)
        items.push_back(workItem("w" + std::to_string(i), "外勤" + std::to_string(i)));
    // Goes to the table with SQL, so this reading too has to come after the pending page has been
    // written.
    auto count = [&] {
        return rows(R"(select count(*) from mylist where api='outdoor/my/{"type":"0"}')");
    };
    struct Case {
        const char* name;
        // The call made straight after the shared page is handed over, with no waiting in between.
        // What it finds or leaves shows whether it came after the write.
        std::function<void()> next;
        std::int64_t stored;
        std::vector<std::string> firstIds;
    };
    const std::vector<Case> cases = {
        { "read", [] { }, 2000, { "w0", "w1", "w2" } },
        { "list removed", [&] { store.removeMyListItems(api, param); }, 0, {} },
        { "one removed", [&] { store.removeMyListItemByWorkId("w1", api, param); }, 1999, { "w0", "w2", "w3" } },
        { "appended to",
            [&] {
                // w0 is stored already, so it moves to the end, and x is new: 2000 items become
                // 2001 and the list now starts with w1.
                store.insertMyListItems(api, param,
                    std::make_shared<const Json>(Json::array({ workItem("w0", "再次"), workItem("x", "1") })));
            },
            2001, { "w1", "w2", "w3" } },
        { "store closed and opened",
            [&] {
                // Closing must finish the pending write first, since the whole page is expected in
                // the table after reopening.
                store.closeDB();
                ASSERT_TRUE(store.openCommonDB());
            },
            2000, { "w0", "w1", "w2" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a list of one other item, so that the page differs from what is
        // stored and has to be written. If it got lost, "old" would show up in its place.
        store.replaceMyListItems(api, param, Json::array({ workItem("old", "1") }));
        auto page = std::make_shared<const Json>(items);
        store.replaceMyListItems(api, param, page);
        c.next();
        EXPECT_EQ(count(), c.stored);
        EXPECT_EQ(idsOf(store.queryMyListItems(api, param, 0, 3)), c.firstIds);
        // The caller's page is as it gave it, and the store gives its items
        // back as they were.
        EXPECT_EQ(*page, items);
        // Where the next call left the list whole, every item is compared, not just the first
        // three ids.
        if (c.stored == 2000) {
            EXPECT_EQ(store.queryMyListItems(api, param, 0, 2000), items);
        }
    }
    // A page that is no array, or none, writes nothing.
    store.replaceMyListItems(api, param, std::make_shared<const Json>(Json { { "id", "x" } }));
    store.insertMyListItems(api, param, std::shared_ptr<const Json>());
    // The 2000 rows are those left by the last case, so a case added after it may change this
    // number.
    EXPECT_EQ(count(), 2000);
}
