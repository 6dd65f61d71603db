/*
 * Tests the button bar and the attachment grid at the bottom of a compose screen, checking frames,
 * delegate calls and a screenshot. A test fills a ComposeAttachments object, hands it to a grid as
 * data source and delegate, reloads, and reads positions and cells back from the grid's collection
 * view. Taps go through a ScreenDriver on the fixture's window, so a view is added under the root
 * view and settled before it is tapped. Changes to the data show after reloadData, while a
 * deletion has to change the data before the delegate answers true.
 */
#include "SDK/customViews/attachments/AddCustomerCollectionCell.h"
#include "SDK/customViews/attachments/AddPhotoCollectionViewCell.h"
#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "SDK/customViews/attachments/FileAndSmallPhotoListView.h"
#include "SDK/customViews/compose/CustomInputAccessoryView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterRecord.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/ImageCache.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

using platform::Rect;

namespace {

// Writes the delegate calls into one list in arrival order, so a test compares a whole tap
// sequence at once and also notices extra or swapped calls. The receipt switch puts its new state
// into the entry.
class ToolbarRecorder : public CustomInputAccessoryViewDelegate {
public:
    void addImage() override { calls.push_back("addImage"); }
    void SelectFile() override { calls.push_back("SelectFile"); }
    void atMember() override { calls.push_back("atMember"); }
    void ConnectCRMCustom() override { calls.push_back("ConnectCRMCustom"); }
    void addVote() override { calls.push_back("addVote"); }
    void receiptButtonClick(bool on) override { calls.push_back(on ? "receipt on" : "receipt off"); }
    std::vector<std::string> calls;
};

// Attachments kept the way a compose screen keeps them.
class ComposeAttachments : public FileAndPhotoListViewDataSource, public FileAndPhotoListViewDelegate {
public:
    // Photos and customers are counted from their vectors, so the answer follows a push or erase
    // by itself. The question comes by type, not by section position, so it holds under any
    // section order. A type not listed here has no rows.
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override
    {
        switch (type) {
        case kAttachmentSectionPhoto: return static_cast<std::int64_t>(photoUrls.size());
        case kAttachmentSectionAttachment: return addTile ? 1 : 0;
        case kAttachmentSectionCustomer: return static_cast<std::int64_t>(customers.size());
        case kAttachmentSectionFile: return files;
        default: return 0;
        }
    }
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        // at() throws for a row past the end, so a grid that asks beyond the reported count fails
        // the test instead of reading stray memory.
        return photoUrls.at(static_cast<std::size_t>(row));
    }
    bool isEditableForListView(FileAndPhotoListView&) override { return true; }
    std::shared_ptr<CrmCustomer> customerAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        return customers.at(static_cast<std::size_t>(row));
    }
    // An empty order leaves the grid on its own arrangement, which most indices in these tests
    // assume: photos in section 0, files in 1, the add tile in 2 and customers in 3.
    std::vector<AttachmentSectionType> sectionOrderOfListView(FileAndPhotoListView&) override { return order; }

    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t row) override { taps.push_back("photo " + std::to_string(row)); }
    void didTapCustomAtIndex(FileAndPhotoListView&, std::int64_t row) override { taps.push_back("customer " + std::to_string(row)); }
    bool didDeleteCustomAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        // The customer leaves the vector before the method answers true, so the row count already
        // fits the item the grid is about to take away. The row must name an existing customer, as
        // erase checks no range.
        customers.erase(customers.begin() + row);
        taps.push_back("delete customer " + std::to_string(row));
        return true;
    }

    std::vector<std::string> photoUrls;
    std::vector<std::shared_ptr<CrmCustomer>> customers;
    std::vector<AttachmentSectionType> order;
    std::vector<std::string> taps;
    bool addTile = false;
    // A plain number with no list behind it here. A subclass that supplies file records has to
    // keep it equal to their count.
    std::int64_t files = 0;
};

