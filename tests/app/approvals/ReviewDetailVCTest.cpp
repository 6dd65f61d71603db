/*
 * Drives the detail screen of a review inside a navigation stack and checks what it shows, what it
 * sends and where it leaves the user. A record is either loaded from the test routes by type and
 * id, or handed over whole, which opens the screen as a confirmation before submitting. Tests tap
 * titles or answer alerts, wait for the outcome, then compare routes.sent() with the expected
 * request. The stack normally starts as list, in-between screen, detail, so its size tells a
 * return to the list from a single step back. The last tests cover the screen registry and row
 * reuse in a long claim.
 */
#include <string>
#include <vector>

#include "approvals/ApproveWithCommentVC.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/ReviewItemListCells.h"
#include "approvals/QZMyAllReviewViewController.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimCells.h"
#include "approvals/ReviewDetailVC.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "baseViewController/ApprovalReturnTarget.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/PlaceholderTextView.h"
#include "SDK/customViews/OAActionButtonView.h"
#include "ComposerFixture.h"

namespace {

// A record of user 1001's (or another's), waiting in state "2" for the
// approver given.
Json detailRecord(const std::string& type, const std::string& owner, const std::string& status,
    const std::string& approver, Json properties = Json::object())
{
    // The properties end up inside the single category, which is where a test puts
    // "isCaseRequired". Claims replace that category's children with their own big categories and
    // items.
    return { { "id", "r7" }, { "type", type }, { "number", "SP-7" }, { "owner", owner }, { "approver", approver },
        { "status", status }, { "processId", "" },
        { "ownerInfo", { { "id", owner }, { "fullname", owner == "1001" ? "王小明" : "张三" } } },
        { "approverInfo", { { "id", approver }, { "fullname", "李四" } } },
        { "reviews", Json::array({ { { "result", "1" }, { "type", "0" } } }) },
        { "categories",
            Json::array({ { { "name", "请假单" }, { "properties", std::move(properties) },
                { "children",
                    Json::array({ { { "id", "reason" }, { "type", "text" }, { "name", "请假事由" }, { "weight", "1" },
                        { "value", "回家" } } }) } } }) } };
}

// The list (marked as a return target) at the root, then a screen between
// it and the detail, as when a detail was reached through other screens.
class ReviewDetailTest : public composertest::ComposerTest {
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        // The mark is what a finished action looks for when it leaves. With the in-between screen
        // on top of the list, returning to the mark differs from popping one screen.
        markAsApprovalReturnTarget(root);
        between = std::make_shared<platform::ViewController>();
        navigation->pushViewController(between, false);
        driver->settle();
    }

    // Opens a record the way the list would, by type and id, after giving it to the routes. Rows
    // appear only once the load is answered, hence the wait for them and the second settle for
    // what follows. The checks are EXPECT because an ASSERT can't be used in a function that
    // returns a value.
    std::shared_ptr<ReviewDetailVC> openRecord(const Json& record)
    {
        routes.addRecord(record);
        auto detail = std::make_shared<ReviewDetailVC>();
        detail->setObjType(record.value("type", std::string()));
        detail->setObjId(record.value("id", std::string()));
        navigation->pushViewController(detail, false);
        driver->settle();
        EXPECT_TRUE(testsupport::runUntil([&] { return !detail->rows().empty(); }));
        driver->settle();
        return detail;
    }
    // Opens a whole record for confirmation, without a load to wait for. Flows and the holiday
    // alert may still be on their way when this returns, so tests that need them wait themselves.
    std::shared_ptr<ReviewDetailVC> openConfirmation(const Json& record)
    {
        auto detail = std::make_shared<ReviewDetailVC>();
        detail->setDict(record);
        navigation->pushViewController(detail, false);
        driver->settle();
        return detail;
    }
    std::shared_ptr<ApproveWithCommentVC> reasonScreen() const
    {
        // Gives null when another kind of screen is on top, for example after a cancel.
        return std::dynamic_pointer_cast<ApproveWithCommentVC>(navigation->topViewController());
    }
    // Collects the titles of the buttons a user can see, in order. A missing bar and a bar with
    // both buttons hidden both give an empty list.
    std::vector<std::string> barTitles(ReviewDetailVC& detail) const
    {
        std::vector<std::string> titles;
        if (auto bar = detail.actionBar()) {
            for (auto button : { bar->button1(), bar->button2() })
                if (button && !button->isHidden())
                    titles.push_back(button->title());
        }
        return titles;
    }
    bool backAtList()
    {
        // One remaining controller means that just the list is left. The check polls because the
        // screens are popped after the answer arrives, not at the tap.
        return testsupport::runUntil([&] { return navigation->viewControllers().size() == 1; });
    }

