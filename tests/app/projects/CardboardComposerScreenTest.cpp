/*
 * Opens the sub-task composer the way a user does, from the button of a sub-task list, then types
 * and taps through it and checks the POST requests in the service's log. The composer has to be in
 * the screen registry before the list is asked to present it, so SetUp registers it and TearDown
 * takes it out again. Replies are scripted before the tap that sends the request, and a failure
 * can be held back to look at the form while it is sending.
 */
#include "app/tasks/ProjectClientFixture.h"

// The task screens' fixture names the project routes as its own tests do.
namespace projectclienttest {
using testsupport::ProjectRoutes;
}

#include "app/tasks/TaskScreenFixture.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "projects/KVDCardboardComposer.h"
#include "projects/KVDComposeTaskViewController.h"
#include "tasks/KVDProjectTaskSubListViewController.h"

namespace projectclienttest {

// The sub-task list of t1 with the real sub-task composer registered.
class CardboardComposerScreenTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        KVDCardboardComposer::registerScreen();
        // The list asks for its task again when the composer closes, and this reply serves that
        // request.
        routes.reply("GET", "/api/projects/tasks/t1", ProjectRoutes::success(taskJson("t1", kMe)));
    }
    void TearDown() override
    {
        // The registry outlives the test, so the entry is removed to keep later tests from getting
        // this composer.
        ScreenFactoryRegistry::unregisterFactory(KVDCardboardComposer::kClassName);
        TaskScreenFixture::TearDown();
    }
    // The list is pushed first so that its bar button has a view to tap. The result is null when
    // nothing, or some other screen, was presented, so callers assert it before use.
    std::shared_ptr<KVDCardboardComposer> openComposer(Json task = taskJson("t1", kMe))
    {
        auto list = std::make_shared<KVDProjectTaskSubListViewController>();
        list->setTask(taskOf(task));
        push(list);
        EXPECT_TRUE(driver->tap(list->navigationItem().rightBarButtonItem()->view()));
        driver->settle();
        return std::dynamic_pointer_cast<KVDCardboardComposer>(driver->presentedController());
    }
    std::size_t posts(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.method == "POST" && request.path == path;
        return n;
    }
    // Later matches overwrite earlier ones, leaving the newest body. The result is empty when
    // nothing was posted to the path, and also when the last body was not JSON.
    std::optional<Json> lastPost(const std::string& path) const
    {
        std::optional<Json> body;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == path)
                body = request.json();
        return body;
    }
};

TEST_F(CardboardComposerScreenTest, WritesASubtaskAndGoesAway)
{
    auto composer = openComposer();
    ASSERT_TRUE(composer) << driver->dump();
    auto form = composer->taskComposer();
    EXPECT_TRUE(form->titleField()->isFirstResponder()) << "the keyboard opens when the board is in place";
    EXPECT_EQ(composer->shadowView()->alpha(), 1);
    ASSERT_TRUE(driver->type("补充测试"));
    // The picker stands at the clock's 17:07 (Shanghai); the field shows
    // the quarter hour below, the task keeps the moment.
    const double picked = clock.now() + 7 * 60;
    form->dueDatePicker()->setDate(picked);
    ASSERT_TRUE(driver->tap(form->dueDateTextField()));
    EXPECT_EQ(form->dueDateTextField()->text(), "2026年3月2日 17:00");
    form->dueDatePickerPicked();
    ASSERT_TRUE(driver->tap(KVDComposeTaskViewController::kSaveDateTitle));
    ASSERT_TRUE(driver->tap("非常紧急"));
    ASSERT_TRUE(driver->tap(KVDCardboardComposer::kOkTitle));
    ASSERT_TRUE(settleUntil([&] { return !driver->presentedController(); })) << driver->dump();
    const auto body = lastPost("/api/tasks");
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["title"], "补充测试");
    EXPECT_EQ((*body)["parent"]["id"], "t1");
    // Comparing the dumped text pins the type too: a number dumps as 2, while a string would carry
    // quotes.
    EXPECT_EQ((*body)["priority"].dump(), "2");
    // The date may be sent as text or as a number; both are turned into the same digits before
    // comparing.
    const auto due = (*body)["dueDate"].is_string() ? (*body)["dueDate"].get<std::string>() : (*body)["dueDate"].dump();
    // The picked moment is in seconds and the request carries milliseconds, so 1700000000 would be
    // expected as 1700000000000.
    EXPECT_EQ(due, std::to_string(static_cast<long long>(picked)) + "000");
}