class ComposeTest : public apptest::AppTest {
protected:
    // Members are built before this body runs, in the order they are declared, so window has to
    // stay above driver, which is constructed from it.
    ComposeTest()
    {
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // Source and delegate are set before the reload, which is what reads them. The grid is not
    // added to the root view here: tests that tap or draw do that themselves, while layout
    // attributes can be read without it. Even a height of 0 will do for those, as contentHeight
    // comes from the content.
    std::shared_ptr<FileAndPhotoListView> gridOf(double width, double height = 0)
    {
        auto grid = FileAndPhotoListView::create(Rect(0, 0, width, height));
        grid->setDataSource(attachments);
        grid->setDelegate(attachments);
        grid->reloadData();
        return grid;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<ComposeAttachments> attachments = std::make_shared<ComposeAttachments>();
};

// Reduces the bar to its tags in list order, so one comparison covers both which buttons exist and
// how they are ordered.
std::vector<int> tagsOf(const CustomInputAccessoryView& bar)
{
    std::vector<int> tags;
    for (const auto& button : bar.btns())
        tags.push_back(button->tag());
    return tags;
}

} // namespace

// The mode is a set of bits: 1, 2, 4, 8 and 16 bring the buttons tagged 0 to 4, and 32 brings the
// receipt switch. So 23 = 16 + 4 + 2 + 1 gives tags 0, 1, 2 and 4, and 55 is the same with the
// switch. Missing buttons leave no gap: mode 24 puts tags 3 and 4 at x 0 and 34.
TEST_F(ComposeTest, ToolbarBuildsItsButtonsInTheFixedOrder)
{
    struct Case {
        std::int64_t mode;
        std::vector<int> tags;
        bool receipt;
    } cases[] = {
        { 0, {}, false }, { 32, {}, true }, { 3, { 0, 1 }, false }, { 23, { 0, 1, 2, 4 }, false },
        { 55, { 0, 1, 2, 4 }, true }, { 63, { 0, 1, 2, 3, 4 }, true }, { 24, { 3, 4 }, false },
    };
    auto recorder = std::make_shared<ToolbarRecorder>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto bar = CustomInputAccessoryView::customInputAccessoryViewWithMode(c.mode, recorder);
        bar->setFrame(Rect(0, 0, 375, 47));
        bar->layoutIfNeeded();
        EXPECT_EQ(tagsOf(*bar), c.tags);
        // The strip is as wide as its buttons, 4 * 34 = 136 for four, and with none it still
        // exists at width 0. Its y centres it in the bar: (47 - 34) / 2 = 6.5.
        EXPECT_EQ(bar->btnBackgroundView()->frame(), Rect(10, 6.5, 34.0 * c.tags.size(), 34));
        EXPECT_EQ(bar->receiptBackgroundView() != nullptr, c.receipt);
        if (c.receipt) {
            // The switch is held against the right edge, 375 - 65 = 310, and the check image is
            // centred in its height, (34 - 18) / 2 = 8.
            EXPECT_EQ(bar->receiptBackgroundView()->frame(), Rect(310, 6.5, 65, 34));
            EXPECT_EQ(bar->receiptBackgroundView()->tag(), CustomInputAccessoryView::kReceiptContainerTag);
            EXPECT_EQ(bar->receiptCheckImage()->frame(), Rect(30, 8, 18, 18));
        }
        for (std::size_t i = 0; i < c.tags.size(); ++i)
            EXPECT_EQ(bar->btns()[i]->frame(), Rect(34.0 * i, 0, 34, 34));
    }

    // A second mode leaves only its own controls.
    auto bar = CustomInputAccessoryView::customInputAccessoryViewWithMode(63, recorder);
    // Switched on first so that the last check means something: going from mode 63 to 3 has to
    // clear the receipt state as well as remove its view.
    bar->setReceipt(true);
    bar->setCustomIAVMode(3);
    EXPECT_EQ(tagsOf(*bar), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(bar->btnBackgroundView()->subviews().size(), 2u);
    EXPECT_EQ(bar->receiptBackgroundView(), nullptr);
    EXPECT_FALSE(bar->receipt());
}

TEST_F(ComposeTest, ToolbarReportsTapsAndKeepsTheReceiptSwitch)
{
    auto recorder = std::make_shared<ToolbarRecorder>();
    auto bar = CustomInputAccessoryView::customInputAccessoryViewWithMode(63, recorder);
    bar->setFrame(Rect(0, 620, 375, 47));
    root->view()->addSubview(bar);
    driver.settle();
    // The buttons are tapped in tag order, 0 to 4, which ties each tag to the delegate method in
    // the same place of the list expected below.
    for (const auto& button : bar->btns())
        ASSERT_TRUE(driver.tap(button));
    // The image itself is kept, so the later check shows that the picture was swapped and not just
    // that the flag flipped.
    const auto unchecked = bar->receiptCheckImage()->image();
    ASSERT_TRUE(driver.tap("回执"));
    EXPECT_TRUE(bar->receipt());
    EXPECT_NE(bar->receiptCheckImage()->image(), unchecked);
    ASSERT_TRUE(driver.tap("回执"));
    EXPECT_FALSE(bar->receipt());
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "addImage", "SelectFile", "atMember", "ConnectCRMCustom",
                                                           "addVote", "receipt on", "receipt off" }));

    // A restored draft shows the switch on without telling anyone.
    recorder->calls.clear();
    bar->setReceipt(true);
    EXPECT_TRUE(bar->receipt());
    EXPECT_TRUE(recorder->calls.empty());

    // A delegate that implements nothing, or none at all: taps do nothing.
    auto silent = std::make_shared<CustomInputAccessoryViewDelegate>();
    bar->setDelegate(silent);
    ASSERT_TRUE(driver.tap(bar->addImageBtn()));
    bar->setDelegate({});
    ASSERT_TRUE(driver.tap(bar->voteBtn()));
}

