/*
 * Puts attachment tiles and search result rows into a window and checks what they show, when they
 * react to taps and what they send. TileOwner feeds the grid from a list of records and notes each
 * deletion, while ScreenDriver taps and answers alerts as a user would. Layout and screen changes
 * are read after driver.settle(), and replies from the fake server are awaited with runUntil. The
 * fixture fixes the clock and the time zone, because the rows word their times relative to now.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "files/AddFileCollectionViewCell.h"
#include "files/FilesScreens.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/SearchResultFileTableViewCell.h"
#include "files/WorkFile.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// 2026-03-02 09:00 UTC, 17:00 in Shanghai.
constexpr double kRowsNow = testsupport::VirtualClock::kDefaultStart;

// Each call builds a new record object. Tests that show the same record twice therefore keep the
// pointer instead of calling this again.
std::shared_ptr<OAFileCenterRecord> fileRecord(const std::string& id, const std::string& name, std::int64_t length)
{
    auto file = std::make_shared<OAFileCenterFile>();
    file->setFileID(id);
    file->setFileName(name);
    file->setFileSize(length);
    auto record = std::make_shared<OAFileCenterRecord>();
    record->setFile(file);
    return record;
}

// Compares PNG bytes rather than pointers, so two separately loaded copies of an image count as
// equal. A missing asset or an empty view gives false.
bool shows(const platform::ImageView& view, const std::string& name)
{
    auto expected = bundleImage(name);
    return expected && view.image() && view.image()->pngData() == expected->pngData();
}

// Files of a composer's attachment grid.
class TileOwner : public FileAndPhotoListViewDataSource, public FileAndPhotoListViewDelegate {
public:
    // Only the file section has rows; for any other section the grid is told 0.
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override
    {
        return type == kAttachmentSectionFile ? static_cast<std::int64_t>(records.size()) : 0;
    }
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        return records.at(static_cast<std::size_t>(row));
    }
    bool isEditableForListView(FileAndPhotoListView&) override { return editable; }
    // The record goes before true is returned, so the grid finds the shorter list when it asks for
    // its rows again. The noted row is the position at the moment of deletion.
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        records.erase(records.begin() + row);
        deleted.push_back(row);
        return true;
    }
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    std::vector<std::int64_t> deleted;
    bool editable = true;
};

class FileTilesAndRowsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The expected times are Shanghai wall clock times; without this they would depend on the
        // zone of the machine running the test.
        platform::TimeZone::setDefault("Asia/Shanghai");
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("3003"));
        QZClient::instance().setAccessToken("T1");
        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(store.openCommonDB());
        registerFilesScreens();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Alert boxes, the store with its hooks and the default time zone outlive the fixture object,
    // so each is put back here to keep one test from affecting the next.
    void TearDown() override
    {
        AlertBox::removeBoxes();
        store.closeDB();
        store.hooks().didOpenCommonDB = nullptr;
        store.hooks().clearUploadList = nullptr;
        platform::TimeZone::resetDefault();
    }

    // The order of these members matters: navigation is built from home and driver from window, so
    // home and window have to be declared first. The clock precedes them all, so they are created
    // at the fixed time.
    testsupport::VirtualClock clock { kRowsNow };
    testsupport::FakeRestService service;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> home = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> navigation = platform::NavigationController::create(home);
    platform::testing::ScreenDriver driver { window };

    // The folder picker on top with the disk's root listed.
    bool pickerListed()
    {
        // The cast gives null until the picker is the top controller, and data stays empty until
        // the listing is in. Waiting for the button text as well makes sure the next tap has a
        // target.
        return runUntil([&] {
            auto picker = std::dynamic_pointer_cast<NetDiskVC>(navigation->topViewController());
            return picker && !picker->data().empty() && driver.isShown("选择此文件夹");
        });
    }
};

TEST_F(FileTilesAndRowsTest, TheGridsFileTileShowsNameSizeAndDeletesOnlyInEditMode)
{
    auto owner = std::make_shared<TileOwner>();
    // The sizes are chosen for the label: 3 * 1024 * 1024 = 3145728 bytes must read "3.0M".
    owner->records = { fileRecord("F1", "周报.docx", 2048), fileRecord("F2", "预算.xls", 3 * 1024 * 1024) };
    auto grid = FileAndPhotoListView::create(platform::Rect(0, 0, 375, 300));
    grid->setDataSource(owner);
    grid->setDelegate(owner);
    home->view()->addSubview(grid);
    grid->reloadData();
    driver.settle();
    // The index is section, then row: { 1, 1 } is the second tile of the file section, the budget
    // sheet.
    auto tile = std::dynamic_pointer_cast<AddFileCollectionViewCell>(grid->collectionView()->cellForItem({ 1, 1 }));
    ASSERT_TRUE(tile) << "the grid's file tiles are the file subsystem's";
    EXPECT_TRUE(driver.isShown("周报.docx"));
    EXPECT_EQ(tile->fileNameLabel->text(), "预算.xls");
    EXPECT_EQ(tile->fileSizeLabel->text(), "3.0M");
    EXPECT_TRUE(shows(*tile->deleteFileImageView, AddFileCollectionViewCell::kDeleteImage));

    ASSERT_TRUE(driver.tap(tile->deleteFileButton));
    clock.advance(1);
    // Row 1 was tapped, so only the first record is left and { 1, 0 } below still refers to it.
    EXPECT_EQ(owner->deleted, std::vector<std::int64_t> { 1 });
    EXPECT_EQ(grid->collectionView()->numberOfItems(1), 1);

    // Out of edit mode the block goes: a tap that still reaches the hidden
    // button deletes nothing; the corner tells whether the file is here.
    auto first = std::dynamic_pointer_cast<AddFileCollectionViewCell>(grid->collectionView()->cellForItem({ 1, 0 }));
    ASSERT_TRUE(first);
    int runs = 0;
    // A block is passed together with false on purpose: the tile must drop it instead of keeping
    // it for later.
    first->setIsEditable(false, [&](platform::CollectionViewCell&) { ++runs; });
    EXPECT_TRUE(first->deleteFileButton->isHidden());
    // Called directly, because a hidden button cannot be reached through the driver.
    first->deleteFile();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(shows(*first->deleteFileImageView, AddFileCollectionViewCell::kNotCachedImage));
    const std::string cached = owner->records[0]->file()->getWorkFile()->cachePath();
    std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
    ASSERT_TRUE(platform::AtomicFile::write(cached, "downloaded"));
    // Has the tile look at the disk again now that the file exists; the earlier call had found
    // nothing at the cache path.
    first->setIsEditable(false, nullptr);
    EXPECT_TRUE(shows(*first->deleteFileImageView, AddFileCollectionViewCell::kCachedImage))
        << "downloaded since the tile was set up";

    // The same record again leaves the tile as it is.
    first->fileNameLabel->setText("touched");
    // The marker text tells the difference: had the tile been filled again, the label would be
    // back to the file's name.
    first->setRecord(owner->records[0]);
    EXPECT_EQ(first->fileNameLabel->text(), "touched");
}

TEST_F(FileTilesAndRowsTest, TheSearchResultRowPicksOrActsAndShowsTheHitsTime)
{
    // Created through the registry by interface name, so the registration is exercised too; the
    // next test constructs the row directly.
    auto row = std::dynamic_pointer_cast<SearchResultFileTableViewCell>(
        platform::InterfaceRegistry::instantiate(SearchResultFileTableViewCell::kInterfaceName));
    ASSERT_TRUE(row);
    row->setFrame({ { 0, 100 }, { 375, SearchResultFileTableViewCell::kHeight } });
    home->view()->addSubview(row);

    struct Case {
        double secondsAgo;
        const char* shown;
    };
    // 17:00 in Shanghai.
    for (const Case& c : { Case { 3600, "16:00" }, Case { 86400, "昨天" }, Case { 86400 * 40, "1-21" } }) {
        auto record = fileRecord("F1", "周报.docx", 2048);
        // The time is milliseconds as text. The cast to an integer matters, since to_string on a
        // double would append decimals. Counted back from 2 March 17:00, one hour gives 16:00, one
        // day gives yesterday, and 40 days give 21 January, shown as "1-21".
        record->file()->setTime(std::to_string(static_cast<std::int64_t>((kRowsNow - c.secondsAgo) * 1000)));
        row->setRecord(record);
        EXPECT_EQ(row->lastRecordTimeLabel->text(), c.shown);
    }
    auto record = fileRecord("F7", "方案 v2.pdf", 4096);
    row->setRecord(record);
    EXPECT_EQ(row->fileNameLabel->text(), "方案 v2.pdf");
    row->fileNameLabel->setText("touched");
    row->setRecord(record);
    EXPECT_EQ(row->fileNameLabel->text(), "touched") << "the same record is not shown again";

    // Without a block: the action button, no checkbox.
    driver.settle();
    EXPECT_FALSE(row->actionParentView->isHidden());
    EXPECT_TRUE(row->checkBoxContainerView->isHidden());

    // With one: the checkbox; a disabled row ignores taps and states.
    std::vector<bool> picks;
    // Setting a block is what switches the row into picking mode; each pick adds the new state to
    // the list.
    row->setBlock([&](const SearchResultFileTableViewCell::Record&, bool selected) { picks.push_back(selected); });
    driver.settle();
    EXPECT_TRUE(row->actionParentView->isHidden());
    EXPECT_FALSE(row->checkBoxContainerView->isHidden());
    // The content has to start to the right of the checkbox instead of lying under it.
    EXPECT_GE(row->mainParent->frame().origin.x, row->checkBoxContainerView->frame().size.width);
    row->select();
    row->select();
    // Each select() flips the state, so two calls report true and then false and leave the row
    // unselected.
    EXPECT_EQ(picks, (std::vector<bool> { true, false }));
    row->setIsRecordSelectionDisabled(true);
    // Setting the state from code is refused as well, not just the tap, and neither attempt
    // reaches the block: the count stays at 2.
    row->setIsRecordSelected(true);
    row->select();
    EXPECT_FALSE(row->isRecordSelected());
    EXPECT_EQ(picks.size(), 2u);
    EXPECT_TRUE(shows(*row->checkBoxImageView, "checkGrayBox.png"));
}

TEST_F(FileTilesAndRowsTest, TheSearchResultRowSavesToTheNetDiskOrSendsToAContact)
{
    // Nine "1" entries grant all the rights that NetDiskAccessTest checks, so the picker is not
    // held back by access.
    const Json rights = Json::array({ "1", "1", "1", "1", "1", "1", "1", "1", "1" });
    service.on("GET", "/api/onlinedisk/show/tenant",
        FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "ROOT" }, { "access", rights },
            { "children", Json::array() }, { "fileMetaDataDTOs", Json::array() } } } }));
    service.on("POST", "/api/onlinedisk/upload", FakeRestReply::json({ { "status", "0" }, { "data", nullptr } }));

    auto search = std::make_shared<platform::ViewController>();
    // Pushed on top of home, so that returning to the search can be told apart from falling back
    // to the root.
    navigation->pushViewController(search, false);
    auto row = std::make_shared<SearchResultFileTableViewCell>();
    row->setFrame({ { 0, 100 }, { 375, SearchResultFileTableViewCell::kHeight } });
    row->setRecord(fileRecord("F7", "方案.pdf", 4096));
    search->view()->addSubview(row);
    driver.settle();

    ASSERT_TRUE(driver.tap(row->actionButton));
    EXPECT_TRUE(driver.isShown("方案.pdf"));
    ASSERT_TRUE(driver.answerAlert(SearchResultFileTableViewCell::kSaveTitle));
    ASSERT_TRUE(pickerListed());
    ASSERT_TRUE(driver.tap("选择此文件夹"));
    ASSERT_TRUE(runUntil([&] { return driver.isShown(SearchResultFileTableViewCell::kSavedText); }));
    // Copied out of the request list, so later requests do not change what is checked. The upload
    // is the latest request at this point.
    const auto saved = service.requests().back();
    EXPECT_EQ(saved.path, "/api/onlinedisk/upload");
    // No folder was opened in the picker, so the target is the id that the root listing returned.
    EXPECT_EQ(saved.json().value()["folderId"], "ROOT");
    EXPECT_EQ(saved.json().value()["fileList"], Json::array({ "F7" }));
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), search) << "back on the search once saved";

    // A refusal is shown and the picker stays.
    AlertBox::removeBoxes();
    // Answers the same route with a refusal from here on; the text shown to the user must be the
    // message the server sent.
    service.on("POST", "/api/onlinedisk/upload", FakeRestReply::json({ { "status", "1" }, { "message", "空间不足" } }));
    ASSERT_TRUE(driver.tap(row->actionButton));
    ASSERT_TRUE(driver.answerAlert(SearchResultFileTableViewCell::kSaveTitle));
    ASSERT_TRUE(pickerListed());
    ASSERT_TRUE(driver.tap("选择此文件夹"));
    ASSERT_TRUE(runUntil([&] { return driver.isShown("空间不足"); }));
    EXPECT_NE(navigation->topViewController(), search);
    // The picker is still on top after the refusal, so the test has to go back to the search
    // itself before it can tap the row again.
    navigation->popToViewController(search.get(), false);
    driver.settle();

    ASSERT_TRUE(driver.tap(row->actionButton));
    ASSERT_TRUE(driver.answerAlert(SearchResultFileTableViewCell::kSendTitle));
    driver.settle();
    // Fatal on purpose: the title below means something only once a new screen has been pushed.
    ASSERT_NE(navigation->topViewController(), search);
    EXPECT_EQ(navigation->topViewController()->title(), "选择联系人") << "the contact picker";
}

} // namespace
