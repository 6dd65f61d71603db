/*
 * Checks the expense claim screen: how items are grouped and summed, how a claim is saved, left
 * and deleted, and how stored claims are read. Items come in through the real editor where its
 * taps or fields matter, and through addItem where an item is merely needed. A save is followed in
 * two steps, the request appearing in the routes' sent list and isSaving turning false once the
 * reply is handled. A claim's id decides between POST and PUT, so several tests save, go back and
 * save again or start from a stored record.
 */
#include <string>
#include <vector>

#include "approvals/ApprovalScreens.h"
#include "baseViewController/NavigationAddition.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimCells.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReviewDetailVC.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "ClaimComposerFixture.h"

namespace {

using claimtest::ClaimComposerTest;

// Builds an item without the editor: the small category is the single child of the big one, the
// amount sits on the big one, and the ids serve as names too.
std::shared_ptr<QZSingleReimItem> claimItem(const std::string& big, const std::string& small, const std::string& amount)
{
    return std::make_shared<QZSingleReimItem>(Json { { "id", big }, { "name", big }, { "amount", amount },
        { "children", Json::array({ { { "id", small }, { "name", small }, { "children", Json::array() } } }) } });
}

// A stored claim of the user: travel with two items, meals with one.
Json storedClaim()
{
    // The amounts agree on both levels, 10 + 20 = 30 for travel and 8 for meals, so the claim
    // comes to 38 whichever level is summed.
    auto smallEntry = [](const std::string& id, const std::string& amount) {
        return Json { { "id", id }, { "name", id }, { "amount", amount }, { "children", Json::array() } };
    };
    return { { "id", "c1" }, { "type", "reimburse" }, { "owner", "1001" }, { "status", "0" },
        { "process", Json::array({ "2001", "2002" }) },
        { "categories",
            Json::array({ { { "id", "reimburse" },
                { "children",
                    Json::array({ { { "id", "travel" }, { "name", "差旅" }, { "amount", "30" },
                                      { "children", Json::array({ smallEntry("taxi", "10"), smallEntry("train", "20") }) } },
                        { { "id", "meals" }, { "name", "餐饮" }, { "amount", "8" },
                            { "children", Json::array({ smallEntry("lunch", "8") }) } } }) } } }) } };
}

TEST_F(ClaimComposerTest, ItemsOfOneBigCategoryMakeOneGroupWithItsExactTotal)
{
    auto claim = openClaim();
    EXPECT_EQ(claim->title(), QZComposeAccountViewController::kTitle);
    EXPECT_EQ(claim->reimRootId(), "reimburse");
    EXPECT_EQ(claim->sumLabel()->text(), "0.00");
    // 0.1 and 0.2 are chosen because their sum as doubles is not exactly 0.3, which would expose
    // careless adding.
    addItemThroughEditor(0, 0, "0.1");
    addItemThroughEditor(0, 1, "0.2");
    auto& table = *claim->tableView();
    ASSERT_EQ(table.numberOfSections(), 2) << "the total and one group";
    EXPECT_EQ(table.numberOfRows(1), 3) << "the big category row and two items";
    // Section 0 holds the total, so the first group is section 1, with its big category in row 0
    // and the items from row 1 on.
    auto big = std::dynamic_pointer_cast<reimBigItemTableViewCell>(table.cellForRow({ 1, 0 }));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->bigClassNameLabel()->text(), "差旅");
    EXPECT_EQ(big->sumLabel()->text(), "0.30");
    EXPECT_EQ(claim->sumLabel()->text(), "0.30");

    // Another big category opens a third section, and 0.30 + 12.5 gives 12.80.
    addItemThroughEditor(1, 0, "12.5");
    EXPECT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(claim->sumLabel()->text(), "12.80");
    EXPECT_TRUE(claim->dataHasBeenChanged());
}