TEST_F(ComposeTest, GridSizesPhotosFourToARowAndSkipsEmptySections)
{
    attachments->photoUrls = { "http://img/1", "http://img/2/small" };
    attachments->addTile = true;
    auto grid = gridOf(375);
    auto collection = grid->collectionView();
    // Sections without rows are still counted, so the indices stay put: the add tile is section 2
    // although section 1 is empty.
    EXPECT_EQ(collection->numberOfSections(), 5);
    EXPECT_EQ(collection->numberOfItems(0), 2);
    auto first = collection->layoutAttributesForItem({ 0, 0 });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame, Rect(12, 0, 80, 80));
    auto tile = collection->layoutAttributesForItem({ 2, 0 });
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->frame, Rect(0, 92, 375, 44)) << "after the photos' bottom inset of 12";
    // The photo row takes 80 plus its inset of 12, the tile 44, and another 12 closes the content,
    // 148 in all. The empty sections add nothing.
    EXPECT_DOUBLE_EQ(grid->contentHeight(), 92 + 44 + 12);
    // This is the frame of the first photo, not a box round both, and a section without rows gives
    // an empty rectangle.
    EXPECT_EQ(grid->sectionFrame(0), Rect(12, 0, 80, 80));
    EXPECT_EQ(grid->sectionFrame(1), Rect());

    // Placeholders until the small picture is in the cache.
    auto cell = std::dynamic_pointer_cast<AddPhotoCollectionViewCell>(collection->cellForItem({ 0, 0 }));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->imageView()->image());
    EXPECT_EQ(cell->imageView()->image()->size(), bundleImage("placeholder")->size());
    // The address comes back as the data source gave it, without the "/small" under which the
    // thumbnails are cached.
    EXPECT_EQ(grid->urlOfImageAtIndex(0), "http://img/1");

    // With no photos the add tile starts at the top with no left inset.
    attachments->photoUrls.clear();
    grid->reloadData();
    EXPECT_EQ(collection->layoutAttributesForItem({ 2, 0 })->frame, Rect(0, 0, 375, 44));

    // An order of the data source's own: files, photos, customers, add tile.
    attachments->order = { kAttachmentSectionFile, kAttachmentSectionPhoto, kAttachmentSectionCustomer,
                           kAttachmentSectionAttachment };
    attachments->photoUrls = { "http://img/1" };
    grid->reloadData();
    // Section 0 is the file section even with no files to show. The photo moves to section 1 and
    // the add tile, last in the order, to section 3.
    EXPECT_TRUE(grid->isFileSection(0));
    EXPECT_TRUE(grid->isPhotoSection(1));
    EXPECT_EQ(collection->numberOfItems(1), 1);
    EXPECT_EQ(collection->numberOfItems(3), 1);
    EXPECT_EQ(collection->numberOfItems(4), 0) << "no type past the given order";
    EXPECT_FALSE(grid->isVoteSection(4));

    auto small = FileAndSmallPhotoListView::create(Rect(0, 0, 375, 0));
    small->setDataSource(attachments);
    small->reloadData();
    // The small variant sizes its photos by the screen and not by its own frame, 65 for every 320
    // points of width, so a 375-point screen gives about 76.17. The order set above still applies,
    // which is why the photo is looked up in section 1.
    const double side = platform::MainScreen::bounds().size.width * 65 / 320;
    EXPECT_DOUBLE_EQ(small->collectionView()->layoutAttributesForItem({ 1, 0 })->frame.size.width, side);
}