    // Held by the fixture so that a test can push the same screen again after an action has popped
    // it.
    std::shared_ptr<platform::ViewController> between;
};

TEST_F(ReviewDetailTest, OffersTheActionsOfTheRecordsState)
{
    struct Case {
        std::string owner, status, approver;
        std::vector<std::string> bar;
        bool depute;
    };
    // The viewer is user 1001. In status "2" being the approver decides, so the same two buttons
    // appear whether 1001 or "u2" filed the record. In "0" and "10" ownership decides, and the
    // delegate button goes with the approver's bar alone.
    const std::vector<Case> cases = {
        { "1001", "2", "1001", { "驳回", "批准" }, true },
        { "u2", "2", "1001", { "驳回", "批准" }, true },
        { "1001", "0", "u3", { "删除", "编辑" }, false },
        { "1001", "10", "u3", { "删除" }, false },
        { "1001", "4", "u3", {}, false },
        { "u2", "4", "1001", {}, false },
        { "u2", "2", "u3", {}, false },
    };
    for (const auto& c : cases) {
        auto detail = openRecord(detailRecord("vacate", c.owner, c.status, c.approver));
        EXPECT_EQ(barTitles(*detail), c.bar) << c.owner << " " << c.status << " " << c.approver;
        EXPECT_EQ(detail->rightButton() != nullptr, c.depute) << c.owner << " " << c.status;
        if (c.depute) {
            EXPECT_EQ(detail->rightButton()->title(), ReviewDetailVC::kDeputeTitle);
        }
        // Pops the detail so that the next case opens on the same two screens.
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(ReviewDetailTest, ApproveSendsTheReasonAsTextAndReturnsToTheList)
{
    // The requirement comes as the text "1" here and as a number in the rejection test.
    auto detail = openRecord(detailRecord("vacate", "u2", "2", "1001", { { "isCaseRequired", "1" } }));
    ASSERT_TRUE(driver->tap(ReviewDetailVC::kApproveTitle));
    auto reason = reasonScreen();
    ASSERT_TRUE(reason);
    EXPECT_FALSE(reason->actionButton()->isEnabled()) << "a reason is required";
    reason->reasonView()->insertText("同意");
    // The text is inserted by code, so the change callback is called by hand; the button's state
    // is read right after it.
    reason->textViewDidChange(*reason->reasonView());
    ASSERT_TRUE(reason->actionButton()->isEnabled());
    ASSERT_TRUE(driver->tap("批准该审批"));
    ASSERT_TRUE(backAtList());
    driver->settle();

    auto sent = routes.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "vacate/r7/approval");
    // "agree" travels as the string "true". The JSON comparison is strict about types, so a
    // boolean would fail here.
    EXPECT_EQ(sent[0].body(), (Json { { "agree", "true" }, { "cause", "同意" } }));
    EXPECT_EQ(driver->toastText(), kReviewApproveSuccess);
    // At least one update is asked for, not an exact number, since the list may be told more than
    // once.
    EXPECT_GE(listUpdates, 1);
}

TEST_F(ReviewDetailTest, RejectNeedsNoReason)
{
    openRecord(detailRecord("vacate", "u2", "2", "1001", { { "isCaseRequired", 1 } }));
    ASSERT_TRUE(driver->tap(ReviewDetailVC::kRejectTitle));
    ASSERT_TRUE(reasonScreen());
    // The record demands a reason, but the demand binds approval alone: rejecting is possible with
    // an empty text, which is then sent as an empty "cause".
    EXPECT_TRUE(reasonScreen()->actionButton()->isEnabled());
    ASSERT_TRUE(driver->tap("驳回该审批"));
    ASSERT_TRUE(backAtList());
    EXPECT_EQ(routes.sent().at(0).body(), (Json { { "agree", "false" }, { "cause", "" } }));
}

TEST_F(ReviewDetailTest, ARefusedApprovalKeepsTheReasonScreenAndItsText)
{
    openRecord(detailRecord("vacate", "u2", "2", "1001"));
    // The failure is set up before the tap, so the first request already meets it. Its message
    // must reach the user unchanged.
    routes.fail("POST", "vacate/r7/approval", "30100", "审批单状态已变更");
    ASSERT_TRUE(driver->tap(ReviewDetailVC::kApproveTitle));
    auto reason = reasonScreen();
    reason->reasonView()->insertText("好");
    ASSERT_TRUE(driver->tap("批准该审批"));
    // The end of waiting marks that the refusal has been handled. Before that, the text and the
    // screen on top would prove nothing.
    ASSERT_TRUE(testsupport::runUntil([&] { return !reason->isWaiting(); }));
    driver->settle();
    EXPECT_EQ(driver->toastText(), "审批单状态已变更");
    EXPECT_EQ(navigation->topViewController(), reason);
    EXPECT_EQ(reason->reason(), "好");
    // Nothing changed on the service, so the list must not be told to refresh.
    EXPECT_EQ(listUpdates, 0);
}

TEST_F(ReviewDetailTest, ALateApprovalAfterCancelLeavesOnlyThroughTheList)
{
    auto detail = openRecord(detailRecord("vacate", "u2", "2", "1001"));
    // The held request stays unanswered until the gate is released, which leaves room to cancel
    // and move on while it is under way.
    auto gate = routes.hold("POST", "vacate/r7/approval");
    ASSERT_TRUE(driver->tap(ReviewDetailVC::kApproveTitle));
    std::weak_ptr<ApproveWithCommentVC> reason = reasonScreen();
    ASSERT_TRUE(driver->tap("批准该审批"));
    // Cancelling closes the reason screen but doesn't call the request back; its answer still
    // counts when it comes.
    ASSERT_TRUE(driver->tap(ApproveWithCommentVC::kCancelTitle));
    driver->settle();
    ASSERT_EQ(navigation->topViewController(), detail);
    // The user opens another screen from the detail meanwhile.
    auto other = std::make_shared<platform::ViewController>();
    navigation->pushViewController(other, false);
    driver->settle();

    gate->release();
    // The late success must clear the detail and the newly opened screen together. Popping a
    // single screen would remove the wrong one and leave an outdated detail showing.
    ASSERT_TRUE(backAtList());
    EXPECT_EQ(navigation->viewControllers().front(), root);
}

TEST_F(ReviewDetailTest, TheEnablingAnswerReachesOnlyTheScreenThatSent)
{
    openRecord(detailRecord("vacate", "u2", "2", "1001"));
    // The answer is held and not released in this test, so nothing but the notification can end
    // the waiting.
    routes.hold("POST", "vacate/r7/approval");
    ASSERT_TRUE(driver->tap(ReviewDetailVC::kApproveTitle));
    auto reason = reasonScreen();
    ASSERT_TRUE(driver->tap("批准该审批"));
    ASSERT_TRUE(reason->isWaiting());
    auto stranger = std::make_shared<ApproveWithCommentVC>();
    // The notification carries the screen it is meant for. Posted for a stranger it must be
    // ignored, or one screen's answer would unlock another that is still sending.
    platform::NotificationCenter::defaultCenter().post(kSetApproveWithCommentVCEnabledNotification, stranger.get());
    EXPECT_TRUE(reason->isWaiting());
    platform::NotificationCenter::defaultCenter().post(kSetApproveWithCommentVCEnabledNotification, reason.get());
    EXPECT_FALSE(reason->isWaiting());
}

TEST_F(ReviewDetailTest, DelegationRefusesTheFilerAndSendsTheModeAsANumber)
{
    struct Case {
        const char* choice;
        int mode;
        const char* button;
    };
    // Counts requests over both passes, because the routes keep the earlier ones; each pass
    // expects exactly one more.
    std::size_t count = 0;
    // The choice in the alert fixes both the mode sent and the caption of the confirm button: 0
    // hands the review on, 1 approves it and adds another approver.
    for (const auto& c : { Case { ReviewDetailVC::kDeputeOther, 0, "委托该审批" },
             Case { ReviewDetailVC::kApproveAndAdd, 1, "通过该审批" } }) {
        openRecord(detailRecord("vacate", "u2", "2", "1001"));
        ASSERT_TRUE(driver->tap(ReviewDetailVC::kDeputeTitle));
        ASSERT_TRUE(testsupport::runUntil([&] { return driver->visibleAlert() != nullptr; }));
        ASSERT_TRUE(driver->answerAlert(c.choice));
        ASSERT_TRUE(testsupport::runUntil([&] {
            return std::dynamic_pointer_cast<ReviewDeputeVC>(navigation->topViewController()) != nullptr;
        }));
        driver->settle();
        auto depute = std::dynamic_pointer_cast<ReviewDeputeVC>(navigation->topViewController());
        EXPECT_EQ(depute->confirmButton()->currentTitle(), c.button);
        EXPECT_FALSE(depute->confirmButton()->isEnabled());
        // The refusal must leave the button disabled as well as show the message, so a refused
        // pick can't be sent. The next contact, "u9", is accepted without reopening the screen.
        EXPECT_FALSE(depute->didPickContact("u2")) << "the filer";
        EXPECT_EQ(driver->toastText(), kReviewDeputeSelfRefused);
        EXPECT_FALSE(depute->confirmButton()->isEnabled());
        EXPECT_TRUE(depute->didPickContact("u9"));
        ASSERT_TRUE(depute->confirmButton()->isEnabled());
        driver->wait(2.5); // the message over the button goes
        ASSERT_TRUE(driver->tap(c.button));
        ASSERT_TRUE(waitForSent(++count));
        ASSERT_TRUE(backAtList()) << c.choice;
        auto sent = routes.sent().back();
        EXPECT_EQ(sent.path, "vacate/r7/depute");
        EXPECT_EQ(sent.body(), (Json { { "type", c.mode }, { "approverId", "u9" }, { "cause", "" } }));
        EXPECT_TRUE(sent.body()["type"].is_number());
        // The action has returned to the list, so the in-between screen is pushed again to give
        // the second pass the same starting stack.
        navigation->pushViewController(between, false);
        driver->settle();
    }
}

TEST_F(ReviewDetailTest, DeleteUsesTheApprovalPathForClaimsToo)
{
    std::size_t count = 0;
    // A claim is included because its other paths start with its type; deletion must go to
    // approval/r7 for both.
    for (const std::string type : { "vacate", "reimburse" }) {
        openRecord(detailRecord(type, "1001", "0", "u3"));
        ASSERT_TRUE(driver->tap(ReviewDetailVC::kDeleteTitle));
        ASSERT_TRUE(testsupport::runUntil([&] { return driver->visibleAlert() != nullptr; }));
        EXPECT_EQ(driver->visibleAlert()->message(), kReviewDeleteConfirm);
        ASSERT_TRUE(driver->answerAlert(ReviewDetailVC::kDeleteTitle));
        ASSERT_TRUE(waitForSent(++count));
        // Deleting takes one step back and leaves two screens, unlike approving, which returns to
        // the list. The stack is thus ready for the second pass as it stands.
        ASSERT_TRUE(testsupport::runUntil([&] { return navigation->viewControllers().size() == 2; })) << type;
        auto sent = routes.sent();
        EXPECT_EQ(sent.back().method, "DELETE");
        EXPECT_EQ(sent.back().path, "approval/r7");
        EXPECT_EQ(sent.back().body(), (Json { { "id", "r7" } }));
        driver->settle();
    }
}

TEST_F(ReviewDetailTest, AnUnsafeTypeSendsNothingAndSays)
{
    // The type becomes a segment of the request path, as in vacate/r7/approval, so "../options"
    // would name a different path. The unchanged count shows that the type is checked before
    // anything is sent.
    const std::size_t before = service.requestCount();
    auto detail = std::make_shared<ReviewDetailVC>();
    detail->setObjType("../options");
    detail->setObjId("r7");
    navigation->pushViewController(detail, false);
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->toastText() == kReviewBadRequestMessage; }));
    EXPECT_EQ(service.requestCount(), before);
    // The screen stays for about a second so that the message can be read, then goes back to the
    // list.
    driver->wait(1.1);
    EXPECT_TRUE(backAtList()) << "the detail leaves as after a failed load";
}

