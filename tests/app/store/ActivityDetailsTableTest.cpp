/*
 * Tests the activity detail table of the local cache, which keeps one text for each pair of object
 * id and kind, and the notice calls that work on a table the database does not have. Rows are
 * written and read back through the shared store, with the common and the notification database
 * both opened before each test. One test closes the store in between to show that calls are then
 * dropped, not kept for later.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

using Texts = std::vector<std::string>;

namespace {

class ActivityDetailsTableTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
        ASSERT_TRUE(store.openNotifyCenterDB());
    }

};

} // namespace

TEST_F(ActivityDetailsTableTest, EachObjectAndKindKeepsItsLatestText)
{
    // Optional fields keep a missing value apart from an empty one; the two are stored
    // differently.
    struct Write {
        std::optional<std::string> id, type, content;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string id, type;
        Texts expected;
    };
    // All rows write to the same database, so each uses an id of its own. For p2 the comment "[1]"
    // is followed by a detail and by the comment "[2]": the query for comments returns "[2]"
    // alone, and the detail stays. Quotes in the p7 id are plain data, and the table still answers
    // afterwards.
    const std::vector<Case> cases = {
        { "stored once", { { "p1", "detail", R"({"title":"周报"})" } }, "p1", "detail", { R"({"title":"周报"})" } },
        { "second text replaces the first",
            { { "p2", "comment", "[1]" }, { "p2", "detail", "{}" }, { "p2", "comment", "[2]" } }, "p2", "comment",
            { "[2]" } },
        { "other kind of the same object untouched",
            { { "p3", "detail", "{}" }, { "p3", "comment", "[]" } }, "p3", "detail", { "{}" } },
        { "empty text clears to one empty text", { { "p4", "comment", "[9]" }, { "p4", "comment", "" } }, "p4",
            "comment", { "" } },
        { "missing content stores and removes nothing",
            { { "p5", "comment", "[5]" }, { "p5", "comment", std::nullopt } }, "p5", "comment", { "[5]" } },
        { "missing id or type stores nothing",
            { { std::nullopt, "detail", "{}" }, { "p6", std::nullopt, "{}" } }, "p6", "detail", {} },
        { "hostile text is kept as text", { { "p7'; drop table activitydetail;--", "detail", "x" } },
            "p7'; drop table activitydetail;--", "detail", { "x" } },
        { "pair never stored", {}, "nobody", "detail", {} },
    };
    for (const auto& c : cases) {
        for (const auto& w : c.writes)
            store.insertActivityDetails(w.id, w.type, w.content);
        EXPECT_EQ(store.queryActivityDetails(c.id, c.type), c.expected) << c.name;
    }

    // Removal goes by the pair: p2 loses its comment, and its detail remains until everything is
    // removed.
    store.removeActivityDetails("p2", "comment");
    EXPECT_EQ(store.queryActivityDetails("p2", "comment"), Texts {});
    EXPECT_EQ(store.queryActivityDetails("p2", "detail"), Texts { "{}" });
    store.removeAllActivityDetails();
    EXPECT_EQ(store.queryActivityDetails("p1", "detail"), Texts {});
}

TEST_F(ActivityDetailsTableTest, ClosedDatabaseDropsWritesAndReadsNothing)
{
    store.insertActivityDetails("p1", "detail", "{}");
    store.closeDB();
    store.insertActivityDetails("p2", "detail", "{}");
    store.removeActivityDetails("p1", "detail");
    EXPECT_EQ(store.queryActivityDetails("p1", "detail"), Texts {});

    // Opening again shows what really reached the file: p1 survived the removal, and p2 was never
    // written.
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(store.queryActivityDetails("p1", "detail"), Texts { "{}" }) << "removal while closed did nothing";
    EXPECT_EQ(store.queryActivityDetails("p2", "detail"), Texts {});
}

TEST_F(ActivityDetailsTableTest, NoticesOfTheUndefinedTableAreNeverFound)
{
    // Starts as true, so that false afterwards proves the lookup ran and gave that answer.
    bool exists = true;
    ASSERT_TRUE(store.inDatabase(LocalCache::Database::Notify, [&](SqlDatabase& db) {
        exists = LocalCache::isNoticeExist(db, "n1", "1");
        LocalCache::removeNoticeById(db, "n1", "1");
    }));
    EXPECT_FALSE(exists);
    store.removeNoticeById("n1", "1");
    // -1 marks a query that did not run or gave no value. The expected 0 therefore means the
    // schema was read and that neither call created the table.
    std::int64_t tables = -1;
    store.inDatabase(LocalCache::Database::Notify, [&](SqlDatabase& db) {
        tables = db.queryInt64("select count(*) from sqlite_master where name='centernotice'").value_or(-1);
    });
    EXPECT_EQ(tables, 0);
}
