/*
 * Drives the approval form screen from opening to the server's reply, checking both what the user
 * sees and what reaches the fake server. Tests open a new form or an edited approval, type into
 * its cells, tap the bar buttons and wait on the routes' sent list. Refusals and held replies are
 * arranged before the screen opens, because the form's options are requested while it loads.
 * Checks that nothing was sent first let the virtual clock run past the delayed send, or a late
 * one would be missed.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ComposerFixture.h"
#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReviewTextCells.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/ReviewDetailVC.h"

namespace composertest {
namespace {

TEST_F(ComposerTest, CreatesWithPostThenUpdatesWithPutAfterReturning)
{
    // The saved approval opens its detail by name, as in the app.
    registerApprovalScreens();
    auto screen = openNew("vacate");
    ASSERT_EQ(screen->cells().size(), 2u);
    // vacateForm lists reason first, but kind has weight 1 against 2 and so leads.
    EXPECT_EQ(screen->cells()[0]->typeID(), "kind") << "shown by weight";
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "reason")->textView(), "回家"));
    tapRight();
    ASSERT_TRUE(waitForSent(1));
    // The three screens are the empty root, the composer and the detail pushed after the save.
    ASSERT_TRUE(testsupport::runUntil([&] { return navigation->viewControllers().size() == 3; }));
    driver->settle();

    auto sent = routes.sent();
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "vacate");
    EXPECT_EQ(sent[0].body(),
        (Json { { "id", "vacate" }, { "properties", { { "reason", "回家" } } }, { "children", Json::array() } }))
        << "an untouched select is left out";
    auto detail = std::dynamic_pointer_cast<ReviewDetailVC>(navigation->viewControllers().back());
    ASSERT_TRUE(detail) << "the detail of the saved approval";
    EXPECT_EQ(jsonStringAtPath(detail->dict(), "id"), "r1") << "in confirmation, with the saved record";
    EXPECT_EQ(listUpdates, 1);
    EXPECT_EQ(screen->reviewID(), "r1");

    // Going back uncovers the same composer, which now holds the id r1, so its next send is a PUT
    // to vacate/r1 instead of a second POST.
    navigation->popViewController(false);
    driver->settle();
    tapRight();
    ASSERT_TRUE(waitForSent(2));
    sent = routes.sent();
    EXPECT_EQ(sent[1].method, "PUT");
    EXPECT_EQ(sent[1].path, "vacate/r1");
}

TEST_F(ComposerTest, ARequiredFieldLeftEmptyIsNamed)
{
    auto screen = openNew("vacate");
    tapRight();
    EXPECT_EQ(driver->toastText(), "\"请假事由\"是必填项");
    // Together with the 0.3 seconds in tapRight this outlasts the send delay, so an empty list
    // means that no send was started.
    driver->wait(0.5);
    EXPECT_TRUE(routes.sent().empty());
    EXPECT_TRUE(screen->rightButton()->isEnabled());
}

// A picture cell of the kind a later form brings: it uploads before the form
// is packed, and fails when told to.
class FailingUploadCell : public ReviewTableViewCell {
public:
    // Static because the factory makes the cell, out of the test's reach. It outlives a test, so
    // it is reset before use.
    static inline int asked = 0;
    bool uploadDataSync() const override { return false; }
    void uploadDataAsync(std::function<void(bool)> completion) override
    {
        ++asked;
        // Answers before returning, so the screen has to cope with a completion that runs inside
        // its own call.
        completion(false);
    }
};

TEST_F(ComposerTest, AFailedUploadOfTheThirdCellSendsNothing)
{
    FailingUploadCell::asked = 0;
    // Has to be registered before the form opens, since the cells are made from the field types
    // then.
    ReviewTableViewCell::registerCellClass("img", [] { return makeReviewCell<FailingUploadCell>(); });
    routes.addForm({ { "id", "pics" }, { "type", "pics" },
        { "children", Json::array({ field("a", "text", "甲", 1), field("b", "text", "乙", 2),
                          field("p", "img", "图片", 3), field("d", "text", "丁", 4) }) } });
    auto screen = openNew("pics");
    ASSERT_EQ(screen->cells().size(), 4u);
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "a")->textView(), "x")) << driver->dump();
    tapRight();
    // The registration is static and would outlast this test, so it is replaced as soon as the
    // cells have been used.
    ReviewTableViewCell::registerCellClass("img", nullptr);

    EXPECT_EQ(FailingUploadCell::asked, 1);
    driver->wait(1);
    EXPECT_TRUE(routes.sent().empty());
    EXPECT_TRUE(screen->rightButton()->isEnabled());
    EXPECT_FALSE(screen->isSending());
}

TEST_F(ComposerTest, SavingFromTheCancelPromptUpdatesAndCloses)
{
    Json filled = vacateForm();
    // children[0] is the reason field. Typing adds to the end of its value, so "旧事由" and "新" are
    // sent as "旧事由新".
    filled["children"][0]["value"] = "旧事由";
    auto screen = openEdit("r9", filled);
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "reason")->textView(), "新"));
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kSavePromptTitle));
    driver->wait(0.3);
    ASSERT_TRUE(waitForSent(1));
    ASSERT_TRUE(testsupport::runUntil([&] { return !onStack(screen); }));
    driver->settle();

    auto sent = routes.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].path, "vacate/r9");
    EXPECT_EQ(sent[0].body()["properties"]["reason"], "旧事由新");
    EXPECT_EQ(driver->toastText(), NormalReviewCreateViewController::kSavedMessage);
    EXPECT_EQ(listUpdates, 1);
}

TEST_F(ComposerTest, AFormThatIsGoneClosesOnConfirm)
{
    routes.fail("GET", "options/vacate", "30512", "该审批单已停用");
    auto screen = openEdit("r9", vacateForm());
    // openEdit does not wait for the options request, so the alert is polled for.
    ASSERT_TRUE(testsupport::runUntil([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->message(), "该审批单已停用");
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kConfirmTitle));
    driver->settle();
    EXPECT_FALSE(onStack(screen));
}

TEST_F(ComposerTest, AReplyAfterTheScreenClosedChangesNothing)
{
    // Holds the reply back so that the screen can be closed while its request is still running.
    auto gate = routes.hold("POST", "vacate");
    auto screen = openNew("vacate");
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "reason")->textView(), "回家"));
    tapRight();
    // The two requests are the one for the form's options and the held POST.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() >= 2; }));
    navigation->popViewController(false);
    driver->settle();
    // Taken after the screen has closed and before the reply is let go, so an equal count at the
    // end shows that the reply led to no further request.
    const auto requestsBefore = service.requestCount();
    gate->release();
    ASSERT_TRUE(waitForSent(1));
    driver->wait(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(listUpdates, 0);
    // The test's own pointer keeps the closed screen alive, so its id can still be read; it stays
    // empty.
    EXPECT_EQ(screen->reviewID(), "");
    EXPECT_EQ(service.requestCount(), requestsBefore);
}

TEST_F(ComposerTest, OneSendAtATime)
{
    auto gate = routes.hold("PUT", "vacate/r9");
    Json filled = vacateForm();
    filled["children"][0]["value"] = "事由";
    auto screen = openEdit("r9", filled);
    // Without a change the cancel button would close the screen at once and the prompts below
    // would not appear.
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "reason")->textView(), "!"));
    screen->go2Next();
    driver->wait(0.3);
    EXPECT_TRUE(screen->isSending());
    // While the PUT is held, saving and deleting are tried by direct call and again through the
    // cancel prompt, so the guard must cover both ways in.
    screen->saveReview();
    screen->deleteReview();
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kSavePromptTitle));
    driver->wait(0.3);
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kDeletePromptTitle));
    driver->wait(0.3);
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->isSending(); }));
    // Gives a send that was queued instead of dropped the time to show up.
    driver->wait(1);
    auto sent = routes.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
}

TEST_F(ComposerTest, AnEmptyFormSaysSoAndSendsAnEmptyBody)
{
    // With no children there are no cells, so no required field can stop the send.
    routes.addForm({ { "id", "empty" }, { "type", "empty" }, { "children", Json::array() } });
    auto screen = openNew("empty");
    EXPECT_TRUE(driver->isShown(NormalReviewCreateViewController::kNoContentText));
    EXPECT_TRUE(screen->rightButton()->isEnabled());
    tapRight();
    ASSERT_TRUE(waitForSent(1));
    EXPECT_EQ(routes.sent()[0].body(),
        (Json { { "id", "empty" }, { "properties", Json::object() }, { "children", Json::array() } }));
}

TEST_F(ComposerTest, ATooOldClientGetsTheUpgradeNotice)
{
    routes.fail("GET", "options/vacate", "30621", "版本过低");
    auto old = NormalReviewCreateViewController::initWithReviewAPI("vacate");
    // Pushed directly, without openNew's wait for the first load to end; the loop below polls for
    // the notice instead.
    navigation->pushViewController(old, false);
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return driver->find<QRBLowVersionView>() != nullptr;
    })) << driver->dump();
    EXPECT_EQ(driver->find<QRBLowVersionView>()->content(), QRBLowVersionView::kDefaultContent);
    EXPECT_TRUE(old->cells().empty());
    EXPECT_TRUE(old->navigationItem().rightBarButtonItems().empty());
}

TEST_F(ComposerTest, CancelClosesAtOnceWithoutChangesAndDeletingANewFormSendsNothing)
{
    auto untouched = openNew("vacate");
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    driver->settle();
    EXPECT_FALSE(onStack(untouched));

    auto screen = openNew("vacate");
    // One typed character is enough to make cancel ask. The form has no id yet, so discarding it
    // needs no request.
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "reason")->textView(), "x"));
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kDeletePromptTitle));
    driver->settle();
    EXPECT_FALSE(onStack(screen));
    EXPECT_TRUE(routes.sent().empty());
}

TEST_F(ComposerTest, DeletingAnEditedApprovalSendsDelete)
{
    Json filled = vacateForm();
    filled["children"][0]["value"] = "事由";
    auto screen = openEdit("r9", filled);
    ASSERT_TRUE(driver->typeInto(cellOf(*screen, "reason")->textView(), "!"));
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kCancelTitle));
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kDeletePromptTitle));
    ASSERT_TRUE(waitForSent(1));
    ASSERT_TRUE(testsupport::runUntil([&] { return !onStack(screen); }));
    // Deletion goes to the approval/ path, not to vacate/ as the saves do.
    EXPECT_EQ(routes.sent()[0].path, "approval/r9");
    EXPECT_EQ(listUpdates, 1);
}

} // namespace
} // namespace composertest