// The user's own record with no approver chosen yet. Its one holiday period makes the confirmation
// open with a warning that has to be answered before the other alerts.
Json confirmationRecord()
{
    auto record = detailRecord("vacate", "1001", "0", "");
    record["containFestivalPeriods"] = Json::array({ { { "start", "1798731000000" }, { "end", 1798891200000 } } });
    return record;
}

TEST_F(ReviewDetailTest, SubmitNeedsAFlowThenSendsItsId)
{
    // With no flows offered, none is chosen in advance, which is the state the first submit needs.
    routes.setFlows("vacate", Json::array());
    auto detail = openConfirmation(confirmationRecord());
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->message(), "请注意，以下时间区间包含了节假日：\n2026年12月31日 ~ 2027年1月2日");
    ASSERT_TRUE(driver->answerAlert(ReviewDetailVC::kHolidayButton));
    // Gives the answered warning time to go, so that the alerts awaited later are new ones.
    driver->wait(0.5);
    ASSERT_TRUE(detail->rightButton());
    EXPECT_EQ(detail->rightButton()->title(), ReviewDetailVC::kSubmitTitle);
    // Without a flow, submitting stops at a message: no question is asked and nothing is sent.
    detail->submit();
    driver->settle();
    EXPECT_EQ(driver->toastText(), kReviewChooseFlow);
    EXPECT_TRUE(routes.sent().empty());

    // Both answers use the same request and differ in the status: submitting sends "0" and saving
    // sends "1". Swapping them would file a record the user meant to keep, or the reverse.
    for (bool save : { false, true }) {
        detail->pickFlow({ { "id", "sys" }, { "title", "系统审批流" }, { "type", "0" } });
        detail->submit();
        ASSERT_TRUE(testsupport::runUntil([&] { return driver->visibleAlert() != nullptr; }));
        EXPECT_EQ(driver->visibleAlert()->title(), kReviewSubmitQuestion);
        ASSERT_TRUE(driver->answerAlert(save ? ReviewDetailVC::kSaveTitle : ReviewDetailVC::kSubmitTitle));
        // The number is a running total, so the second pass waits for the second request and
        // doesn't take the first for its own.
        ASSERT_TRUE(waitForSent(save ? 2 : 1));
        auto sent = routes.sent().back();
        EXPECT_EQ(sent.method, "PUT");
        EXPECT_EQ(sent.path, "vacate/r7/process");
        EXPECT_EQ(sent.body(), (Json { { "processId", "sys" }, { "status", save ? "1" : "0" } }));
        ASSERT_TRUE(backAtList());
        driver->settle();
        // The first pass has left the confirmation, so the second needs a new one, whose holiday
        // warning is answered at once. The comma keeps both steps under the condition.
        if (!save)
            detail = openConfirmation(confirmationRecord()), driver->answerAlert(ReviewDetailVC::kHolidayButton);
    }
}

