/*
 * Drives the approval-flow chooser and the editor for new flows as a user would, with a fake
 * service behind them. The fixture pushes a ReviewDetailVC for one record, waits for its flows and
 * taps its flow row, which brings up ApprovalBPMTableView. The tests then pick, delete or create
 * flows and check both the requests sent and what the chooser hands back to the detail. The last
 * few present addReviewsTableView without a chooser. Replies arrive asynchronously, so a test
 * first waits for a visible effect with runUntil, then settles the screen, then reads it.
 */
#include <string>
#include <vector>

#include "approvals/ApprovalBPMTableView.h"
#include "approvals/ApprovalFlowCell.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/QZAddPrincipalsTableViewCell.h"
#include "approvals/ReimReviewSimpleCell.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/addReviewsTableView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "ComposerFixture.h"

namespace {

// Type "0" goes to the system flow, which the delete test finds undeletable, and "1" to the flows
// that can be deleted.
Json flowOf(const std::string& id, const std::string& title, const std::string& type)
{
    return { { "id", id }, { "title", title }, { "type", type } };
}

// The processId is left empty, so the detail has to take its choice from the loaded flows: it
// becomes "sys" when that flow is listed and stays "" when the list is empty.
Json flowRecord()
{
    return { { "id", "r7" }, { "type", "vacate" }, { "number", "SP-7" }, { "owner", "1001" }, { "status", "0" },
        { "processId", "" }, { "ownerInfo", { { "id", "1001" }, { "fullname", "王小明" } } },
        { "categories", Json::array({ { { "name", "请假单" }, { "children", Json::array() } } }) } };
}

class ApprovalFlowScreensTest : public composertest::ComposerTest {
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        registerApprovalScreens();
        // The flows must be in place before a detail is pushed, since it loads them then. The
        // order matters as well: the tests address "sys", "c1" and "c2" as rows 0, 1 and 2, with
        // the create row after them as row 3.
        routes.setFlows("vacate", Json::array({ flowOf("sys", "系统审批流", "0"), flowOf("c1", "我的流程", "1"),
                                      flowOf("c2", "出差流程", "1") }));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the screens are unregistered while the base fixture is still
        // up.
        composertest::unregisterApprovalScreens();
        ComposerTest::TearDown();
    }
    // The confirmation of the record with its flows loaded, then its flow
    // row tapped: the chooser on top with its list.
    std::shared_ptr<ApprovalBPMTableView> openChooser()
    {
        detail = std::make_shared<ReviewDetailVC>();
        detail->setDict(flowRecord());
        navigation->pushViewController(detail, false);
        driver->settle();
        // The flow list and the permission to define flows are separate replies in no fixed order,
        // so both are awaited before the row is tapped. The checks here are EXPECT because gtest's
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one; callers assert the returned pointer instead.
        EXPECT_TRUE(testsupport::runUntil([&] { return detail->processId() == "sys" && detail->canDefineFlow(); }));
        driver->settle();
        EXPECT_TRUE(driver->tap(detail->cellFor(ReviewDetailVC::Row::Flow)));
        driver->settle();
        auto chooser = std::dynamic_pointer_cast<ApprovalBPMTableView>(navigation->topViewController());
        EXPECT_TRUE(chooser);
        if (chooser) {
            // The chooser loads its own list after it appears. Row counts read before that would
            // miss the flows. This wait needs at least one flow, so a test with an empty list has
            // to open the chooser by hand.
            EXPECT_TRUE(testsupport::runUntil([&] { return chooser->total() > 0; }));
            driver->settle();
        }
        return chooser;
    }
    bool flowsAnswered() const
    {
        int gets = 0;
        for (const auto& request : service.requests())
            gets += request.path == "/api/vacate/reviews/r7";
        return gets >= 2;
    }
    // Gives null when the row holds another kind of cell, so callers should pass only rows that
    // show a flow.
    std::shared_ptr<ApprovalFlowCell> flowRow(ApprovalBPMTableView& chooser, int row)
    {
        return std::dynamic_pointer_cast<ApprovalFlowCell>(chooser.tableView()->cellForRow(platform::IndexPath { 0, row }));
    }
    // The flows' reply reached the detail: its indicator is going.
    bool flowsShown() const { return !platform::ProgressHUD::HUDForView(detail->view().get()); }
    // Reads the label in the row itself, so a test can tell a changed processId() from a changed
    // screen.
    std::string shownFlowText() const
    {
        return detail->cellFor(ReviewDetailVC::Row::Flow)->detailTextLabel()->text();
    }

    // Null until openChooser or a test fills it, and flowsShown and shownFlowText dereference it.
    // A test may replace it halfway, after which the helpers read the new screen.
    std::shared_ptr<ReviewDetailVC> detail;
};