TEST_F(ClaimComposerTest, NextTappedTwiceSavesOnceThenUpdatesAndOpensTheDetail)
{
    auto claim = openClaim();
    addItemThroughEditor(0, 0, "0.1");
    addItemThroughEditor(0, 1, "0.2");
    // Keeps the first save running, so that the repeated attempts below fall into it.
    auto gate = routes.hold("POST", "reimburse");
    ASSERT_TRUE(driver->tap(QZComposeAccountViewController::kNextTitle));
    // The result is not checked, as the button may already be disabled. The direct go2Next call
    // then passes the button by, so the screen itself must refuse the second save.
    driver->tap(QZComposeAccountViewController::kNextTitle);
    claim->go2Next();
    ASSERT_TRUE(waitForSent(1));
    EXPECT_TRUE(claim->isSaving());
    EXPECT_FALSE(claim->nextButton()->isEnabled()) << "no second save while one runs";
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return !claim->isSaving(); }));
    driver->settle();
    EXPECT_EQ(sentTo("POST", "reimburse"), 1u);
    Json body = routes.sent()[0].body();
    EXPECT_EQ(body["status"], "1");
    EXPECT_EQ(body["id"], "reimburse");
    // The raw text is searched because plain double adding would write 0.1 + 0.2 as
    // 0.30000000000000004. The dump below then shows that the amount is a number, since a string
    // would come out in quotes.
    EXPECT_EQ(routes.sent()[0].bodyText.find("0.30000000000000004"), std::string::npos);
    EXPECT_EQ(body["amount"].dump(), "0.3");
    auto detail = std::dynamic_pointer_cast<ReviewDetailVC>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(claim->reimId(), "r1");
    EXPECT_FALSE(claim->dataHasBeenChanged());

    navigation->popViewController(false);
    driver->settle();
    // The first save gave the claim the id r1, so this one updates that record.
    claim->go2Next();
    ASSERT_TRUE(waitForSent(2));
    EXPECT_EQ(routes.sent()[1].method, "PUT");
    EXPECT_EQ(routes.sent()[1].path, "reimburse/r1");
}

TEST_F(ClaimComposerTest, TheCategoryAndExplanationTypedInTheEditorAreSent)
{
    auto claim = openClaim();
    addItemThroughEditor(0, 0, "18", "机场往返");
    ASSERT_TRUE(driver->tap(QZComposeAccountViewController::kNextTitle));
    ASSERT_TRUE(waitForSent(1));
    ASSERT_TRUE(testsupport::runUntil([&] { return !claim->isSaving(); }));
    Json body = routes.sent()[0].body();
    // The outer children/0 is the big category and the inner one the item, whose typed fields lie
    // under properties by field id.
    EXPECT_EQ(jsonStringAtPath(body, "children/0/id"), "travel");
    EXPECT_EQ(jsonStringAtPath(body, "children/0/children/0/id"), "taxi");
    EXPECT_EQ(jsonStringAtPath(body, "children/0/children/0/properties/why"), "机场往返") << body.dump();
    EXPECT_TRUE(body["children"][0]["children"][0]["properties"].contains("d")) << "every field, filled or not";
}

TEST_F(ClaimComposerTest, TheLeaveSheetSavesAndClosesHalfASecondLater)
{
    auto claim = openClaim();
    addItemThroughEditor(1, 0, "8");
    ASSERT_TRUE(driver->tap(QZComposeAccountViewController::kCancelTitle));
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_TRUE(driver->findText(QZComposeAccountViewController::kDeleteClaimTitle));
    ASSERT_TRUE(driver->answerAlert(QZComposeAccountViewController::kSaveClaimTitle));
    // Both conditions are needed: isSaving is also false before the save begins, and the request
    // is listed before its reply has been handled.
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("POST", "reimburse") == 1 && !claim->isSaving(); }));
    driver->settle();
    EXPECT_EQ(driver->toastText(), QZComposeAccountViewController::kSavedMessage);
    EXPECT_TRUE(onStack(claim)) << "still there at once";
    // Read once the save is over, so the one further notification must fall within the half second
    // before the screen closes.
    const int before = listUpdates;
    driver->wait(0.5);
    EXPECT_FALSE(onStack(claim));
    EXPECT_EQ(listUpdates, before + 1);
}

TEST_F(ClaimComposerTest, ARefusedSaveShowsTheServersMessageAndKeepsTheClaim)
{
    auto claim = openClaim();
    addItemThroughEditor(1, 0, "8");
    routes.fail("POST", "reimburse", "40001", "报销金额超出本月额度");
    claim->go2Next();
    // A refused request is listed as sent too, so the count reaches 1 although nothing was stored.
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("POST", "reimburse") == 1 && !claim->isSaving(); }));
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "报销金额超出本月额度");
    EXPECT_EQ(alert->message(), QZComposeAccountViewController::kSaveFailedPrompt);
    ASSERT_TRUE(driver->answerAlert(QZComposeAccountViewController::kCancelTitle));
    EXPECT_TRUE(onStack(claim));
    // The refused save brought no id, so the claim still counts as new.
    EXPECT_TRUE(claim->isCreateMode());
    EXPECT_TRUE(claim->nextButton()->isEnabled());
}