TEST_F(ReviewDetailTest, OneActionAtATime)
{
    routes.setFlows("vacate", Json::array({ { { "id", "sys" }, { "title", "系统审批流" }, { "type", "0" } } }));
    auto record = detailRecord("vacate", "1001", "0", "");
    auto detail = openConfirmation(record);
    // The single flow on offer is taken without a pick, so the test can submit once its id has
    // arrived. The record has no holiday period, so no warning is in the way.
    ASSERT_TRUE(testsupport::runUntil([&] { return detail->processId() == "sys"; }));
    // Holding the answer keeps the action running while the second attempt is made.
    auto gate = routes.hold("PUT", "vacate/r7/process");
    detail->submit();
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->visibleAlert() != nullptr; }));
    ASSERT_TRUE(driver->answerAlert(ReviewDetailVC::kSubmitTitle));
    ASSERT_TRUE(testsupport::runUntil([&] { return detail->isActing(); }));
    EXPECT_FALSE(detail->rightButton()->isEnabled());
    // Called directly, this goes past the disabled button, so it tests the screen's own guard.
    // Without that guard a second question would appear and could lead to a second request.
    detail->submit();
    driver->settle();
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    gate->release();
    ASSERT_TRUE(backAtList());
    EXPECT_EQ(routes.sent().size(), 1u);
}

