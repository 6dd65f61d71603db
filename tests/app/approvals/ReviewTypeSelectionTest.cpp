/*
 * Drives the screen where a user picks the form to fill in, with taps on the screen and canned
 * server replies. open() presents the selection in a navigation stack of its own and waits until
 * groups or an error message show. The tests then check the order and folding of the groups, and
 * that choosing a form or a fixed tile puts a composer in place of the selection. The grid test at
 * the end needs no server and measures the tiles alone.
 */
#include <string>
#include <vector>

#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/ReviewTypeSelectionCollectionView.h"
#include "approvals/ReviewTypeSelectionViewController.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/ui/Label.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/QZComposeAccountViewController.h"
#include "ComposerFixture.h"

namespace {

// Form ids and names are derived from the group name, so 行政 with 3 forms holds ids 行政-1 to 行政-3,
// shown as 行政表1 to 行政表3.
Json typeGroup(const std::string& name, int weight, int forms)
{
    Json children = Json::array();
    for (int i = 1; i <= forms; ++i)
        children.push_back({ { "id", name + "-" + std::to_string(i) }, { "name", name + "表" + std::to_string(i) } });
    return { { "name", name }, { "weight", std::to_string(weight) }, { "children", children } };
}

class ReviewTypeSelectionTest : public composertest::ComposerTest {
protected:
    // The groups are sent out of weight order (5, 1, 3), so a screen that kept the server's order
    // would fail. Pass false when the test has set its own reply for the list.
    void open(bool answer = true)
    {
        if (answer)
            routes.reply("GET", ReviewTypeSelectionViewController::kGroupsPath,
                testsupport::ApprovalRoutes::success(
                    { { "children", Json::array({ typeGroup("人事", 5, 1), typeGroup("行政", 1, 3), typeGroup("财务", 3, 0) }) } }));
        selection = std::make_shared<ReviewTypeSelectionViewController>();
        stack = platform::NavigationController::create(selection);
        navigation->presentViewController(stack, false);
        driver->settle();
        ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() >= 1; }));
        // Either outcome ends the wait: sections after a good reply, a toast after a failed one. A
        // toast left from an earlier open() would end it too soon.
        ASSERT_TRUE(testsupport::runUntil([&] {
            driver->settle();
            return !selection->cellDataInSection().empty() || !driver->toastText().empty();
        }));
        driver->settle();
    }
    double rowHeight(int section)
    {
        // A missing height reads as -1, so it can't be mistaken for the 0 of a closed group.
        return selection->heightForRow(*selection->tableView(), platform::IndexPath { section, 0 }).value_or(-1);
    }

    std::shared_ptr<ReviewTypeSelectionViewController> selection;
    std::shared_ptr<platform::NavigationController> stack;
};

TEST_F(ReviewTypeSelectionTest, GroupsComeByWeightWithTheFirstOpen)
{
    open();
    EXPECT_EQ(selection->title(), ReviewTypeSelectionViewController::kTitle);
    ASSERT_EQ(selection->cellDataInSection().size(), 3u);
    EXPECT_EQ(selection->cellDataInSection()[0]["name"], "行政");
    EXPECT_EQ(selection->cellDataInSection()[1]["name"], "财务");
    EXPECT_EQ(selection->cellDataInSection()[2]["name"], "人事");
    EXPECT_TRUE(selection->isExpanded(0));
    EXPECT_FALSE(selection->isExpanded(1));
    EXPECT_DOUBLE_EQ(rowHeight(0), 160) << "three forms fill two rows";
    EXPECT_DOUBLE_EQ(rowHeight(1), 0);
    EXPECT_TRUE(driver->isShown("行政表3"));
    EXPECT_FALSE(driver->isShown("人事表1"));
    EXPECT_EQ(selection->getPageCode(), "M00034");

    ASSERT_TRUE(driver->tap("财务"));
    driver->settle();
    EXPECT_TRUE(selection->isExpanded(1));
    // An open group without forms still takes one row of 80, which leaves room for its message.
    EXPECT_DOUBLE_EQ(rowHeight(1), 80);
    EXPECT_TRUE(driver->isShown(ReviewTypeSelectionViewController::kEmptyGroup));
    // The tap closes 行政, which also shows that opening 财务 had left it open: a tap on a closed
    // header would have opened it.
    ASSERT_TRUE(driver->tap("行政"));
    driver->settle();
    EXPECT_FALSE(selection->isExpanded(0));
    EXPECT_FALSE(driver->isShown("行政表1"));
}

