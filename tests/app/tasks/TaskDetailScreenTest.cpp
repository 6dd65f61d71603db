/*
 * Exercises the task detail screen from opening to closing, above an opener and against a fake
 * service. openDetail serves a task, pushes the screen and waits for the served title; the tests
 * then act on the screen and read its labels, its stacked views, the request log and the
 * navigation stack. Answers are cached across screens, so a later screen for the same task first
 * draws the earlier copy. Sending a status change and closing after a delete wait on the virtual
 * clock, which the tests must advance.
 */
#include "tasks/QZTaskDetailViewController2.h"

#include "TaskScreenFixture.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tasks/KVDProject.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskPropertyView.h"
#include "tasks/TaskScreenRequests.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

namespace projectclienttest {

using testsupport::ProjectRoutes;

class TaskDetailScreenTest : public TaskScreenFixture {
public:
    static constexpr const char* kTaskPath = "/api/projects/tasks/t1";

    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // Registration goes into a registry shared by the tests, so TearDown takes the screen out
        // again before the base fixture is torn down.
        QZTaskDetailViewController2::registerScreen();
        // Comments are answered with an empty list for the whole fixture, so the tests need to
        // serve just the task itself.
        service.on("GET", "/api/comments/list/withLog", ProjectRoutes::success(Json::array()));
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(QZTaskDetailViewController2::kClassName);
        TaskScreenFixture::TearDown();
    }

    std::size_t requestsTo(const std::string& method, const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            if (request.method == method && request.path == path)
                ++count;
        return count;
    }
    // The detail of t1 pushed above the opener, after the server answered.
    std::shared_ptr<QZTaskDetailViewController2> openDetail(const Json& served)
    {
        // The reply has to be in place before the push, because opening the screen sends the GET.
        routes.reply("GET", kTaskPath, ProjectRoutes::success(served));
        auto screen = std::dynamic_pointer_cast<QZTaskDetailViewController2>(
            ScreenFactoryRegistry::make(QZTaskDetailViewController2::kClassName, std::string("t1")));
        // Google Test's ASSERT macros need a function returning void, so this helper records the
        // failure and carries on.
        EXPECT_NE(screen, nullptr);
        // Counted before the push, so that an earlier screen's request for the same path is not
        // taken for this one's.
        const auto before = requestsTo("GET", kTaskPath);
        push(screen);
        // The cached copy of an earlier answer comes first: wait for this one.
        const std::string title = served.value("title", std::string()) + " ";
        // Both conditions are needed: the request goes out before its answer is drawn, and a
        // cached copy may already carry the same title. The drawn title is the name followed by a
        // space, so 任务t1 reads as "任务t1 ".
        EXPECT_TRUE(settleUntil([&] {
            return requestsTo("GET", kTaskPath) > before && wordsOf(*screen->taskNameLabel()) == title;
        }));
        driver->settle();
        return screen;
    }
    void advance(double seconds)
    {
        clock.advance(seconds);
        driver->settle();
    }
    static Json mine(Json more = Json::object())
    {
        return taskJson("t1", kMe, { kColleague }, {}, std::move(more));
    }
};

TEST_F(TaskDetailScreenTest, OpenedByIdShowsTheCachedCopyThenTheServersAndClosesWhenTheTaskIsGone)
{
    // This first visit also fills the cache that the second screen draws from.
    auto first = openDetail(mine({ { "title", "旧标题" } }));
    EXPECT_EQ(first->pageId(), "t1");
    EXPECT_EQ(first->pageType(), "103");
    EXPECT_EQ(wordsOf(*first->taskNameLabel()), "旧标题 ");
    navigation->popViewController(false);
    driver->settle();

    // Holding the reply back keeps the screen in the state before the server answers. Without it
    // the new title could arrive before the cached one had been checked.
    auto gate = routes.hold("GET", kTaskPath, ProjectRoutes::success(mine({ { "title", "新标题" } })));
    auto screen = QZTaskDetailViewController2::instanceWithTaskId("t1");
    push(screen);
    EXPECT_EQ(wordsOf(*screen->taskNameLabel()), "旧标题 ");
    gate->release();
    ASSERT_TRUE(settleUntil([&] { return wordsOf(*screen->taskNameLabel()) == "新标题 "; }));
    navigation->popViewController(false);
    driver->settle();

    routes.reply("GET", kTaskPath, ProjectRoutes::failure("40012", "任务已被删除"));
    auto gone = QZTaskDetailViewController2::instanceWithTaskId("t1");
    push(gone);
    ASSERT_TRUE(waitForText("任务已被删除"));
    // The message is shown while the screen is still on top; the close follows about a second
    // later, which the 1.1 seconds below step over.
    EXPECT_EQ(top(), gone);
    advance(1.1);
    EXPECT_EQ(top(), opener);
}