TEST_F(ReviewDetailTest, DisabledCustomFlowsHideTheArrow)
{
    routes.setFlows("vacate", Json::array({ { { "id", "sys" }, { "title", "系统审批流" }, { "type", "0" } } }));
    // The flows on offer are the same in both passes, so the arrow can differ only through the
    // switch.
    for (bool enabled : { true, false }) {
        routes.setCustomFlowsEnabled("vacate", enabled);
        auto detail = openConfirmation(detailRecord("vacate", "1001", "0", ""));
        ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() >= 2 && detail->canDefineFlow() == enabled; }));
        driver->wait(0.2);
        EXPECT_EQ(detail->isFlowArrowShown(), enabled);
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(ReviewDetailTest, ShowsAClaimsItemsWithTheirAmountTexts)
{
    // The record is paid, belongs to someone else and waits for nobody present, so no action bar
    // is expected.
    auto record = detailRecord("reimburse", "u2", "9", "u3");
    record["categories"][0]["amount"] = "300";
    record["categories"][0]["children"] = Json::array({ { { "id", "b1" }, { "name", "差旅" }, { "amount", "300" },
        { "weight", "1" },
        { "children", Json::array({ { { "id", "s1" }, { "name", "交通费" }, { "amount", "119.99" } },
                          { { "id", "s2" }, { "name", "住宿费" }, { "amount", "180.01" } } }) } } });
    auto detail = openRecord(record);
    // One row for the big category and one for each of its two items, whose amounts 119.99 and
    // 180.01 add up to the 300.00 in the heading.
    ASSERT_EQ(detail->formRowCount(), 3u);
    EXPECT_TRUE(driver->isShown("￥300.00"));
    EXPECT_TRUE(driver->isShown("119.99"));
    EXPECT_TRUE(driver->isShown("180.01"));
    EXPECT_TRUE(driver->isShown("已付款")) << "the paid mark";
    EXPECT_TRUE(detail->actionBar() == nullptr);
}

