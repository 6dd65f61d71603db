/*
 * Tests the attachment grid with an owner that keeps its photos, files, votes and customers in
 * plain lists. The fixture hands one such owner to the grid as both data source and delegate, so a
 * delete tapped on a chip changes the lists the grid then counts from. The tests compare the
 * owner's event log with the grid's item counts, which must stay in step after each removal. They
 * also check which sections count as first and last, and how a file without a record reaches its
 * tile.
 */
#include "SDK/customViews/attachments/AddCustomerCollectionCell.h"
#include "SDK/customViews/attachments/AddVoteCollectionCell.h"
#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "SDK/customViews/attachments/VoteModel.h"

#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using platform::Rect;

namespace {

// The attachments of a composed post: pictures, files and votes, in lists
// the owner keeps, as a compose screen keeps them.
class PostAttachments : public FileAndPhotoListViewDataSource, public FileAndPhotoListViewDelegate {
public:
    // Counts are taken from the lists on each call, so an erased entry is missing from the very
    // next answer. Photos are a bare number, as these tests need no pictures, and section types
    // not listed have no rows.
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override
    {
        switch (type) {
        case kAttachmentSectionPhoto: return photos;
        case kAttachmentSectionFile: return static_cast<std::int64_t>(files.size());
        case kAttachmentSectionVote: return static_cast<std::int64_t>(votes.size());
        case kAttachmentSectionCustomer: return static_cast<std::int64_t>(customers.size());
        default: return 0;
        }
    }
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        // A row outside the list makes at throw, so a stale row shows up as an exception and not
        // as a wrong file.
        return files.at(static_cast<std::size_t>(row));
    }
    std::shared_ptr<VoteModel> voteAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        return votes.at(static_cast<std::size_t>(row));
    }
    std::shared_ptr<CrmCustomer> customerAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        return customers.at(static_cast<std::size_t>(row));
    }
    bool isEditableForListView(FileAndPhotoListView&) override { return true; }
    // A row outside the list is refused with false and leaves no event, so a chip that reports an
    // old row is visible in the log as a missing delete. The name is logged before the erase,
    // while the row still points to this customer.
    bool didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        if (row < 0 || static_cast<std::size_t>(row) >= customers.size())
            return false;
        events.push_back("delete " + customers[static_cast<std::size_t>(row)]->name());
        customers.erase(customers.begin() + row);
        return true;
    }
    // Left empty, the grid uses its own order of sections; a filled list replaces it.
    std::vector<AttachmentSectionType> sectionOrderOfListView(FileAndPhotoListView&) override { return order; }
    void didTapVoteAtIndex(FileAndPhotoListView&, std::int64_t row) override { events.push_back("tap " + std::to_string(row)); }
    // The result tells the grid whether the owner gave the vote up. With takesDeletes off, neither
    // the list nor the log changes, which stands for an owner that refuses.
    bool didDeleteVoteAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        if (!takesDeletes)
            return false;
        events.push_back("delete " + votes.at(static_cast<std::size_t>(row))->voteTitle());
        votes.erase(votes.begin() + row);
        return true;
    }

    std::int64_t photos = 0;
    std::vector<AttachmentFileItem> files;
    std::vector<std::shared_ptr<VoteModel>> votes;
    std::vector<std::shared_ptr<CrmCustomer>> customers;
    std::vector<AttachmentSectionType> order;
    // Taps and accepted deletes share this one log, so its order is the order in which they
    // happened.
    std::vector<std::string> events;
    bool takesDeletes = true;
};

// The file subsystem's tile as far as the grid sees it.
class RecordingFileTile : public platform::CollectionViewCell, public AttachmentFileCell {
public:
    // Keeps the record that the grid passes in, so that a test can compare it by pointer.
    void setRecord(const std::shared_ptr<OAFileCenterRecord>& record) override { shown = record; }
    void setIsEditable(bool, std::function<void(platform::CollectionViewCell&)>) override { }
    std::shared_ptr<OAFileCenterRecord> shown;
};