TEST_F(ComposeTest, GridReportsTapsAndDeletesACustomerItsOwnerRemoved)
{
    attachments->photoUrls = { "http://img/1", "http://img/2", "http://img/3" };
    attachments->addTile = true;
    attachments->customers = { std::make_shared<CrmCustomer>(Json { { "id", "7" }, { "name", "杭州云帆科技" } }) };
    auto grid = gridOf(375, 500);
    // gridOf has already loaded once, so the settings made here are followed by a second reload
    // that sets the cells up with them.
    grid->setBCustomerEdit(true);
    grid->setRuntimeProperty(true);
    grid->reloadData();
    root->view()->addSubview(grid);
    driver.settle();

    auto collection = grid->collectionView();
    auto last = std::dynamic_pointer_cast<AddPhotoCollectionViewCell>(collection->cellForItem({ 0, 2 }));
    auto other = std::dynamic_pointer_cast<AddPhotoCollectionViewCell>(collection->cellForItem({ 0, 0 }));
    ASSERT_TRUE(last && other);
    EXPECT_EQ(last->imageView()->borderColor(), platform::Color::clear());
    EXPECT_EQ(other->imageView()->borderColor(), platform::Color::rgb(232, 235, 237));

    ASSERT_TRUE(driver.tap(collection->cellForItem({ 0, 1 })));
    // The add tile reports through didTapPhotoAtIndex with the row in its own section, so it
    // appears in the log as "photo 0".
    ASSERT_TRUE(driver.tap(collection->cellForItem({ 2, 0 })));
    ASSERT_TRUE(driver.isShown("关联客户: 杭州云帆科技"));
    ASSERT_TRUE(driver.tap(collection->cellForItem({ 3, 0 })));
    auto chip = std::dynamic_pointer_cast<AddCustomerCollectionCell>(collection->cellForItem({ 3, 0 }));
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->deleteBtn()->isHidden());
    // The button leads to didDeleteCustomAtIndex, which drops the customer and answers true, and
    // then the grid removes the item. An empty lastUpdateError shows that the collection's item
    // count and the data source agreed during that update.
    ASSERT_TRUE(driver.tap(chip->deleteBtn()));
    clock.advance(1);
    EXPECT_EQ(attachments->taps,
              (std::vector<std::string> { "photo 1", "photo 0", "customer 0", "delete customer 0" }));
    EXPECT_EQ(collection->numberOfItems(3), 0);
    EXPECT_TRUE(collection->lastUpdateError().empty()) << collection->lastUpdateError();
    EXPECT_FALSE(driver.isShown("关联客户: 杭州云帆科技"));
}