TEST_F(ReviewDetailTest, AnItemRowOpensTheItemReadOnlyWithItsFields)
{
    // As the service keeps a submitted claim: the big category, its small
    // one with the fields filled from what the composer sent.
    auto record = detailRecord("reimburse", "1001", "2", "u3");
    record["categories"][0]["amount"] = "35.5";
    record["categories"][0]["children"] = Json::array({ { { "id", "b1" }, { "name", "差旅" }, { "amount", "35.5" },
        { "children",
            Json::array({ { { "id", "s1" }, { "name", "打车" }, { "amount", "35.5" },
                { "children",
                    Json::array({ { { "id", "why" }, { "type", "text" }, { "name", "报销说明" },
                                      { "value", "去客户公司开会" } },
                        { { "id", "files" }, { "type", "attachment" }, { "name", "附件" },
                            { "value", Json::array({ { { "id", "f9" }, { "name", "发票.jpg" }, { "length", "2048" } } }) } } }) } } }) } } });
    auto detail = openRecord(record);
    // Row 0 is the big category, so the first item is at row 1.
    ASSERT_TRUE(detail->itemAt(1));
    ASSERT_TRUE(driver->tap("打车"));
    auto viewer = std::dynamic_pointer_cast<NormalReviewCreateViewController>(navigation->topViewController());
    ASSERT_TRUE(viewer) << "the item's own screen, not a placeholder";
    driver->settle();
    EXPECT_FALSE(viewer->canEdit());
    // The record is the user's own, but opening an item from the detail is for reading, so there
    // is no button to save with.
    EXPECT_FALSE(viewer->rightButton()) << "nothing to change from the detail";
    // The title joins the big category and the item, both taken from the record.
    EXPECT_EQ(viewer->categoryCell()->textField()->text(), "差旅>打车");
    EXPECT_EQ(viewer->reimMoneyCell()->textField()->text(), "35.5");
    EXPECT_TRUE(driver->isShown("去客户公司开会"));
    // The file's row is drawn by the files feature, not linked here: the
    // row's own list holds it.
    std::shared_ptr<ReviewTableViewCell_attachment> files;
    for (const auto& cell : viewer->otherCells())
        if (auto attachment = std::dynamic_pointer_cast<ReviewTableViewCell_attachment>(cell))
            files = attachment;
    ASSERT_TRUE(files);
    ASSERT_EQ(files->selectedFiles().size(), 1u);
    // Looks for the name in the dumped JSON instead of comparing the whole value. The dump keeps
    // non-ASCII characters as they are, so the Chinese name can be found directly.
    EXPECT_NE(files->getCellInput().dump().find("发票.jpg"), std::string::npos);
}