TEST_F(ApprovalFlowScreensTest, ListsTheFlowsAndHandsThePickedOneBack)
{
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), ApprovalBPMTableView::kTitle);
    ASSERT_EQ(chooser->tableView()->numberOfRows(0), 4) << "three flows and the create row";
    // The mark follows the detail's current choice, "sys", which is row 0.
    EXPECT_TRUE(flowRow(*chooser, 0)->isChecked());
    EXPECT_FALSE(flowRow(*chooser, 1)->isChecked());
    EXPECT_TRUE(chooser->manageButton()->isEnabled());
    // Picking a row both hands the flow back and pops the chooser, with no separate confirmation.
    ASSERT_TRUE(driver->tap("出差流程"));
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(detail->processId(), "c2");
    EXPECT_EQ(shownFlowText(), "出差流程");
}

TEST_F(ApprovalFlowScreensTest, LeavingWithoutATapHandsBackTheMarkedFlowOrNone)
{
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    // Changes the detail behind the chooser's back, while the chooser still marks "sys". Without
    // this the detail would show the system flow anyway, and the check below could not tell a flow
    // handed back from one left alone.
    detail->pickFlow(flowOf("c1", "我的流程", "1"));
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_EQ(shownFlowText(), "系统审批流") << "the marked flow comes back";

    // A record whose flows come back empty chooses none: "请您选择审批流" stays.
    routes.setFlows("vacate", Json::array());
    navigation->popToRootViewController(false);
    driver->settle();
    // A new detail is needed because the old one already holds the three flows. The empty list is
    // set before the push so that this one loads it.
    detail = std::make_shared<ReviewDetailVC>();
    detail->setDict(flowRecord());
    navigation->pushViewController(detail, false);
    // The flows and the permission come back in either order: until the
    // flows have, the detail's indicator covers the rows and takes the tap.
    ASSERT_TRUE(testsupport::runUntil([&] { return detail->canDefineFlow() && flowsShown(); }));
    driver->settle();
    EXPECT_EQ(shownFlowText(), ReimReviewSimpleCell::kNoFlow);
    ASSERT_TRUE(driver->tap(detail->cellFor(ReviewDetailVC::Row::Flow)));
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return std::dynamic_pointer_cast<ApprovalBPMTableView>(navigation->topViewController()) != nullptr; }));
    auto empty = std::dynamic_pointer_cast<ApprovalBPMTableView>(navigation->topViewController());
    // With no flows there is no total() above zero to wait for, so this watches for the manage
    // button to be disabled: an empty list has nothing to manage.
    ASSERT_TRUE(testsupport::runUntil([&] { return flowsAnswered() && !empty->manageButton()->isEnabled(); }));
    driver->settle();
    EXPECT_EQ(empty->tableView()->numberOfRows(0), 1) << "only the create row";
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_EQ(shownFlowText(), ReimReviewSimpleCell::kNoFlow);
    EXPECT_EQ(detail->processId(), "");
    // With processId still "", submitting shows the request to choose a flow.
    detail->submit();
    driver->settle();
    EXPECT_EQ(driver->toastText(), kReviewChooseFlow);
}

TEST_F(ApprovalFlowScreensTest, ManagingDeletesOwnFlowsOnly)
{
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(driver->tap(ApprovalBPMTableView::kManageTitle));
    driver->settle();
    ASSERT_TRUE(chooser->isManaging());
    EXPECT_EQ(chooser->manageButton()->title(), ApprovalBPMTableView::kSaveTitle);
    EXPECT_EQ(chooser->tableView()->numberOfRows(0), 3) << "no create row while managing";
    EXPECT_TRUE(flowRow(*chooser, 0)->checkImage()->isHidden());

    auto& table = *chooser->tableView();
    // Calls the delegate method directly, as the table does when a row's delete is confirmed. Row
    // 0 is the system flow, which is refused on the device: a toast appears and no request goes
    // out.
    chooser->commitEditingStyle(table, platform::TableViewCellEditingStyle::Delete, platform::IndexPath { 0, 0 });
    driver->settle();
    EXPECT_EQ(driver->toastText(), ApprovalBPMTableView::kSystemUndeletable);
    EXPECT_TRUE(routes.sent().empty());

    // The detail now has "c2" while the chooser still marks "sys", and row 1, about to be deleted,
    // is "c1". The detail can therefore only return to the system flow if the chooser hands it
    // over after the delete.
    detail->pickFlow(flowOf("c2", "出差流程", "1"));
    chooser->commitEditingStyle(table, platform::TableViewCellEditingStyle::Delete, platform::IndexPath { 0, 1 });
    ASSERT_TRUE(waitForSent(1));
    // The row goes once the service has answered, taking the total from 3 to 2.
    ASSERT_TRUE(testsupport::runUntil([&] { return chooser->total() == 2; }));
    driver->settle();
    EXPECT_EQ(routes.sent()[0].method, "DELETE");
    EXPECT_EQ(routes.sent()[0].path, "vacate/reviews/c1");
    EXPECT_EQ(chooser->processId(), "sys") << "the system flow is the current one from now";
    EXPECT_EQ(shownFlowText(), "系统审批流") << "in the detail too";

    ASSERT_TRUE(driver->tap(ApprovalBPMTableView::kSaveTitle));
    driver->settle();
    EXPECT_FALSE(chooser->isManaging());
    // Two flows and the create row. The count was also 3 while managing, but then it was three
    // flows and no create row.
    EXPECT_EQ(chooser->tableView()->numberOfRows(0), 3);
}

