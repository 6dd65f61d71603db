/*
 * Runs the task composer from opening to sending or leaving, and checks the JSON it posts against
 * what was typed, tapped or restored from a draft. The fixture registers the screen, gives the
 * send and draft routes plain success answers, and sets the clock to a known time from which the
 * proposed due date follows. Tests tap or set fields, let the expand animation pass, send, and
 * wait for the body to arrive before reading it. The request log grows during a test, so a test
 * that sends or saves repeatedly compares counts or takes the last entry.
 */
#include "tasks/QZComposeTaskViewController.h"

#include "TaskScreenFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "tasks/KVDProjectTaskLevelCleanViewController.h"
#include "tasks/QZComposeTaskDatePickerCell.h"
#include "work/draft/DraftScreenArgument.h"

namespace projectclienttest {

namespace {

// 2026-03-05 10:44:20 in Shanghai.
constexpr double kTenFortyFour = 1772678660.0;
constexpr const char* kTasksPath = "/api/tasks";
constexpr const char* kDraftPath = "/api/draftBox/create";

} // namespace

// The composer as My tasks and the work menu open it: made by its class
// name, pushed; its requests go to the fake service.
class TaskComposerScreenTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // A static call: the state it resets is shared by all composers, so a send in an earlier
        // test must not affect this one.
        QZComposeBaseViewController::resetSendTapForTesting();
        QZComposeTaskViewController::registerScreen();
        service.on("POST", kTasksPath, testsupport::ProjectRoutes::success(Json::object()));
        service.on("POST", kDraftPath, testsupport::ProjectRoutes::success(Json::object()));
        // Moves by the difference, so the clock stands at exactly 10:44:20 whatever time the base
        // fixture started with.
        clock.advance(kTenFortyFour - clock.now());
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(QZComposeTaskViewController::kClassName);
        TaskScreenFixture::TearDown();
    }
    // A null draft opens an empty composer, made with no argument; anything else is passed on as a
    // stored draft.
    std::shared_ptr<QZComposeTaskViewController> openComposer(Json draft = nullptr)
    {
        auto made = draft.is_null()
            ? ScreenFactoryRegistry::make(QZComposeTaskViewController::kClassName, std::monostate {})
            : ScreenFactoryRegistry::make(QZComposeTaskViewController::kClassName, DraftScreenArgument { draft, nullptr });
        auto composer = std::dynamic_pointer_cast<QZComposeTaskViewController>(made);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(composer, nullptr);
        push(composer);
        return composer;
    }
    // Takes only POST requests whose body can be read as JSON, in the order they were made.
    std::vector<Json> bodiesTo(const std::string& path) const
    {
        std::vector<Json> out;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == path)
                if (auto body = request.json())
                    out.push_back(*body);
        return out;
    }
    // Unlike bodiesTo, this counts requests of the given method whether or not they have a
    // readable body.
    std::size_t requestsTo(const std::string& method, const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            count += request.method == method && request.path == path;
        return count;
    }
    // Returns after the tap has been handled. Callers that expect a request still wait for it with
    // settleUntil.
    void send()
    {
        ASSERT_TRUE(driver->tap(QZComposeTaskViewController::kSendTitle));
        driver->settle();
    }
};