TEST_F(ReviewDetailTest, ASavedClaimConfirmsWithItsItems)
{
    auto record = detailRecord("reimburse", "1001", "0", "");
    record["categories"][0]["amount"] = "120.00";
    record["categories"][0]["children"] = Json::array({ { { "id", "b1" }, { "name", "差旅" }, { "amount", "120.00" },
        { "children", Json::array({ { { "id", "s1" }, { "name", "交通费" }, { "amount", "120.00" } } }) } } });
    auto detail = openConfirmation(record);
    driver->settle();
    // A confirmation builds its rows from the record it was handed, so the items must be there
    // without a load.
    ASSERT_EQ(detail->formRowCount(), 2u) << "the big category and its item";
    EXPECT_TRUE(detail->itemAt(1));
    EXPECT_TRUE(driver->isShown("￥120.00"));
}

} // namespace

namespace {

TEST(ApprovalScreensTest, TheRegistryMakesTheDetailInBothModesAndTheList)
{
    // The registry is shared by the whole test program, so the screens are taken out again at the
    // end.
    registerApprovalScreens();
    // The type of the argument selects the mode: a JSON record opens a confirmation, while a type
    // and id pair opens a record to be loaded. Both use the same class name.
    auto confirm = std::dynamic_pointer_cast<ReviewDetailVC>(
        ScreenFactoryRegistry::make(ReviewDetailVC::kClassName, Json { { "id", "r1" }, { "type", "vacate" } }));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->isConfirmation());
    auto record = std::dynamic_pointer_cast<ReviewDetailVC>(
        ScreenFactoryRegistry::make(ReviewDetailVC::kClassName, ReviewRecordRef { "reimburse", "c9" }));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isConfirmation());
    EXPECT_EQ(record->objType(), "reimburse");
    EXPECT_EQ(record->objId(), "c9");
    auto list = std::dynamic_pointer_cast<QZMyAllReviewViewController>(
        ScreenFactoryRegistry::make(QZMyAllReviewViewController::kClassName, true));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->showMyApprovePage());
    composertest::unregisterApprovalScreens();
}

} // namespace