TEST_F(TaskDetailScreenTest, TheStackFollowsThePlaceTheDescriptionAndTheStatusAction)
{
    struct Case {
        const char* label;
        Json task;
        bool path;
        bool description;
        bool statusSwitch;
        bool panelSwitch;
    };
    const Case cases[] = {
        { "my own task", mine(), false, true, true, true },
        { "a sub-task", mine({ { "parent", { { "id", "t0" }, { "title", "父任务" } } } }), true, true, true, true },
        { "a project task", mine({ { "project", { { "id", "p1" }, { "title", "官网改版" } } } }), true, true, true, true },
        { "someone else's, with a description", taskJson("t1", kColleague, { "3005" }, {}, { { "content", "说明" } }),
          false, true, false, false },
        { "someone else's, without one", taskJson("t1", kColleague, { "3005" }), false, false, false, false },
        { "mine to complete", taskJson("t1", kColleague, { kMe }), false, true, true, true },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json served = c.task;
        // Numbered titles keep the cases apart. They all use id t1, so with equal titles the
        // cached copy of the last case would already satisfy openDetail's title check.
        served["title"] = "任务" + std::to_string(++n);
        auto screen = openDetail(served);
        const auto views = screen->stackView()->arrangedViews();
        auto holds = [&](const std::shared_ptr<platform::View>& v) { return std::find(views.begin(), views.end(), v) != views.end(); };
        // The button is not stacked itself but sits in a row view, so its superview is what to
        // look for. The other views are direct members of the stack.
        EXPECT_EQ(holds(screen->pathButton()->superview()), c.path);
        EXPECT_TRUE(holds(screen->taskNameLabel()));
        EXPECT_EQ(holds(screen->descriptionLabel()), c.description);
        EXPECT_EQ(holds(screen->statusSwitchView()), c.statusSwitch);
        EXPECT_TRUE(holds(screen->createInfoLabel()));
        // Under the panel: the gap before the switch, else room for the
        // panel's own switch button when it shows.
        const auto stuffs = screen->stackView()->arrangedStuffs();
        // The panel is stacked as the middle item of a triple, so it is searched for there and not
        // among the plain views.
        auto panelAt = std::find_if(stuffs.begin(), stuffs.end(), [&](const StackStuff& stuff) {
            return stuff.isTriple() && stuff.items()[1].view() == screen->taskPropertyView();
        });
        ASSERT_NE(panelAt, stuffs.end());
        // The entry after the panel is read next; this check keeps that from going past the end.
        ASSERT_NE(panelAt + 1, stuffs.end());
        // The || binds tighter than the ?:, so either switch is enough for a gap of 10. The two
        // cases of someone else's task have neither and expect 0.
        EXPECT_EQ((panelAt + 1)->number(), c.statusSwitch || screen->taskPropertyView()->switchButtonShow() ? 10 : 0);
        EXPECT_EQ(screen->taskPropertyView()->switchButtonShow(), c.panelSwitch);
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(TaskDetailScreenTest, ANoticeForTheSameTaskRedrawsWithoutARequestAndAnotherIsIgnored)
{
    auto screen = openDetail(mine());
    // Taken after opening, so that a request caused by a notice would show as a difference at the
    // end.
    const auto loads = requestsTo("GET", kTaskPath);
    // A notice carries a bare pointer to the task, so same and other must stay alive until the
    // settle that follows each post.
    auto same = taskOf(mine({ { "title", "别处改的" } }));
    auto other = taskOf(taskJson("t2", kMe, {}, {}, { { "title", "另一个" } }));
    auto& center = platform::NotificationCenter::defaultCenter();
    // The other task's notice goes first, while the label still has its original text, so a wrong
    // redraw would be seen at once.
    center.post(KVDProjectManager::kTaskSavedNotification, other.get(), Json { { "taskId", "t2" } });
    driver->settle();
    EXPECT_EQ(wordsOf(*screen->taskNameLabel()), "任务t1 ");
    center.post(KVDProjectManager::kTaskSavedNotification, same.get(), Json { { "taskId", "t1" } });
    driver->settle();
    EXPECT_EQ(wordsOf(*screen->taskNameLabel()), "别处改的 ");
    // The route still serves the old title, so the new one can have come from nowhere but the
    // notice.
    EXPECT_EQ(requestsTo("GET", kTaskPath), loads);
}

TEST_F(TaskDetailScreenTest, TheTitleIsStruckWhenDoneAndEndsInTheDoneTagOrTheEditPencil)
{
    struct Case {
        const char* label;
        Json task;
        bool struck;
        const char* image; // nullptr: the title ends in its space
    };
    const Case cases[] = {
        { "my open task", mine(), false, "project_task_modifyicon" },
        { "my finished task", mine({ { "status", 2 } }), true, "project_task_donetag" },
        { "someone else's finished task", taskJson("t1", kColleague, {}, { "3005" }, { { "status", 2 } }), true,
          "project_task_donetag" },
        { "my part done, the task still open", taskJson("t1", kColleague, { "3005" }, { kMe }), true,
          "project_task_modifyicon" },
        { "someone else's open task", taskJson("t1", kColleague, { "3005" }), false, nullptr },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json served = c.task;
        const std::string name = "标题" + std::to_string(++n);
        served["title"] = name;
        auto screen = openDetail(served);
        const auto& label = *screen->taskNameLabel();
        EXPECT_NE(dynamic_cast<const platform::AttributedLabel*>(&label), nullptr) << "a label that draws inline pictures";
        EXPECT_EQ(wordsOf(label), name + " ");
        ASSERT_TRUE(label.attributedText());
        const auto& title = *label.attributedText();
        // Attribute positions count UTF-16 units, not bytes. For 标题1 the length is 3, although it
        // takes 7 bytes in UTF-8: index 2 is the last character of the name and index 3 the space
        // after it.
        const auto nameLength = platform::utf16Length(name);
        EXPECT_EQ(title.attributesAt(0).strikethrough, c.struck);
        EXPECT_EQ(title.attributesAt(nameLength - 1).strikethrough, c.struck);
        EXPECT_FALSE(title.attributesAt(nameLength).strikethrough) << "only the name is struck";
        EXPECT_EQ(title.attributesAt(0).color, c.struck ? platform::Color::hex(0x666666) : platform::Color::hex(0x333333));
        const auto& last = title.runs().back();
        if (c.image) {
            ASSERT_TRUE(last.placeholder) << "the title ends in a picture";
            const auto expected = bundleImage(c.image);
            // If the bundle lacked the picture, both sides of the next comparison could be null
            // and match, so a null is ruled out first.
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(last.placeholder->image, expected);
            // Name, space and picture, the picture counting as one unit: 3 + 2 = 5 for 标题1.
            // Without a picture the length is 4.
            EXPECT_EQ(title.length(), nameLength + 2);
        } else {
            EXPECT_FALSE(last.placeholder);
            EXPECT_EQ(title.length(), nameLength + 1);
        }
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(TaskDetailScreenTest, TheSwitchSendsTwoSecondsAfterItsTapAndTwoTapsSendNothing)
{
    auto screen = openDetail(mine());
    const std::string statusPath = "/api/projects/tasks/status";
    ASSERT_EQ(screen->statusSwitchButton()->title(), "确认完成");
    // Found by its text, as the console taps it.
    ASSERT_TRUE(driver->tap("确认完成")) << driver->dump();
    EXPECT_TRUE(screen->canCancel());
    EXPECT_EQ(screen->statusSwitchButton()->title(), "✓ 任务已确认完成");
    // Tapped through the button itself, as its title changed when it was armed and the old text no
    // longer finds it.
    driver->tap(screen->statusSwitchButton());
    EXPECT_FALSE(screen->canCancel());
    // Three seconds are well past the two-second delay, so a change that was still pending would
    // have been sent by now.
    advance(3);
    EXPECT_EQ(requestsTo("PUT", statusPath), 0u);

    // The reply is set before arming again, because the request goes out while the clock is being
    // advanced.
    routes.reply("PUT", statusPath, ProjectRoutes::success(mine({ { "status", 2 } })));
    driver->tap(screen->statusSwitchButton());
    advance(2.1);
    ASSERT_TRUE(settleUntil([&] { return requestsTo("PUT", statusPath) == 1; }));
    for (const auto& request : service.requests()) {
        if (request.path == statusPath) {
            // 3 is the code of ConfirmCompletion; a body without an action gives -1 and fails.
            EXPECT_EQ(request.json()->value("action", -1), 3);
        }
    }
    // The screen takes over the task from the server's answer, and with its completed status the
    // button now offers to reopen it.
    ASSERT_TRUE(settleUntil([&] { return screen->task()->status() == QRBTask::kStatusCompleted; }));
    EXPECT_EQ(screen->statusSwitchButton()->title(), "重新打开");
}

TEST_F(TaskDetailScreenTest, DeleteFromTheMoreMenuSendsCallsOnDeleteAndClosesHalfASecondLater)
{
    auto screen = openDetail(mine());
    std::shared_ptr<QRBTask> deleted;
    screen->onDelete = [&](const std::shared_ptr<QRBTask>& task) { deleted = task; };
    screen->moreAction();
    driver->settle();
    auto sheet = driver->visibleAlert();
    ASSERT_NE(sheet, nullptr);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions())
        titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string> { "删除", "收藏", "确认完成", "取消" }));
    // Deleting takes two answers: the first picks the entry in the sheet, the second confirms it
    // in the alert that follows.
    ASSERT_TRUE(driver->answerAlert("删除"));
    ASSERT_TRUE(driver->answerAlert("确定"));
    ASSERT_TRUE(settleUntil([&] { return deleted != nullptr; }));
    EXPECT_EQ(requestsTo("PUT", "/api/projects/tasks/delete"), 1u);
    EXPECT_TRUE(driver->isShown("删除成功"));
    // onDelete has already run while the detail is still on top, so a callback must not count on
    // the screen being gone. The success message is visible during that half second.
    EXPECT_EQ(top(), screen);
    advance(0.6);
    EXPECT_EQ(top(), opener);
}

TEST_F(TaskDetailScreenTest, ATitleEditSavesTheTaskAndShowsItWasSaved)
{
    auto screen = openDetail(mine());
    screen->beginEditTaskName();
    // The editor becomes the top controller only after settling, so the cast below would find the
    // wrong screen without this.
    driver->settle();
    auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->myText(), "任务t1");
    answerEditWith(mine({ { "title", "改过的标题" } }));
    // The save's answer and a later GET carry the same new title, so the label ends up the same
    // whichever of them is drawn last.
    routes.reply("GET", kTaskPath, ProjectRoutes::success(mine({ { "title", "改过的标题" } })));
    editor->setMyText("改过的标题");
    // The callback is called directly, in place of tapping the editor's own button.
    screen->getTextViewControllerDidEnterText(*editor);
    ASSERT_TRUE(waitForText("保存成功"));
    ASSERT_EQ(editedTasks().size(), 1u);
    EXPECT_EQ(editedTasks()[0]["title"], "改过的标题");
    ASSERT_TRUE(settleUntil([&] { return top() == screen && wordsOf(*screen->taskNameLabel()) == "改过的标题 "; }));
}

} // namespace projectclienttest