class FileAndPhotoListViewVoteTest : public apptest::AppTest {
protected:
    FileAndPhotoListViewVoteTest()
    {
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Source and delegate are set before reloadData, which needs them for its counts. The settle
    // after adding the grid lets the cells be created, so cellForItem has something to return. A
    // test therefore fills the attachments before calling this.
    std::shared_ptr<FileAndPhotoListView> showGrid()
    {
        auto grid = FileAndPhotoListView::create(Rect(0, 100, 375, 300));
        grid->setDataSource(attachments);
        grid->setDelegate(attachments);
        grid->reloadData();
        root->view()->addSubview(grid);
        driver.settle();
        return grid;
    }
    // Section 4 is where votes sit in the grid's own order; with an order from the owner the
    // position can differ. A cell that is missing or of another type comes back as null.
    std::shared_ptr<AddVoteCollectionCell> voteCell(FileAndPhotoListView& grid, int row)
    {
        return std::dynamic_pointer_cast<AddVoteCollectionCell>(grid.collectionView()->cellForItem({ 4, row }));
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    // One object plays both data source and delegate, and the fixture holds on to it for as long
    // as the test runs.
    std::shared_ptr<PostAttachments> attachments = std::make_shared<PostAttachments>();
};

} // namespace

TEST_F(FileAndPhotoListViewVoteTest, VotesShowTheirTitlesReportTapsAndComeOffOneByOne)
{
    attachments->votes = { std::make_shared<VoteModel>(Json { { "id", "v1" }, { "title", "团建去哪里" } }),
                           std::make_shared<VoteModel>(Json { { "id", 2 }, { "title", "年会节目" } }) };
    // The second vote was given the number 2 as its id and not a string; the model turns it into
    // text.
    EXPECT_EQ(attachments->votes[1]->voteId(), "2");
    auto grid = showGrid();
    auto collection = grid->collectionView();
    ASSERT_EQ(collection->numberOfItems(4), 2);
    auto first = voteCell(*grid, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->votemode(), attachments->votes[0]);
    EXPECT_TRUE(driver.isShown("团建去哪里"));
    EXPECT_TRUE(driver.isShown("年会节目"));
    EXPECT_EQ(first->frame().size, (platform::Size { 375, 44 }));
    EXPECT_TRUE(driver.screenshot("attachment_grid_votes.png"));

    // Logs "tap 1", the row as the delegate hears it.
    ASSERT_TRUE(driver.tap(voteCell(*grid, 1)));
    // An owner that keeps the vote keeps it shown.
    attachments->takesDeletes = false;
    ASSERT_TRUE(driver.tap(first->deleteBtn()));
    // The owner answered false, so the grid must not take the cell out on its own.
    EXPECT_EQ(collection->numberOfItems(4), 2);

    // Off one by one: the chip left over reports the row it is at now.
    attachments->takesDeletes = true;
    // Fetched while it is still at row 1. After the first vote is gone it stands at row 0; if it
    // still reported 1, the owner's at(1) would throw on a list of one.
    auto second = voteCell(*grid, 1);
    ASSERT_TRUE(driver.tap(first->deleteBtn()));
    // The clock is virtual, so the removal gets its time only when the test advances it; counts
    // are read after that and a settle.
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(collection->numberOfItems(4), 1);
    ASSERT_TRUE(driver.tap(second->deleteBtn()));
    clock.advance(1);
    driver.settle();
    // Three entries for four taps: the refused delete was not logged.
    EXPECT_EQ(attachments->events, (std::vector<std::string> { "tap 1", "delete 团建去哪里", "delete 年会节目" }));
    EXPECT_EQ(collection->numberOfItems(4), 0);
    // Stays empty as long as the item counts before and after each removal agree with the rows
    // taken out.
    EXPECT_TRUE(collection->lastUpdateError().empty()) << collection->lastUpdateError();
    EXPECT_FALSE(driver.isShown("年会节目"));
}

TEST_F(FileAndPhotoListViewVoteTest, CustomerChipsComeOffOneByOneWithoutAReload)
{
    attachments->customers = { std::make_shared<CrmCustomer>(Json { { "id", "c1" }, { "name", "华东贸易" } }),
                               std::make_shared<CrmCustomer>(Json { { "id", "c2" }, { "name", "北方机械" } }) };
    auto grid = showGrid();
    auto collection = grid->collectionView();
    // Looks the cell up anew on each call, so chip(0) means whatever stands at row 0 at that time.
    // The test keeps the second chip in a variable to hold on to the same cell while its row
    // changes.
    auto chip = [&](int row) {
        return std::dynamic_pointer_cast<AddCustomerCollectionCell>(collection->cellForItem({ 3, row }));
    };
    ASSERT_EQ(collection->numberOfItems(3), 2);
    auto second = chip(1);
    ASSERT_TRUE(chip(0) && second);
    ASSERT_TRUE(driver.tap(chip(0)->deleteBtn()));
    clock.advance(1);
    driver.settle();
    ASSERT_EQ(collection->numberOfItems(3), 1);
    // The chip set up at row 1 is at row 0 now: a second quick delete takes
    // it off rather than being refused for a row that no longer exists.
    ASSERT_TRUE(driver.tap(second->deleteBtn()));
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(attachments->events, (std::vector<std::string> { "delete 华东贸易", "delete 北方机械" }));
    EXPECT_EQ(collection->numberOfItems(3), 0);
    EXPECT_TRUE(collection->lastUpdateError().empty()) << collection->lastUpdateError();
}

TEST_F(FileAndPhotoListViewVoteTest, FirstAndLastSectionsAreTheOuterOnesWithRows)
{
    struct Case {
        const char* name;
        std::int64_t photos;
        std::size_t votes;
        std::vector<AttachmentSectionType> order;
        // Positions are places in the order in force, not section types. In the grid's own order
        // photos are at 0 and votes at 4; with votes put first, votes are at 0 and photos at 1.
        // Sections without rows are passed over, so a lone vote is both first and last at 4.
        std::vector<int> first;  // positions answered true
        std::vector<int> last;
    };
    const Case cases[] = {
        { "nothing", 0, 0, {}, {}, {} },
        { "photos and a vote", 2, 1, {}, { 0 }, { 4 } },
        { "a vote alone", 0, 1, {}, { 4 }, { 4 } },
        { "votes first in the owner's order", 3, 1, { kAttachmentSectionVote, kAttachmentSectionPhoto }, { 0 }, { 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attachments->photos = c.photos;
        attachments->votes.assign(c.votes, std::make_shared<VoteModel>("v", "投票"));
        attachments->order = c.order;
        auto grid = showGrid();
        std::vector<int> first, last;
        // Runs from -1 to 5 to ask one step below the first position as well. The expected lists
        // hold neither end, so both must answer false.
        for (int position = -1; position <= 5; ++position) {
            if (grid->isFirstSection(position))
                first.push_back(position);
            if (grid->isLastSection(position))
                last.push_back(position);
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        // Each case shows a grid of its own, so the old one leaves the root view first.
        grid->removeFromSuperview();
    }
}

TEST_F(FileAndPhotoListViewVoteTest, ABareNetDiskFileIsShownInARecordOfItsOwn)
{
    // The grid gets its file tile by this name, so the builder must be registered before showGrid
    // creates the cells.
    platform::InterfaceRegistry::registerBuilder("AddFileCollectionViewCell",
                                                 [](platform::Responder*) { return std::make_shared<RecordingFileTile>(); });
    auto bare = std::make_shared<OAFileCenterFile>();
    auto shared = std::make_shared<OAFileCenterRecord>();
    attachments->files = { AttachmentFileItem(bare), AttachmentFileItem(shared) };
    auto grid = showGrid();
    auto tileAt = [&](int row) {
        return std::dynamic_pointer_cast<RecordingFileTile>(grid->collectionView()->cellForItem({ 1, row }));
    };
    ASSERT_TRUE(tileAt(0) && tileAt(1));
    ASSERT_TRUE(tileAt(0)->shown);
    // The bare file arrives wrapped in a record that points to the same file object, while an item
    // that already is a record is passed on unchanged.
    EXPECT_EQ(tileAt(0)->shown->file(), bare);
    EXPECT_EQ(tileAt(1)->shown, shared);
    // The registry is reached through static calls and outlives the fixture, so the name is
    // released for later tests.
    platform::InterfaceRegistry::unregisterBuilder("AddFileCollectionViewCell");
}