TEST_F(ClaimComposerTest, NothingIsSavedWithoutItemsOrBeforeTheTreeLoaded)
{
    // The refusal is used up by the first load: the reload further down succeeds without its being
    // lifted.
    routes.fail("GET", "options/reimburse", "500", "服务器繁忙");
    auto claim = openClaim();
    EXPECT_FALSE(claim->addAcountButton()->isEnabled());
    EXPECT_EQ(driver->toastText(), "服务器繁忙");
    // Items and tree are both missing here, and the missing items are reported first.
    claim->go2Next();
    driver->settle();
    EXPECT_EQ(driver->toastText(), QZComposeAccountViewController::kNoItemsMessage);

    // Added directly, because the add button is disabled while there is no tree.
    claim->addItem(claimItem("meals", "lunch", "8"));
    const auto loads = requestsTo("options/reimburse");
    // With an item but no tree this saves nothing and starts one new load instead, which brings
    // the root id that the body needs.
    claim->go2Next();
    driver->settle();
    EXPECT_EQ(driver->toastText(), QZComposeAccountViewController::kTreeMissingMessage);
    ASSERT_TRUE(testsupport::runUntil([&] { return !claim->reimRootId().empty(); })) << "the tree is asked again";
    EXPECT_EQ(requestsTo("options/reimburse"), loads + 1);
    EXPECT_TRUE(routes.sent().empty());
    claim->go2Next();
    ASSERT_TRUE(waitForSent(1));
    EXPECT_EQ(routes.sent()[0].body()["id"], "reimburse");
}

TEST_F(ClaimComposerTest, DeletingItemsCountsAsAChangeAndTheStoredClaimCanBeDeleted)
{
    // The record has to be in place before the claim opens, since opening it by id fetches it.
    routes.addRecord(storedClaim());
    auto claim = openClaim(QZComposeAccountViewController::initWithReimId("c1"));
    // The groups are waited for on their own, as openClaim waits for isLoadingReim alone.
    ASSERT_TRUE(testsupport::runUntil([&] { return claim->accounts().size() == 2; }));
    driver->settle();
    EXPECT_EQ(claim->sumLabel()->text(), "38.00");
    EXPECT_EQ(claim->principalIds(), (std::vector<std::string> { "2001", "2002" }));
    EXPECT_FALSE(claim->dataHasBeenChanged());

    // The last item of meals, removed through its viewer's "删除".
    ASSERT_TRUE(driver->tap(claim->tableView()->cellForRow({ 2, 1 })));
    auto viewer = std::dynamic_pointer_cast<NormalReviewCreateViewController>(navigation->topViewController());
    ASSERT_TRUE(viewer && viewer->moreButton());
    EXPECT_EQ(longNavigationTitle(*viewer), "餐饮") << "titled with its big category";
    // Brings up the prompt that offers to delete the item.
    viewer->edit();
    driver->settle();
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kDeleteItemTitle));
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), claim);
    EXPECT_EQ(claim->accounts().size(), 1u) << "the emptied group goes";
    EXPECT_EQ(claim->tableView()->numberOfSections(), 2);
    // 38 less the lunch of 8 leaves the 30 of travel.
    EXPECT_EQ(claim->sumLabel()->text(), "30.00");
    EXPECT_TRUE(claim->dataHasBeenChanged()) << "leaving must not drop the deletion";

    ASSERT_TRUE(driver->tap(QZComposeAccountViewController::kCancelTitle));
    ASSERT_TRUE(driver->visibleAlert()) << "leaving asks";
    // The claim has the id c1, so deleting it sends a request and closes after the reply, where an
    // unsaved form would have nothing to delete on the server.
    ASSERT_TRUE(driver->answerAlert(QZComposeAccountViewController::kDeleteClaimTitle));
    ASSERT_TRUE(waitForSent(1));
    EXPECT_EQ(routes.sent()[0].method, "DELETE");
    EXPECT_EQ(routes.sent()[0].path, "reimburse/c1");
    ASSERT_TRUE(testsupport::runUntil([&] { return !claim->isSaving(); }));
    driver->settle();
    EXPECT_EQ(driver->toastText(), QZComposeAccountViewController::kDeletedMessage);
    driver->wait(0.5);
    EXPECT_FALSE(onStack(claim));
}

