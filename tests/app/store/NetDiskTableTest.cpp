/*
 * Checks how the local cache stores file transfers: records are built in memory, saved to the
 * common database and read back through queries on their two flags or on the presence of a file
 * id. A row belongs to the record id carried by the model, so copies of one model address the same
 * row while a freshly built model addresses another. The fixture opens the common database before
 * a test body runs, and the last test closes it again to see what the same calls do then.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "files/NetDiskModel.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// Sets no record id. An omitted fileId stays an empty string, which the file-id query treats as
// having no file.
NetDiskModel transfer(const std::string& name, bool isUpload, bool isRefresh, const std::string& fileId = "")
{
    NetDiskModel model;
    model.setFileName(name);
    model.setFileId(fileId);
    model.setFileSize("2048");
    model.setFileUrl("/docs/imCache/" + name);
    model.setFolderId("folder-1");
    model.setFileType("photo");
    model.setIsUpload(isUpload);
    model.setIsRefresh(isRefresh);
    return model;
}

// Sorts the names so that comparisons do not depend on the order of the query's rows; expected
// lists must therefore be in alphabetical order.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<NetDiskModel>>& models)
{
    std::vector<std::string> names;
    for (const auto& m : models)
        names.push_back(m->fileName());
    std::sort(names.begin(), names.end());
    return names;
}

class NetDiskTableTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
    }

};

TEST_F(NetDiskTableTest, ASavedTransferComesBackFieldForField)
{
    auto model = transfer("IMG_0001.JPG", true, false, "F1");
    model.setCreatedAt("2026-03-02 09:00");
    model.setUploadSpeed(25600.5f);
    model.setPercent(0.375f);
    model.setIsPasue(true);
    model.setIs4GNetWork(true);
    model.setIsUploading(true);
    store.saveNetDiskModel(model);

    auto rows = store.queryNetDiskModelStatus(true, false);
    ASSERT_EQ(rows.size(), 1u);
    const auto& back = *rows[0];
    // Equality has to hold although isUploading differs between the two, so it cannot stand in for
    // comparing the fields, which the lines below do one by one.
    EXPECT_EQ(back, model);
    EXPECT_EQ(back.recodeId().size(), 36u);
    EXPECT_EQ(back.fileId(), "F1");
    EXPECT_EQ(back.fileName(), "IMG_0001.JPG");
    EXPECT_EQ(back.fileSize(), "2048");
    EXPECT_EQ(back.fileUrl(), "/docs/imCache/IMG_0001.JPG");
    EXPECT_EQ(back.createdAt(), "2026-03-02 09:00");
    EXPECT_EQ(back.folderId(), "folder-1");
    EXPECT_EQ(back.fileType(), "photo");
    // 25600.5 and 0.375 (3/8) are exact in binary, so a dropped fraction would show up as a real
    // difference and not as rounding.
    EXPECT_FLOAT_EQ(back.uploadSpeed(), 25600.5f) << "the integer column keeps the fraction";
    EXPECT_FLOAT_EQ(back.percent(), 0.375f);
    EXPECT_TRUE(back.isUpload());
    EXPECT_FALSE(back.isRefresh());
    EXPECT_TRUE(back.isPasue());
    EXPECT_TRUE(back.is4GNetWork());
    EXPECT_FALSE(back.isUploading()) << "never stored";
}

TEST_F(NetDiskTableTest, SavingAgainReplacesTheRowAndUpdateKeepsNameFolderAndType)
{
    auto model = transfer("a.jpg", false, false);
    store.saveNetDiskModel(model);
    model.setPercent(0.5f);
    // The record id is unchanged, so this save replaces the first row; a plain insert would make
    // the query return two.
    store.saveNetDiskModel(model);
    auto queued = store.queryNetDiskModelStatus(false, false);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_FLOAT_EQ(queued[0]->percent(), 0.5f);

    // The copy carries the same record id, so the update reaches the stored row. Name, folder and
    // type are changed too, to show that the update leaves those columns alone.
    auto changed = model;
    changed.setFileName("renamed.jpg");
    changed.setFolderId("other");
    changed.setFileType("video");
    changed.setFileId("F9");
    changed.setFileUrl("http://files/F9");
    changed.setIsUpload(true);
    changed.setIsRefresh(true);
    changed.setPercent(1);
    store.updateNetDiskModel(changed);
    // The row was saved with both flags false, so finding it under true and true shows that the
    // update wrote the flags.
    auto done = store.queryNetDiskModelStatus(true, true);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->fileName(), "a.jpg");
    EXPECT_EQ(done[0]->folderId(), "folder-1");
    EXPECT_EQ(done[0]->fileType(), "photo");
    EXPECT_EQ(done[0]->fileId(), "F9");
    EXPECT_EQ(done[0]->fileUrl(), "http://files/F9");
    EXPECT_FLOAT_EQ(done[0]->percent(), 1);

    // This model has a record id of its own and both flags set, so a row inserted for it would
    // raise the count to two.
    store.updateNetDiskModel(transfer("unknown.jpg", true, true));
    EXPECT_EQ(store.queryNetDiskModelStatus(true, true).size(), 1u) << "an unknown record id changes nothing";
}

TEST_F(NetDiskTableTest, QueriesSelectByTheFlagsAndAFileId)
{
    store.saveNetDiskModel(transfer("queued.jpg", false, false));
    store.saveNetDiskModel(transfer("started.jpg", true, false));
    store.saveNetDiskModel(transfer("uploaded.jpg", true, false, "F2"));
    store.saveNetDiskModel(transfer("registered.jpg", true, true, "F3"));
    store.saveNetDiskModel(transfer("declined.jpg", false, true));
    // Written by hand to leave fileId NULL, a different case from the empty string that the helper
    // stores.
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
        db.execute("INSERT INTO netDisk (recodeId,fileName,isUpload,isRefresh) VALUES ('R-null','nullid.jpg',1,0)");
    });
    struct Case {
        bool isUpload, isRefresh;
        std::vector<std::string> names;
    } statusCases[] = {
        { false, false, { "queued.jpg" } },
        { true, false, { "nullid.jpg", "started.jpg", "uploaded.jpg" } },
        { true, true, { "registered.jpg" } },
        { false, true, { "declined.jpg" } },
    };
    for (const auto& c : statusCases)
        EXPECT_EQ(namesOf(store.queryNetDiskModelStatus(c.isUpload, c.isRefresh)), c.names)
            << c.isUpload << c.isRefresh;
    // started.jpg (empty file id) and nullid.jpg (NULL) share their flags with uploaded.jpg, yet
    // both must drop out here.
    EXPECT_EQ(namesOf(store.queryUnRefreshNetDisk(false)), std::vector<std::string> { "uploaded.jpg" });
    EXPECT_EQ(namesOf(store.queryUnRefreshNetDisk(true)), std::vector<std::string> { "registered.jpg" });
}

TEST_F(NetDiskTableTest, DeletingWorksOnTheRecordIdInsideAndOutsideATurn)
{
    auto first = transfer("first.jpg", false, false);
    auto second = transfer("second.jpg", false, false);
    store.saveNetDiskModel(first);
    store.saveNetDiskModel(second);
    store.deleteNetDiskModel(first.recodeId());
    store.deleteNetDiskModel("not-stored");
    EXPECT_EQ(namesOf(store.queryNetDiskModelStatus(false, false)), std::vector<std::string> { "second.jpg" });

    std::shared_ptr<NetDiskModel> found;
    // Both helpers work on the handle of the turn already running, and both take the record id
    // despite the fileId in their names.
    store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        found = LocalCache::_netDiskModelForfileId(second.recodeId(), db);
        LocalCache::removeDBWithfileId(db, second.recodeId());
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fileName(), "second.jpg");
    EXPECT_TRUE(store.queryNetDiskModelStatus(false, false).empty());
}

TEST_F(NetDiskTableTest, AClosedDatabaseStoresNothingAndGivesEmptyLists)
{
    store.closeDB();
    store.saveNetDiskModel(transfer("a.jpg", false, false));
    EXPECT_TRUE(store.queryNetDiskModelStatus(false, false).empty());
    EXPECT_TRUE(store.queryUnRefreshNetDisk(false).empty());
    // Reopening shows that the save made while closed was dropped, not held back for later.
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_TRUE(store.queryNetDiskModelStatus(false, false).empty());
}

} // namespace
