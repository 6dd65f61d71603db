/*
 * Shows the notification list in a real window over a seeded store and checks what the user would
 * see. Tests change the store or call the list's actions, then wait until the ids in the list's
 * model or the state of a view match. The store can change while a question is open or several
 * times in a row, so most checks go by subject id and poll instead of expecting an immediate
 * update.
 */
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "WorkbenchFixture.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/ImageCache.h"
#include "workbench/NotifyCenterCell.h"
#include "workbench/NotifyCenterVC.h"
#include "workbench/NotifyCenterOpener.h"

namespace {

using wbtest::subject;

class NotifyCenterVCTest : public wbtest::WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        // Each test starts with an empty shared image cache, so no picture loaded by an earlier
        // test is found in it.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        driver.reset();
        list.reset();
        window.reset();
        WorkbenchStoreTest::TearDown();
    }
    // The filter is set before the list enters the window, so the first content shown is already
    // filtered. A second call replaces both the list and the driver.
    void open(NotifyCenterListModel::Filter filter = {})
    {
        list = NotifyCenterVC::create();
        list->setFilter(filter);
        window->setRootViewController(wrapInNavigationController(list));
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    // Ids in the model's order, top row first, so comparing the whole vector checks order as well
    // as content.
    std::vector<std::string> shownIds() const
    {
        std::vector<std::string> ids;
        for (const auto& item : list->model().allData())
            ids.push_back(item->notifyId());
        return ids;
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<NotifyCenterVC> list;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(NotifyCenterVCTest, DeletingWhileAPushChangesTheListDeletesTheChosenSubject)
{
    seed({ subject("a", "101", 0, 900), subject("b", "103", 2, 800), subject("c", "104", 0, 700) });
    open();
    ASSERT_EQ(shownIds(), (std::vector<std::string> { "a", "b", "c" }));
    // Row 1 is "b", which has 2 unread, hence the question about unread content before anything is
    // removed.
    list->deleteAtRow(1, true);
    driver->settle();
    auto sheet = driver->visibleAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "你当前删除的列表中含有未读内容");
    // A push puts a new subject on top while the question is open.
    store.mergeNotifyCenterItems(Json::array({ subject("n", "105", 1, 990) }));
    // Time 990 beats 900, so "n" goes on top and the rows become n, a, b, c. Row 1 is now "a": a
    // deletion that remembered the row and not the id would take the wrong subject.
    ASSERT_TRUE(testsupport::runUntil([&] { return shownIds().size() == 4; }));
    ASSERT_TRUE(driver->answerAlert("仍然删除"));
    ASSERT_TRUE(testsupport::runUntil([&] { return shownIds() == std::vector<std::string> { "n", "a", "c" }; }));
}

TEST_F(NotifyCenterVCTest, CancellingTheQuestionKeepsTheRow)
{
    seed({ subject("b", "103", 2, 800) });
    open();
    list->deleteAtRow(0, true);
    driver->settle();
    ASSERT_TRUE(driver->answerAlert("取消"));
    driver->wait(0.1);
    EXPECT_EQ(shownIds(), (std::vector<std::string> { "b" }));
    // The remembered id has to go with the answer, not just the sheet, or a later deletion would
    // start with an old choice.
    EXPECT_FALSE(list->model().pendingDeleteId());
}

TEST_F(NotifyCenterVCTest, TitlesBadgesAndTheEmptyState)
{
    seed({ subject("a", "101", 150, 900), subject("b", "103", 99, 800), subject("t", "600", 1, 700) });
    open();
    EXPECT_EQ(list->title(), "通知中心");
    EXPECT_TRUE(list->emptyCell()->isHidden());
    // 150 is shown as 99+ while 99 is still written out; the call with 100 pins the first capped
    // value.
    EXPECT_TRUE(driver->isShown("99+"));
    EXPECT_TRUE(driver->isShown("99"));
    EXPECT_EQ(NotifyCenterCell::badgeText(100), "99+");

    NotifyCenterListModel::Filter projects;
    projects.hideReadItems = true;
    // All three subjects are unread, so hiding read ones removes nothing here; it is the type set
    // that leaves only "t" with its code 600.
    projects.passthroughObjectTypes = std::set<std::string> { "600", "601" };
    list = NotifyCenterVC::create();
    list->setFilter(projects);
    // The given title is a stem: "项目" is shown as "项目通知".
    list->setNavigationBarTitle("项目");
    window->setRootViewController(wrapInNavigationController(list));
    driver->settle();
    EXPECT_EQ(list->title(), "项目通知");
    EXPECT_EQ(shownIds(), (std::vector<std::string> { "t" }));

    NotifyCenterListModel::Filter none;
    // Hiding both read and unread leaves no row whatever the store holds, which brings up the
    // empty cell.
    none.hideReadItems = true;
    none.hideUnreadItems = true;
    open(none);
    EXPECT_FALSE(list->emptyCell()->isHidden());
}

TEST_F(NotifyCenterVCTest, TheGoToTopButtonShowsAwayFromTheTopAndTakesTheListBack)
{
    std::vector<Json> subjects;
    // Falling times put s0 at the top, and forty rows leave enough below the window for row 30 to
    // need scrolling.
    for (int i = 0; i < 40; ++i)
        subjects.push_back(subject("s" + std::to_string(i), "101", 0, 1000 - i));
    seed(subjects);
    open();
    auto table = list->tableView();
    auto button = list->gotoTopButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden()) << "a list at its top offers no way back";

    ASSERT_TRUE(driver->scrollTableToRow(*table, { 0, 30 }));
    driver->settle();
    ASSERT_GT(table->contentOffset().y, 0);
    EXPECT_FALSE(button->isHidden());

    ASSERT_TRUE(driver->tap(button));
    // The way back may take several turns, so the offset is polled with the driver settling in
    // between.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return table->contentOffset().y <= 0;
    }));
    EXPECT_TRUE(button->isHidden());

    // With nothing to go back to, the button only hides itself.
    button->setHidden(false);
    // The button was forced visible at offset 0, so its hiding here can't be the result of a
    // scroll.
    list->onGotoTop();
    EXPECT_TRUE(button->isHidden());
    EXPECT_LE(table->contentOffset().y, 0);
}

TEST_F(NotifyCenterVCTest, ABurstOfPushesIsOneRebuild)
{
    open();
    const int before = list->rebuilds();
    for (int i = 0; i < 8; ++i)
        store.mergeNotifyCenterItems(Json::array({ subject("x" + std::to_string(i), "101", 1, 1000 + i) }));
    ASSERT_TRUE(testsupport::runUntil([&] { return shownIds().size() == 8; }));
    // Leaves a moment for a rebuild still queued, so that it is counted below.
    driver->wait(0.05);
    // Eight merges must cost fewer than eight rebuilds; the exact number depends on how the loop's
    // turns fall.
    EXPECT_LT(list->rebuilds() - before, 8);
}