TEST_F(ClaimComposerTest, KeepsTheFirstHundredApproversAndRemembersThem)
{
    auto claim = openClaim();
    ASSERT_TRUE(driver->tap(claim->approversButton()));
    auto picker = std::dynamic_pointer_cast<QZContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), QZComposeAccountViewController::kApproversTitle);
    std::vector<std::string> ids;
    // Makes u0 to u100, one more than the limit, so u100 is dropped and u99 ends the list.
    for (int i = 0; i < 101; ++i)
        ids.push_back("u" + std::to_string(i));
    // Hands over the ids as a choice in the picker would, and also takes the picker off the stack.
    claim->pickApprovers(ids);
    driver->settle();
    EXPECT_EQ(driver->toastText(), "最多只能选择100个审批人");
    EXPECT_EQ(navigation->topViewController(), claim);
    ASSERT_EQ(claim->principalIds().size(), 100u);
    EXPECT_EQ(claim->principalIds().back(), "u99");

    // A claim without items is not saved, so one is added before the approvers are looked up under
    // the user's id.
    claim->addItem(claimItem("meals", "lunch", "8"));
    claim->go2Next();
    ASSERT_TRUE(waitForSent(1));
    EXPECT_EQ(reimclaim::storedPrincipalIds("1001").size(), 100u);
    auto next = QZComposeAccountViewController::create();
    EXPECT_EQ(next->principalIds().size(), 100u) << "a new claim starts with them";
}

TEST_F(ClaimComposerTest, TheTypeSelectionAndTheDetailOpenItByName)
{
    registerApprovalScreens();
    // An empty argument asks for a new claim, while "c1" below asks for the stored one.
    auto created = ScreenFactoryRegistry::make(QZComposeAccountViewController::kClassName, std::string());
    auto edited = std::dynamic_pointer_cast<QZComposeAccountViewController>(
        ScreenFactoryRegistry::make(QZComposeAccountViewController::kClassName, std::string("c1")));
    // Removed before the checks, since a failing ASSERT_ would leave the test at that point.
    composertest::unregisterApprovalScreens();
    EXPECT_TRUE(std::dynamic_pointer_cast<QZComposeAccountViewController>(created));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->reimId(), "c1");
}

} // namespace

namespace {

TEST_F(ClaimComposerTest, AStoredClaimOfAnyShapeGivesItsGroupsOrNone)
{
    struct Case {
        const char* what;
        Json claim;
        // The number of items in each group, in order: { 2, 1 } is travel with two and meals with
        // one, and an empty list means no groups.
        std::vector<std::size_t> groups;
    };
    Json twoRoots = storedClaim();
    // The second root is a copy of the first, so counting both would double the items and miss {
    // 2, 1 }.
    twoRoots["categories"].push_back(twoRoots["categories"][0]);
    const std::vector<Case> cases = {
        { "stored", storedClaim(), { 2, 1 } },
        { "only the first root counts", twoRoots, { 2, 1 } },
        { "no categories", { { "id", "c1" } }, {} },
        { "categories not a list", { { "categories", "x" } }, {} },
        { "no root", { { "categories", Json::array() } }, {} },
        { "root not an object", { { "categories", Json::array({ 5 }) } }, {} },
        { "children not a list", { { "categories", Json::array({ { { "children", "x" } } }) } }, {} },
        { "not an object", Json::array(), {} },
    };
    // The screens are neither pushed nor loaded, so the groups come from the dictionary alone.
    // EXPECT_EQ lets the remaining shapes run after a failure, and the text in what tells which
    // one failed.
    for (const auto& c : cases) {
        auto screen = QZComposeAccountViewController::initWithDictionary(c.claim);
        std::vector<std::size_t> sizes;
        for (const auto& group : screen->accounts())
            sizes.push_back(group.size());
        EXPECT_EQ(sizes, c.groups) << c.what;
    }
}

} // namespace