TEST_F(ApprovalFlowScreensTest, AFailedDeleteKeepsTheList)
{
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooser->toggleManaging();
    // The failure has to be set up before the delete, or the request would be answered normally.
    // Row 2 below is "c2", matching this path.
    routes.fail("DELETE", "vacate/reviews/c2", "30100", "删除失败");
    chooser->commitEditingStyle(*chooser->tableView(), platform::TableViewCellEditingStyle::Delete,
        platform::IndexPath { 0, 2 });
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->toastText() == "删除失败"; }));
    // The list changes only on success, so the refused flow is still counted.
    EXPECT_EQ(chooser->total(), 3);
}

TEST_F(ApprovalFlowScreensTest, AnUnsafeTypeLoadsNothing)
{
    // The type becomes part of the request path, as in "vacate/reviews". A parent folder, a space
    // and an empty string must each be turned down before a request is built, so the request count
    // stays 0 for all three.
    for (const char* type : { "../x", "va cate", "" }) {
        auto chooser = std::make_shared<ApprovalBPMTableView>();
        chooser->setType(type);
        chooser->setApprovalId("r7");
        navigation->pushViewController(chooser, false);
        driver->settle();
        ASSERT_TRUE(testsupport::runUntil([&] { return !driver->toastText().empty(); })) << type;
        EXPECT_EQ(driver->toastText(), kReviewBadRequestMessage);
        EXPECT_EQ(service.requestCount(), 0u) << type;
        navigation->popViewController(false);
        driver->settle();
        // Clears the message, as otherwise the next type's wait could be met by the toast of the
        // one before.
        AlertBox::removeBoxes();
    }
}

TEST_F(ApprovalFlowScreensTest, ANewFlowIsSavedChosenAndTheStackReturnsToTheDetail)
{
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(driver->tap(std::string("+ ") + ApprovalBPMTableView::kCreateTitle));
    driver->settle();
    // The editor is presented over the navigation stack rather than pushed on it, so it is found
    // through the driver's top controller.
    auto editor = std::dynamic_pointer_cast<addReviewsTableView>(driver->topController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), addReviewsTableView::kTitle);
    EXPECT_EQ(editor->tableView()->numberOfRows(0), 1) << "only the add row";

    ASSERT_TRUE(driver->tap(addReviewsTableView::kSaveTitle));
    driver->settle();
    EXPECT_EQ(driver->toastText(), addReviewsTableView::kNoPrincipal);
    EXPECT_TRUE(routes.sent().empty());

    editor->setPrincipalIds({ "u2", "u3" });
    // Holding the reply keeps the first save in flight during the second tap, which must then be
    // ignored. The gate has to be taken before the first tap.
    auto gate = routes.hold("POST", "vacate/reviews");
    ASSERT_TRUE(driver->tap(addReviewsTableView::kSaveTitle));
    ASSERT_TRUE(driver->tap(addReviewsTableView::kSaveTitle));
    ASSERT_TRUE(waitForSent(1));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    gate->release();
    // The button is enabled again once the reply has been handled, which makes it the signal that
    // the save is over.
    ASSERT_TRUE(testsupport::runUntil([&] { return editor->saveButton()->isEnabled(); }));
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), detail) << "the chooser went too";
    EXPECT_FALSE(driver->presentedController());
    ASSERT_EQ(routes.sent().size(), 1u) << "a double tap sends once";
    EXPECT_EQ(routes.sent()[0].path, "vacate/reviews");
    EXPECT_EQ(routes.sent()[0].body(), (Json { { "process", Json::array({ "u2", "u3" }) } }));
    // The three flows and the new one. The detail takes the new flow as its choice without a
    // further tap.
    EXPECT_EQ(chooser->total(), 4);
    EXPECT_EQ(detail->processId(), "flow1");
    EXPECT_EQ(shownFlowText(), "自定义审批流");
}