// A compose screen's bottom: the attachments above the bar, drawn for a
// person to look at.
TEST_F(ComposeTest, ComposeToolbarWithTheAttachmentGridPicture)
{
    const platform::Color colours[] = { platform::Color::rgb(64, 150, 220), platform::Color::rgb(240, 160, 60),
                                        platform::Color::rgb(90, 180, 120), platform::Color::rgb(200, 90, 110),
                                        platform::Color::rgb(140, 110, 200) };
    // Five photos at four to a row push the last one onto a second row. The thumbnails are stored
    // before the grid is loaded, so the first four are at hand when it asks for them.
    for (int i = 0; i < 5; ++i) {
        const std::string url = "http://img.example.com/p" + std::to_string(i);
        attachments->photoUrls.push_back(url);
        if (i < 4)  // the last one still loading
            ImageCache::sharedCache().storeImageForURL(platform::Image::solid({ 80, 80 }, colours[i], 2), url + "/small");
    }
    attachments->addTile = true;
    attachments->customers = { std::make_shared<CrmCustomer>(Json { { "id", "7" }, { "name", "杭州云帆科技" } }) };

    auto text = std::make_shared<platform::TextView>(Rect(0, 0, 375, 200));
    text->setText("本周工作汇报：完成了客户回访和合同整理，下周继续跟进。");
    root->view()->addSubview(text);
    auto grid = gridOf(375, 360);
    // gridOf places the grid at the origin; here it moves below the 200-point text and ends at
    // 560.
    grid->setFrame(Rect(0, 200, 375, 360));
    grid->setBCustomerEdit(true);
    grid->reloadData();
    root->view()->addSubview(grid);
    auto recorder = std::make_shared<ToolbarRecorder>();
    auto bar = CustomInputAccessoryView::customInputAccessoryViewWithMode(63, recorder);
    bar->setBackgroundColor(platform::Color::whiteColor());
    // Measured from the bottom edge, so the bar stays on it whatever height the root view has.
    bar->setFrame(Rect(0, root->view()->bounds().size.height - 47, 375, 47));
    root->view()->addSubview(bar);
    bar->setReceipt(true);
    driver.settle();

    const std::string path = (std::filesystem::current_path() / "uikit-compose-toolbar-grid.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    EXPECT_TRUE(std::filesystem::file_size(path) > 0);
}

namespace {

// The file subsystem's tile as far as the grid sees it.
class FileTileForGrid : public platform::CollectionViewCell, public AttachmentFileCell {
public:
    void setRecord(const std::shared_ptr<OAFileCenterRecord>& record) override { shownRecord = record; }
    // Keeps the callback instead of wiring it to a button, so a test starts a deletion by calling
    // onDelete with the tile itself.
    void setIsEditable(bool editable, std::function<void(platform::CollectionViewCell&)> completion) override
    {
        isEditable = editable;
        onDelete = std::move(completion);
    }
    std::shared_ptr<OAFileCenterRecord> shownRecord;
    bool isEditable = false;
    std::function<void(platform::CollectionViewCell&)> onDelete;
};

// Adds the file rows that the base class leaves out. records and the inherited files count
// describe the same list and have to change together.
class FileAttachments : public ComposeAttachments {
public:
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        return records.at(static_cast<std::size_t>(row));
    }
    bool didDeleteFileAtIndex(FileAndPhotoListView&, std::int64_t row) override
    {
        // A refusal leaves the records, the count and the log untouched, so the grid's items still
        // match the data.
        if (!handlesDelete)
            return false;
        // Record and count both go before true is returned, because the grid's row count comes
        // from files. Deleting row 1 of three leaves two records and files at 2; lowering just the
        // records would let the grid ask for a row that at() rejects.
        records.erase(records.begin() + row);
        --files;
        deleted.push_back(row);
        return true;
    }
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    std::vector<std::int64_t> deleted;
    bool handlesDelete = true;
};

} // namespace

TEST_F(ComposeTest, FileTilesGetTheirRecordAndDeleteOnlyWhatTheOwnerRemoved)
{
    // The grid gets its file tile through this registered name, so the builder is in place before
    // the grid exists. The registry outlives the test, hence the removal at the end.
    platform::InterfaceRegistry::registerBuilder("AddFileCollectionViewCell",
                                                 [](platform::Responder*) { return std::make_shared<FileTileForGrid>(); });
    auto files = std::make_shared<FileAttachments>();
    for (int i = 0; i < 3; ++i)
        files->records.push_back(std::make_shared<OAFileCenterRecord>());
    files->files = 3;
    auto grid = FileAndPhotoListView::create(platform::Rect(0, 0, 375, 400));
    grid->setDataSource(files);
    grid->setDelegate(files);
    grid->reloadData();
    auto collection = grid->collectionView();

    auto tileAt = [&](int row) { return std::dynamic_pointer_cast<FileTileForGrid>(collection->cellForItem({ 1, row })); };
    auto second = tileAt(1);
    ASSERT_TRUE(second);
    // Compared by pointer: the tile has to receive the very record at its row, not an equal one.
    EXPECT_EQ(second->shownRecord, files->records[1]);
    EXPECT_TRUE(second->isEditable);

    // An owner that does not take the deletion leaves the grid as it is.
    files->handlesDelete = false;
    second->onDelete(*second);
    EXPECT_EQ(collection->numberOfItems(1), 3);

    files->handlesDelete = true;
    // The same tile and callback are used again, so the earlier refusal must not have used them
    // up.
    second->onDelete(*second);
    clock.advance(1);
    EXPECT_EQ(files->deleted, std::vector<std::int64_t> { 1 });
    EXPECT_EQ(collection->numberOfItems(1), 2);
    EXPECT_TRUE(collection->lastUpdateError().empty()) << collection->lastUpdateError();
    platform::InterfaceRegistry::unregisterBuilder("AddFileCollectionViewCell");
}