namespace {

// A claim of several big categories, each item with an amount of its own, so
// a row showing another row's item or height is seen.
Json longClaim(int bigs, int itemsEach)
{
    // The items share one name and differ in amount. With 20 items per category, item 3 of
    // category 2 costs 100 + 2 * 20 + 3, that is 143.25, so a mixed-up row shows in its money
    // text.
    auto record = detailRecord("reimburse", "1001", "0", "");
    Json categories = Json::array();
    for (int b = 0; b < bigs; ++b) {
        Json items = Json::array();
        for (int i = 0; i < itemsEach; ++i)
            items.push_back({ { "id", "s" + std::to_string(b) + "-" + std::to_string(i) }, { "name", "交通费" },
                { "amount", std::to_string(100 + b * itemsEach + i) + ".25" } });
        categories.push_back({ { "id", "b" + std::to_string(b) }, { "name", "类别" + std::to_string(b) },
            { "amount", std::to_string(1000 + b) }, { "weight", std::to_string(b) }, { "children", items } });
    }
    record["categories"][0]["children"] = categories;
    return record;
}

// Adds a check of the visible rows that can be repeated at any scroll position.
class ReviewDetailClaimRowsTest : public ReviewDetailTest {
protected:
    // Every row on screen shows its own item (or big category) at its own
    // height, and sits where the rows above it end.
    void expectShownRowsMatch(ReviewDetailVC& detail)
    {
        auto table = detail.tableView();
        int checked = 0;
        for (const auto& cell : table->visibleCells()) {
            auto path = table->indexPathForCell(*cell);
            ASSERT_TRUE(path);
            // The form's rows are in section 1; rows of other sections have no claim item to
            // compare.
            if (path->section != 1)
                continue;
            ++checked;
            const auto row = static_cast<std::size_t>(path->row);
            // A big category has no item of its own, so a null here decides which kind of cell the
            // row must hold.
            if (auto item = detail.itemAt(row)) {
                auto small = std::dynamic_pointer_cast<ReimSmallItemCell>(cell);
                ASSERT_TRUE(small) << "row " << row;
                // Compares the item itself, not just its text, so a reused cell that still holds
                // an earlier row's item is caught.
                EXPECT_EQ(small->singleItem(), item) << "row " << row;
                EXPECT_EQ(small->moneyLabel()->text(), item->amountText()) << "row " << row;
                EXPECT_DOUBLE_EQ(cell->frame().height(), small->contentHeight()) << "row " << row;
            } else {
                auto big = std::dynamic_pointer_cast<reimBigItemTableViewCell>(cell);
                ASSERT_TRUE(big) << "row " << row;
                // Each category takes 21 rows, its heading and 20 items, so row 42 divided by 21
                // gives 类别2. This fits claims made with 20 items per category.
                EXPECT_EQ(big->bigClassNameLabel()->text(), "类别" + std::to_string(path->row / 21)) << "row " << row;
                EXPECT_DOUBLE_EQ(cell->frame().height(), reimBigItemTableViewCell::kHeight) << "row " << row;
            }
            // The cell's real height must equal the one the table reserved for the row, otherwise
            // the rows below would overlap it or leave a gap.
            EXPECT_DOUBLE_EQ(cell->frame().height(), table->rectForRow(*path).size.height) << "row " << row;
        }
        // Guards against a pass without any comparison, which would happen if no row of section 1
        // were in view.
        EXPECT_GT(checked, 0);
    }
};

TEST_F(ReviewDetailClaimRowsTest, RowsMadeAsTheyScrollShowTheirOwnItemsAndHeights)
{
    auto detail = openConfirmation(longClaim(4, 20));
    // Four categories with one heading and 20 items each make 4 * 21 rows.
    ASSERT_EQ(detail->formRowCount(), 84u);
    auto table = detail->tableView();
    EXPECT_LT(table->visibleCells().size(), 84u) << "only the rows in view are made";
    expectShownRowsMatch(*detail);
    // Down through every category and back: reused cells take the item of
    // the row they come to.
    for (int row : { 20, 21, 45, 63, 83, 30, 0 }) {
        // Adds the row scrolled to, since a failure inside the shared check would otherwise not
        // say at which position it arose.
        SCOPED_TRACE(row);
        // The stops include headings (0, 21, 63), the last item of the first category (20) and of
        // the whole claim (83), so cells of both kinds are needed again at different heights.
        table->scrollToRow({ 1, row }, platform::TableViewScrollPosition::Middle, false);
        driver->settle();
        expectShownRowsMatch(*detail);
    }
}

} // namespace
