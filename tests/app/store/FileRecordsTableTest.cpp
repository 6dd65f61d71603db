/*
 * Stores file records in the common database and reads them back by id, in pages and all at once.
 * A row keeps the record as JSON beside its id, and a record is rebuilt from that text, so a row
 * whose text cannot be parsed yields no record. Ids below zero follow rules of their own for
 * storing and removing. The fixture opens the database before each test, and one test closes it to
 * check the results without it.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

#include <nlohmann/json.hpp>

namespace {

// Derives the other ids from the number, so record 5 has carrier C5 and file F5 and two records
// never share them by accident.
std::shared_ptr<OAFileCenterRecord> record(std::int64_t id, const std::string& name = "a.doc")
{
    return std::make_shared<OAFileCenterRecord>(Json {
        { "id", id }, { "carrierId", "C" + std::to_string(id) }, { "carrierType", 101 },
        { "fileMetaDataDTO", { { "id", "F" + std::to_string(id) }, { "name", name } } } });
}

// Keeps the order it is given, because the paging test checks the order as well as the ids.
std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<OAFileCenterRecord>>& records)
{
    std::vector<std::int64_t> ids;
    for (const auto& r : records)
        ids.push_back(r->Id());
    return ids;
}

class FileRecordsTableTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
    }

};

TEST_F(FileRecordsTableTest, RecordsComeBackWithTheirJson)
{
    auto stored = record(5, "报告.pdf");
    stored->setCreatedByMe(false);
    store.insertFileRecord(stored);
    auto back = store.fileRecordWithID(5);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->jsonText(), stored->jsonText());
    ASSERT_TRUE(back->file());
    EXPECT_EQ(back->file()->fileName(), "报告.pdf");
    EXPECT_FALSE(back->createdByMe());
    EXPECT_EQ(store.fileRecordWithID(6), nullptr);
}

TEST_F(FileRecordsTableTest, PagesRunNewestFirstBelowTheGivenId)
{
    // Inserted out of order, so newest first must come from the query and not from the order of
    // insertion.
    store.insertFileRecords({ record(5), record(9), record(7) });
    struct Case {
        // An id of -1 sets no upper limit; any other is left out of its own page, so 7 gives only
        // 5. Callers must tell two results apart: an empty page means nothing lies further down,
        // while no page at all answers a count of zero or less.
        std::int64_t below, count;
        std::optional<std::vector<std::int64_t>> ids;
    } cases[] = {
        { -1, 2, std::vector<std::int64_t> { 9, 7 } },
        { 7, 20, std::vector<std::int64_t> { 5 } },
        { 5, 20, std::vector<std::int64_t> {} },
        { -1, 0, std::nullopt },
        { 9, -3, std::nullopt },
    };
    for (const auto& c : cases) {
        auto page = store.queryFileRecordsAfter(c.below, c.count);
        ASSERT_EQ(page.has_value(), c.ids.has_value()) << c.below << "/" << c.count;
        if (page) {
            EXPECT_EQ(idsOf(*page), *c.ids) << c.below << "/" << c.count;
        }
    }
    EXPECT_EQ(store.queryAllFileRecords().size(), 3u);
}

TEST_F(FileRecordsTableTest, StoringAnIdAgainReplacesItsRow)
{
    store.insertFileRecord(record(5, "old.doc"));
    store.insertFileRecord(record(5, "new.doc"));
    // The rule also holds inside one batch, where the later entry for id 7 wins.
    store.insertFileRecords({ record(7, "first.doc"), record(7, "later.doc") });
    auto all = store.queryAllFileRecords();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(store.fileRecordWithID(5)->file()->fileName(), "new.doc");
    EXPECT_EQ(store.fileRecordWithID(7)->file()->fileName(), "later.doc");
}

TEST_F(FileRecordsTableTest, NegativeIdsAreNeverReplacedOrRemovedById)
{
    store.insertFileRecord(record(-3));
    EXPECT_TRUE(store.queryAllFileRecords().empty()) << "a single negative record is ignored";

    // A batch does store a negative id, unlike the single insert above. A second batch does not
    // replace it and removal by id passes it over, so the lookup still gives the first version.
    store.insertFileRecords({ record(-3, "first.doc") });
    store.insertFileRecords({ record(-3, "second.doc") });
    store.removeFileRecordByID(-3);
    auto kept = store.fileRecordWithID(-3);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->file()->fileName(), "first.doc");

    store.insertFileRecord(record(4));
    store.removeFileRecordByID(4);
    EXPECT_EQ(store.fileRecordWithID(4), nullptr);
    // Clearing the table is what removes negative records as well.
    store.removeAllFileRecords();
    EXPECT_TRUE(store.queryAllFileRecords().empty());
}

TEST_F(FileRecordsTableTest, ARowWithoutARecordObjectIsSkipped)
{
    store.insertFileRecord(record(1));
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
        // One row holds JSON cut off in the middle and the other holds NULL. Neither may keep the
        // good record from being listed.
        db.execute("INSERT INTO fileRecords (id,JSON) VALUES (?,?)", { 2, "{\"id\":2,\"carrier" });
        db.execute("INSERT INTO fileRecords (id,JSON) VALUES (?,?)", { 3, nullptr });
    });
    EXPECT_EQ(idsOf(store.queryAllFileRecords()), std::vector<std::int64_t> { 1 });
    EXPECT_EQ(store.fileRecordWithID(2), nullptr);
}

TEST_F(FileRecordsTableTest, AClosedDatabaseStoresNothingAndGivesEmptyResults)
{
    store.insertFileRecord(record(1));
    store.closeDB();
    store.insertFileRecord(record(2));
    store.insertFileRecords({ record(3) });
    store.removeAllFileRecords();
    EXPECT_TRUE(store.queryAllFileRecords().empty());
    EXPECT_EQ(store.fileRecordWithID(1), nullptr);
    auto page = store.queryFileRecordsAfter(-1, 20);
    // With a valid count, a closed database gives an empty page and not a missing one, so a caller
    // sees it as the end of the list.
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->empty());

    ASSERT_TRUE(store.openCommonDB());
    // Record 1 outlives the removal requested while the database was closed, and records 2 and 3
    // were not saved up for later.
    EXPECT_EQ(idsOf(store.queryAllFileRecords()), std::vector<std::int64_t> { 1 });
}

} // namespace