TEST_F(ApprovalFlowScreensTest, TheEditorKeepsPositionsAndItsLimit)
{
    auto editor = std::make_shared<addReviewsTableView>();
    editor->setType("vacate");
    auto editorStack = platform::NavigationController::create(editor);
    navigation->presentViewController(editorStack, false);
    driver->settle();
    // Asks the editor for the cell instead of the table, so that rows far down the list, such as
    // 99, can be read too. A cell of another kind gives "-".
    auto label = [&](int row) {
        auto cell = std::dynamic_pointer_cast<QZAddPrincipalsTableViewCell>(
            editor->cellForRow(*editor->tableView(), platform::IndexPath { 0, row }));
        return cell ? cell->namedLabel()->text() : std::string("-");
    };

    editor->setPrincipalIds({ "a", "b", "c" });
    driver->settle();
    auto second = std::dynamic_pointer_cast<QZAddPrincipalsTableViewCell>(
        editor->tableView()->cellForRow(platform::IndexPath { 0, 1 }));
    ASSERT_TRUE(second);
    // Removes "b" from the middle. "c" moves up and is relabelled as the second handler, because
    // labels follow the position and not the person.
    second->deleteButtonClick();
    driver->settle();
    EXPECT_EQ(editor->principalIds(), (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(label(0), "第一经办人");
    EXPECT_EQ(label(1), "第二经办人");

    // Index 1 is within the two entries, so it replaces "c", and only the first of the picked ids
    // is used. Index 2 then equals the size and appends "f".
    editor->pickPrincipal(1, { "d", "e" });
    EXPECT_EQ(editor->principalIds(), (std::vector<std::string> { "a", "d" })) << "a change keeps its place";
    editor->pickPrincipal(2, { "f" });
    EXPECT_EQ(editor->principalIds().back(), "f");
    editor->pickPrincipal(3, {});
    EXPECT_EQ(editor->principalIds().size(), 3u) << "no pick adds nobody";

    std::vector<std::string> many(99, "u");
    editor->setPrincipalIds(many);
    driver->settle();
    EXPECT_EQ(editor->tableView()->numberOfRows(0), 100) << "the add row with 99";
    // Index 99 equals the size, so this appends the hundredth person. The row count stays at 100,
    // since the add row disappears as the person arrives; offersAddRow tells the two states apart.
    editor->pickPrincipal(99, { "last" });
    driver->settle();
    EXPECT_EQ(editor->tableView()->numberOfRows(0), 100) << "no add row at 100";
    EXPECT_FALSE(editor->offersAddRow());
    EXPECT_EQ(label(52), "第53经办人") << "positions past the product's 52 labels";
    EXPECT_EQ(label(99), "第100经办人");
    // The list is full, so a pick past its end is dropped.
    editor->pickPrincipal(100, { "more" });
    EXPECT_EQ(editor->principalIds().size(), 100u);
}

TEST_F(ApprovalFlowScreensTest, RowsOpenTheDirectoryPickerForOnePerson)
{
    auto editor = std::make_shared<addReviewsTableView>();
    editor->setType("vacate");
    auto stack = platform::NavigationController::create(editor);
    navigation->presentViewController(stack, false);
    driver->settle();
    editor->setPrincipalIds({ "u2" });
    driver->settle();
    struct Case {
        int row;
        const char* title;
    };
    // With one person listed, row 1 is the add row and row 0 the person. The picker's title tells
    // which of the two was opened.
    for (const auto& c : { Case { 1, addReviewsTableView::kAddTitle }, Case { 0, addReviewsTableView::kChangeTitle } }) {
        editor->didSelectRow(*editor->tableView(), platform::IndexPath { 0, c.row });
        driver->settle();
        auto picker = std::dynamic_pointer_cast<QZContactBookViewController>(stack->topViewController());
        ASSERT_TRUE(picker) << c.title;
        EXPECT_EQ(picker->title(), c.title);
        // Stands in for the picker's answer, which also pops the picker. Row 1 appends "u9" and
        // row 0 replaces "u2" with it, so the same person may be listed twice.
        editor->pickPrincipal(static_cast<std::size_t>(c.row), { "u9" });
        driver->settle();
        EXPECT_EQ(stack->topViewController(), editor);
    }
    EXPECT_EQ(editor->principalIds(), (std::vector<std::string> { "u9", "u9" }));
}

TEST_F(ApprovalFlowScreensTest, ARefusedSaveKeepsTheEditor)
{
    auto editor = std::make_shared<addReviewsTableView>();
    editor->setType("vacate");
    navigation->presentViewController(platform::NavigationController::create(editor), false);
    driver->settle();
    editor->setPrincipalIds({ "u2" });
    routes.fail("POST", "vacate/reviews", "30100", "保存失败");
    ASSERT_TRUE(driver->tap(addReviewsTableView::kSaveTitle));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->toastText() == "保存失败"; }));
    // The save button works again and the list is intact, so the user can retry without picking
    // people anew.
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(driver->topController(), editor);
    EXPECT_EQ(editor->principalIds().size(), 1u);
}

} // namespace