TEST_F(TaskComposerScreenTest, SendsTheTaskWithItsPriorityAsANumberAndItsDueDateInMilliseconds)
{
    auto composer = openComposer();
    EXPECT_EQ(composer->priorityLabel()->text(), "普通");

    // Leaving the picker without a tap keeps the priority; a tap hands it back.
    ASSERT_TRUE(driver->tap("QZComposeTask.priority"));
    auto picker = std::dynamic_pointer_cast<KVDProjectTaskLevelCleanViewController>(top());
    ASSERT_NE(picker, nullptr);
    // Going back from the picker without a choice must not count as choosing.
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_EQ(composer->priorityLabel()->text(), "普通");
    ASSERT_TRUE(driver->tap("QZComposeTask.priority"));
    ASSERT_TRUE(driver->tap("紧急"));
    driver->settle();
    EXPECT_EQ(top(), composer);
    EXPECT_EQ(composer->priorityLabel()->text(), "紧急");
    // The picker only hands the priority back to the composer; no existing task is edited.
    EXPECT_EQ(requestsTo("PUT", kEditPath), 0u);

    composer->titleTextView()->setText("  整理周报 ");
    ASSERT_TRUE(driver->tap("QZComposeTask.dueDateRow"));
    // The row opens with an animation, so the clock has to pass its length before the state is
    // read.
    clock.advance(QZComposeTaskViewController::kExpandAnimation);
    driver->settle();
    // Tapping the row also turns its switch on, which is what puts the date into the body.
    EXPECT_TRUE(composer->datePickerCell()->toggleSwitch()->isOn());
    send();
    ASSERT_TRUE(settleUntil([&] { return bodiesTo(kTasksPath).size() == 1; }));
    const Json body = bodiesTo(kTasksPath).front();
    EXPECT_EQ(body.value("title", ""), "  整理周报 ");
    // 紧急 goes out as the number 1. Comparing with Json(1) would fail for the text "1", the form
    // used by the two fields below.
    EXPECT_EQ(body["priority"], Json(1));
    EXPECT_EQ(body["receiptRequired"], Json("0"));
    EXPECT_EQ(body["type"], Json("0"));
    for (const char* key : { "principalIds", "userScope", "groupScope" })
        EXPECT_EQ(body[key], Json::array()) << key;
    EXPECT_FALSE(body.contains("workType"));
    // 10:44:20 is proposed as 10:30:20 (the seconds stay), in whole seconds
    // then three zeros.
    EXPECT_EQ(body["dueDate"], Json("1772677820000"));
}

TEST_F(TaskComposerScreenTest, TheDueDateRowProposesTheQuarterHourAndItsSwitchDecides)
{
    auto composer = openComposer();
    auto row = composer->datePickerCell();
    EXPECT_FALSE(composer->getDuetDate());
    // Opened a while after the screen: still the time the screen opened.
    clock.advance(120);
    ASSERT_TRUE(driver->tap("QZComposeTask.dueDateRow"));
    clock.advance(QZComposeTaskViewController::kExpandAnimation);
    driver->settle();
    ASSERT_TRUE(composer->getDuetDate());
    // 44 minutes go down to 30, so 14 × 60 seconds come off. The clock now reads 10:46:20, whose
    // quarter hour would be 10:45, so 10:30 proves that the opening time is used.
    EXPECT_EQ(*composer->getDuetDate(), kTenFortyFour - 14 * 60);
    EXPECT_EQ(row->dateLabel()->text(), "2026-3-5 10:30");
    EXPECT_EQ(row->frame().height(), double(row->contentHeight()));
    // What lies below moves with the opened row and keeps a gap of 10.
    EXPECT_EQ(composer->composeTextView()->superview()->frame().minY(), row->frame().maxY() + 10);

    // The switch turned off closes the row and leaves the date out.
    row->toggleSwitch()->setOn(false);
    // The handler is called directly after setting the switch, in place of a user's touch.
    row->switchValueChanged();
    clock.advance(QZComposeTaskViewController::kExpandAnimation);
    driver->settle();
    EXPECT_FALSE(row->expanded());
    EXPECT_FALSE(composer->getDuetDate());
    composer->titleTextView()->setText("无截止时间");
    send();
    ASSERT_TRUE(settleUntil([&] { return bodiesTo(kTasksPath).size() == 1; }));
    // The key must be absent, not merely empty.
    EXPECT_FALSE(bodiesTo(kTasksPath).front().contains("dueDate"));
}