TEST_F(ReviewTypeSelectionTest, AFormTakesTheScreensPlace)
{
    open();
    ASSERT_TRUE(driver->tap("行政表2"));
    driver->settle();
    // One controller in the stack means the selection was replaced, not covered, so there is no
    // way back to it from the composer.
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    auto composer = std::dynamic_pointer_cast<NormalReviewCreateViewController>(stack->topViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(longNavigationTitle(*composer), "行政表2");
    // The path is compared in its raw form, where 行政 is its six UTF-8 bytes in percent encoding.
    // The request goes out some time after the tap, hence the wait.
    ASSERT_TRUE(testsupport::runUntil([&] {
        for (const auto& request : service.requests())
            if (request.rawPath == "/api/options/%E8%A1%8C%E6%94%BF-2")
                return true;
        return false;
    })) << "the form's id is one encoded segment";
}

TEST_F(ReviewTypeSelectionTest, TheFixedTilesWorkEvenWhenTheListFails)
{
    // Set before open(false), which adds no reply of its own, so the first load meets the failure.
    routes.fail("GET", ReviewTypeSelectionViewController::kGroupsPath, "500", "服务器忙");
    open(false);
    EXPECT_EQ(driver->toastText(), ReviewTypeSelectionViewController::kLoadFailed);
    EXPECT_TRUE(selection->cellDataInSection().empty());
    ASSERT_TRUE(driver->tap("leaveTile"));
    driver->settle();
    auto composer = std::dynamic_pointer_cast<NormalReviewCreateViewController>(stack->topViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(longNavigationTitle(*composer), ReviewTypeSelectionViewController::kLeaveTitle);
    // Lets the composer finish its first run before its stack is dismissed below.
    ASSERT_TRUE(testsupport::runUntil([&] { return !composer->isFirstTimeRunning(); }));

    AlertBox::removeBoxes();
    navigation->dismissViewController(false);
    driver->settle();
    // The claim tile opens the claim composer by name, as in the app.
    registerApprovalScreens();
    // Builds a fresh selection and stack; the first pair was dismissed with the leave composer on
    // top.
    open();
    ASSERT_TRUE(driver->tap("reimburseTile"));
    driver->settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QZComposeAccountViewController>(stack->topViewController()))
        << "the claim composer in place of the selection";
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(ReviewTypeSelectionTest, AFormWithoutIdOpensNothing)
{
    open();
    // Calls openForm() directly, since no tile on the screen stands for such a form. The same
    // selection object must still be on top afterwards.
    selection->openForm({ { "name", "空" } });
    selection->openForm({ { "id", "" }, { "name", "空" } });
    selection->openForm(Json::array());
    driver->settle();
    EXPECT_EQ(stack->topViewController(), selection);
}

TEST(ReviewTypeSelectionGridTest, TwoTilesARow)
{
    // Rows of 80 are counted by rounding up, so 3 tiles need 2 rows, or 160. No tiles give 0 here;
    // the 80 of an empty open group comes from the selection screen.
    for (auto [count, height] : std::vector<std::pair<int, double>> { { 1, 80 }, { 2, 80 }, { 3, 160 }, { 0, 0 } }) {
        Json forms = Json::array();
        for (int i = 0; i < count; ++i)
            forms.push_back({ { "id", std::to_string(i) }, { "name", "表" } });
        auto grid = ReviewTypeSelectionCollectionView::initWithFrame({ { 0, 0 }, { 375, height } }, forms);
        EXPECT_DOUBLE_EQ(ReviewTypeSelectionCollectionView::heightForCount(forms.size()), height);
        EXPECT_EQ(grid->numberOfItems(*grid, 0), count);
    }
}

} // namespace
