/*
 * Checks the work menu on a small 320 by 568 screen: which entries are shown, where they stand,
 * and what a tap records and opens. The fixture fixes the screen size before a menu is built,
 * since the expected positions depend on it, and counts how often the menu asks to be closed. Taps
 * are made by calling the entry methods directly. Usage events are written on other threads, so
 * they are awaited in the store and compared without regard to order.
 */
#include "work/menu/WorkMenuController.h"

#include <algorithm>

#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "SDK/utils/AmbushPoint/AmbushPointModel.h"
#include "app/work/FeedFixture.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "store/LocalCacheUsageEvents.h"
#include "work/QZComposeViewController.h"

class WorkMenuControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // Screen and window must agree and be set before the menu loads, as the grid is laid out
        // from them.
        platform::Screen::main().setSize(320, 568);
        window->setFrame(platform::Rect(0, 0, 320, 568));
    }
    void TearDown() override
    {
        // The screen object is shared, so the usual size is put back for tests that run later.
        platform::Screen::main().setSize(375, 667);
        FeedFixture::TearDown();
    }
    std::shared_ptr<WorkMenuController> showMenu()
    {
        auto menu = std::make_shared<WorkMenuController>();
        // Set before the push, so that no close request can be missed.
        menu->onClose = [this] { ++closed; };
        navigation->pushViewController(menu, false);
        driver->settle();
        return menu;
    }
    // Returns the codes once at least count events are stored. If the wait runs out it returns
    // what is there, and the caller's comparison reports the difference.
    std::vector<std::string> storedCodes(std::size_t count)
    {
        std::vector<std::string> codes;
        // Recording runs on threads of its own.
        testsupport::runUntil([&] { return LocalCache::instance().queryAllAmbush().size() >= count; });
        for (const auto& event : LocalCache::instance().queryAllAmbush())
            codes.push_back(event.a());
        return codes;
    }
    int closed = 0;
};

TEST_F(WorkMenuControllerTest, HidesTheAnnouncementEntryWithoutTheRight)
{
    auto menu = showMenu();
    // Button and label are separate views, so both have to be hidden.
    EXPECT_TRUE(menu->announceButton()->isHidden());
    EXPECT_TRUE(menu->announceButtonLabel()->isHidden());
    EXPECT_FALSE(driver->findText("写汇报")->isHidden());
    // No hole where it would stand: the next entry takes its cell, and so on.
    const auto report = driver->findText("写汇报")->frame();
    // Cells are as wide as a label and stand three to a row: report at x, attendance one width on,
    // the new task two widths on. The approval entry is the fourth and wraps back to x, one row
    // down.
    const auto attendance = driver->findText("外勤签到")->frame();
    EXPECT_DOUBLE_EQ(attendance.origin.y, report.origin.y);
    EXPECT_DOUBLE_EQ(attendance.origin.x, report.origin.x + report.size.width);
    EXPECT_DOUBLE_EQ(driver->findText("新建任务")->frame().origin.x, report.origin.x + 2 * report.size.width);
    EXPECT_DOUBLE_EQ(driver->findText("发起审批")->frame().origin.x, report.origin.x);
    EXPECT_GT(driver->findText("发起审批")->frame().origin.y, report.origin.y);
}

TEST_F(WorkMenuControllerTest, SevenButtonsAndMoreStandInACentredGrid)
{
    auto menu = std::make_shared<WorkMenuController>();
    menu->loadViewIfNeeded();
    // Relies on the report button being the first subview; the assertion stops the test if that
    // changes.
    auto report = std::dynamic_pointer_cast<platform::Button>(menu->view()->subviews().front());
    ASSERT_TRUE(report);
    const double fileTop = report->frame().origin.y;

    // Five visible (no announcement right): the file's layout stays.
    menu->layoutButtons();
    EXPECT_EQ(report->frame().origin.y, fileTop);

    // Two more make seven: three rows of 108 centred on the 568-point screen.
    for (int i = 0; i < 2; ++i) {
        // Placed two rows below the first, so the added buttons belong to a third row. With the
        // five already visible they make seven.
        auto extra = std::make_shared<platform::Button>(platform::Rect(10, fileTop + 2 * WorkMenuController::kRowHeight, 60, 60));
        menu->view()->addSubview(extra);
    }
    navigation->pushViewController(menu, false);
    driver->settle();
    // Three rows take 3 × 108 = 324 points; the remaining 568 − 324 = 244 is split evenly, so the
    // first row starts at 122.
    EXPECT_DOUBLE_EQ(report->frame().origin.y, (568 - 3 * WorkMenuController::kRowHeight) / 2);
    EXPECT_DOUBLE_EQ(report->frame().origin.y, 122);
    EXPECT_LT(menu->closeButton()->frame().origin.y + 44, 569) << "the close button stays";
}

TEST_F(WorkMenuControllerTest, EntriesRecordTheirUsageAndOpenTheirScreens)
{
    auto menu = showMenu();
    bool blockRan = false;
    menu->userTapBlock = [&] { blockRan = true; };
    menu->tapTask();
    menu->tapReview();
    menu->tapAttendances();
    EXPECT_EQ(closed, 3) << "the menu goes before the screen opens";
    // Each is recorded on a thread of its own: the order is not kept.
    auto codes = storedCodes(3);
    // Sorting gives the codes a fixed order, whichever thread finished first.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string> { "M10050", "M10051", "M10053" }));
    EXPECT_FALSE(blockRan) << "only the report entry runs the holder's block";

    // The report entry: the block, then the type chooser.
    driver->settle();
    // The three taps above may have left screens presented; they are removed one by one so that
    // the alert found later is the report chooser.
    while (driver->presentedController()) {
        driver->presentedController()->dismissViewController(false);
        driver->settle();
    }
    menu->tapReport();
    driver->settle();
    EXPECT_TRUE(blockRan);
    auto sheet = driver->visibleAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), QZComposeViewController::kChooserTitle);
}

TEST_F(WorkMenuControllerTest, ReportEntryWithoutABlockStillOpensTheChooserAndShareOpensNothing)
{
    auto menu = showMenu();
    // Sharing just shows a message: nothing is presented and the menu stays, so the close count
    // remains 0.
    menu->tapShare();
    EXPECT_EQ(boxText(), WorkMenuController::kShareComingMessage);
    EXPECT_FALSE(driver->presentedController());
    EXPECT_EQ(closed, 0);
    // No userTapBlock was set on this menu; the entry has to cope with that and go on to the
    // chooser.
    menu->tapReport();
    driver->settle();
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->title(), QZComposeViewController::kChooserTitle);
}