TEST_F(TaskComposerScreenTest, ADraftComesBackWithItsGroupsApartAndItsDueDate)
{
    // One department and one chat group share the stored scope list, and the due date carries 123
    // milliseconds, so both the splitting and the rounding down can be seen.
    Json draft { { "id", "dr1" }, { "workType", "103" }, { "type", "0" }, { "title", "草稿里的任务" }, { "content", "说明" },
        { "dueDate", "1772677800123" },
        { "principalIdsInfo", Json::array({ personJson(kColleague) }) },
        { "groupScopeInfo", Json::array({ { { "id", "d1" }, { "type", "1" }, { "fullname", "研发部" } },
                                           { { "id", "g9" }, { "type", "2" }, { "fullname", "项目群" } } }) } };
    auto composer = openComposer(draft);
    EXPECT_EQ(composer->titleTextView()->text(), "草稿里的任务");
    EXPECT_EQ(composer->principalsLabel()->text(), "同事2002");
    ASSERT_TRUE(composer->getDuetDate());
    EXPECT_EQ(*composer->getDuetDate(), 1772677800.0);
    // A restored due date counts as chosen, so the switch is on without a tap on the row.
    EXPECT_TRUE(composer->datePickerCell()->toggleSwitch()->isOn());
    ASSERT_EQ(composer->departmentListContacts().size(), 1u);
    EXPECT_EQ(composer->departmentListContacts()[0]->cid(), "d1");
    ASSERT_EQ(composer->groupScopeContacts().size(), 1u);
    EXPECT_EQ(composer->groupScopeContacts()[0]->cid(), "g9");
    send();
    ASSERT_TRUE(settleUntil([&] { return bodiesTo(kTasksPath).size() == 1; }));
    const Json body = bodiesTo(kTasksPath).front();
    // Kept apart inside the composer, the department and the group are sent together again in
    // their stored order.
    EXPECT_EQ(body["groupScope"], Json::array({ "d1", "g9" }));
    EXPECT_EQ(body["principalIds"], Json::array({ kColleague }));
    // The 123 milliseconds were lost on restoring, so the date goes out ending in three zeros.
    EXPECT_EQ(body["dueDate"], Json("1772677800000"));
}

TEST_F(TaskComposerScreenTest, SendingAndLeavingFollowWhatWasWritten)
{
    struct Case {
        const char* label;
        const char* title;
        const char* description;
        bool principals;
        std::optional<std::string> refused;  // the message that blocks sending
        bool asksToKeep;                      // leaving offers the draft box
    };
    // Sending depends on the title alone, while leaving also considers the description. Principals
    // count for neither.
    const Case cases[] = {
        { "only spaces and line ends", " \n\t ", "", false, "你还没有填写任务内容", false },
        { "only principals chosen", "", "", true, "你还没有填写任务内容", false },
        { "a title without description", "写周报", "", false, std::nullopt, true },
        { "a description only", "", "说明", false, "你还没有填写任务内容", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each round opens a new composer, so the shared send state is reset every time and not
        // only in SetUp.
        QZComposeBaseViewController::resetSendTapForTesting();
        // The draft is just a way to get principals into the composer without going through the
        // contact picker.
        auto composer = openComposer(c.principals ? Json { { "principalIdsInfo", Json::array({ personJson(kColleague) }) } }
                                                  : Json(nullptr));
        // Drops the draft once the principals are in; a composer opened from a draft would ask to
        // save whatever it contains.
        if (c.principals)
            composer->setDraft(nullptr);
        composer->titleTextView()->setText(c.title);
        composer->composeTextView()->setText(c.description);
        EXPECT_EQ(composer->checkContent(), c.refused);
        // Bodies from earlier rounds are still in the log, so a refused send is recognised by an
        // unchanged count.
        const auto before = bodiesTo(kTasksPath).size();
        if (c.refused) {
            send();
            EXPECT_TRUE(driver->isShown(*c.refused));
            EXPECT_EQ(bodiesTo(kTasksPath).size(), before);
            // Removes the message, so that it cannot satisfy the check of a later round.
            AlertBox::removeBoxes();
        }
        EXPECT_EQ(composer->checkNeedSaveDraft(), c.asksToKeep);
        if (c.asksToKeep) {
            composer->backButtonPressed();
            driver->settle();
            ASSERT_TRUE(driver->tap("保存到草稿箱"));
            ASSERT_TRUE(settleUntil([&] { return !bodiesTo(kDraftPath).empty(); }));
            // The last body, since an earlier round may have saved a draft too.
            const Json saved = bodiesTo(kDraftPath).back();
            // Only the draft names its work type; the sent task in the first test has no such key.
            EXPECT_EQ(saved["workType"], Json("103"));
            // The priority was not touched, and the default goes out as the number 0.
            EXPECT_EQ(saved["priority"], Json(0));
        }
        // Back to the screen below the composer, so that the next round starts from the same
        // stack.
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
}

} // namespace projectclienttest