TEST_F(CardboardComposerScreenTest, ABlankTitleOrAFailureKeepsTheComposerOpen)
{
    // The failure is held until the test has looked at the button.
    auto gate = routes.hold("POST", "/api/tasks", ProjectRoutes::failure("50001", "创建失败"));
    auto composer = openComposer();
    ASSERT_TRUE(composer);
    // Spaces alone count as no title: the message appears, nothing is sent and the button stays
    // usable. The held failure is therefore still waiting for the real send below.
    ASSERT_TRUE(driver->type("   "));
    ASSERT_TRUE(driver->tap(KVDCardboardComposer::kOkTitle));
    EXPECT_TRUE(driver->isShown(KVDTaskComposition::kTitleRequired));
    EXPECT_EQ(posts("/api/tasks"), 0u);
    EXPECT_TRUE(composer->okButton()->isEnabled());
    EXPECT_EQ(driver->presentedController(), composer);

    // Clears the message about the missing title before the second attempt.
    AlertBox::removeBoxes();
    ASSERT_TRUE(driver->type("写完"));
    ASSERT_TRUE(driver->tap(KVDCardboardComposer::kOkTitle));
    EXPECT_FALSE(composer->okButton()->isEnabled()) << "no second send while the first is out";
    // Tapping the disabled button must do nothing, which the count of one request confirms after
    // the release.
    ASSERT_TRUE(driver->tap(KVDCardboardComposer::kOkTitle));
    gate->release();
    ASSERT_TRUE(waitForText("创建失败"));
    EXPECT_EQ(posts("/api/tasks"), 1u);
    EXPECT_TRUE(composer->okButton()->isEnabled());
    EXPECT_EQ(driver->presentedController(), composer);
    // What was typed survives the failure, including the three spaces from the first attempt, so
    // the user can simply send again.
    EXPECT_EQ(composer->taskComposer()->titleField()->text(), "   写完");
}

TEST_F(CardboardComposerScreenTest, CancellingSendsNothingAndTellsTheOwner)
{
    auto composer = openComposer();
    ASSERT_TRUE(composer);
    // Taken before the cancel, so that the owner's reload shows up as a higher count.
    const std::size_t before = service.requestCount();
    ASSERT_TRUE(driver->tap(KVDCardboardComposer::kCancelTitle));
    ASSERT_TRUE(settleUntil([&] { return !driver->presentedController(); }));
    EXPECT_EQ(posts("/api/tasks"), 0u);
    // The owner reloads its task when the composer goes.
    EXPECT_TRUE(settleUntil([&] { return service.requestCount() > before; }));
}

TEST_F(CardboardComposerScreenTest, TheBoardStaysTenPointsAboveTheKeyboard)
{
    auto composer = openComposer();
    ASSERT_TRUE(composer);
    auto& center = platform::NotificationCenter::defaultCenter();
    // The keyboard's top is at 409 and its height is 258, so the board must keep 258 + 10 = 268
    // points free at the bottom.
    const Json info { { platform::kKeyboardFrameEndUserInfoKey, platform::Keyboard::frameJson({ 0, 409, 375, 258 }) },
                      { platform::kKeyboardAnimationDurationUserInfoKey, 0.25 } };
    center.post(platform::kKeyboardWillShowNotification, nullptr, info);
    // The same notice can come more than once while the keyboard is up. The second one must set
    // the inset again, not add to it, so 268 stays 268.
    center.post(platform::kKeyboardWillShowNotification, nullptr, info);
    driver->settle();
    EXPECT_EQ(composer->bottomInset(), 268);
    const auto screen = composer->view()->bounds();
    EXPECT_EQ(composer->board()->frame().maxY(), screen.height() - 268);
    center.post(platform::kKeyboardWillHideNotification, nullptr, Json { { platform::kKeyboardAnimationDurationUserInfoKey, 0.25 } });
    driver->settle();
    // With the keyboard gone, the margin of ten points remains, now measured from the bottom of
    // the screen.
    EXPECT_EQ(composer->board()->frame().maxY(), screen.height() - 10);
}

} // namespace projectclienttest