TEST_F(TaskDetailScreenTest, TheBoardAndTheSubTaskListOpenTheDetailWithTheTaskTheyShow)
{
    // The board and the sub-task list ask with the task they list and what
    // the detail hands back to them; a request of either kind makes the detail.
    routes.reply("GET", kTaskPath, ProjectRoutes::success(mine({ { "title", "首页改版设计稿" } })));
    bool fatherUpdated = false;
    TaskDetailRequest request;
    request.task = taskOf(mine({ { "title", "首页改版设计稿" } }));
    request.pageId = "t1";
    request.fromFatherTask = true;
    request.updateFatherBlock = [&] { fatherUpdated = true; };
    auto screen = std::dynamic_pointer_cast<QZTaskDetailViewController2>(
        ScreenFactoryRegistry::make(QZTaskDetailViewController2::kClassName, request));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->fromFatherTask);
    ASSERT_TRUE(screen->updateFatherBlock);
    // Running the block through the screen shows that the caller's function was handed on, not
    // just that some function is set.
    screen->updateFatherBlock();
    EXPECT_TRUE(fatherUpdated);
    push(screen);
    EXPECT_TRUE(settleUntil([&] { return wordsOf(*screen->taskNameLabel()) == "首页改版设计稿 "; }));
}

namespace projectclienttest {

TEST_F(TaskDetailScreenTest, OfflineEditsAndDeletesShowTheNetworkToastAndChangeNothing)
{
    struct Case {
        const char* label;
        std::function<void(QZTaskDetailViewController2&)> act;
    };
    const Case cases[] = {
        { "a title edit", [this](QZTaskDetailViewController2& screen) {
              screen.beginEditTaskName();
              driver->settle();
              auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(top());
              // A failing ASSERT returns from this lambda alone; the checks in the loop below
              // still run.
              ASSERT_NE(editor, nullptr);
              editor->setMyText("断网时改的");
              screen.getTextViewControllerDidEnterText(*editor);
          } },
        { "a delete", [](QZTaskDetailViewController2& screen) { screen.handleDelete(); } },
        { "a reload", [](QZTaskDetailViewController2& screen) { screen.reloadDataAndRefreshUI(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto screen = openDetail(mine());
        bool deleted = false;
        screen->onDelete = [&](const std::shared_ptr<QRBTask>&) { deleted = true; };
        // Old boxes are removed and the network goes off only after opening, which needs an answer
        // itself. A network message found afterwards therefore comes from the action.
        AlertBox::removeBoxes();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        c.act(*screen);
        EXPECT_TRUE(waitForText(kNetworkPoorRetryLater));
        // For the title edit this shows that the typed name is not written into the shown task
        // before a save has succeeded.
        EXPECT_EQ(screen->task()->taskName(), "任务t1");
        EXPECT_FALSE(deleted);
        // The override is lifted inside the loop because the next round's openDetail waits for a
        // server answer.
        platform::Reachability::shared().setOverride(std::nullopt);
        AlertBox::removeBoxes();
        // The title edit leaves the editor above the detail, so a single pop would not be enough
        // to get back to the opener.
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
}

} // namespace projectclienttest
