/*
 * Draws the task detail, the task lists and the composer to PNG files. Both tests first set the
 * virtual clock to a fixed time, so that what depends on the current time comes out the same on
 * each run. For every picture they push a screen, let it load or finish moving, take the
 * screenshot and return to the opener. The checks cover loading and writing the picture; how it
 * looks is left to whoever opens it. The lists and the composer are drawn at two widths.
 */
#include "TaskScreenFixture.h"

#include <cstdlib>
#include <filesystem>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "tasks/QZComposeTaskDatePickerCell.h"
#include "tasks/QZComposeTaskViewController.h"
#include "tasks/QZMyTaskViewController.h"
#include "platform/ui/TextView.h"
#include "tasks/QZTaskDetailViewController2.h"

namespace projectclienttest {

// The task detail (a project task and another, collapsed and armed) and My
// tasks at 375 and 320 points, drawn to PNG (into QUORBEL_SHOTS_DIR when
// set) so that they can be looked at.
class TaskDetailShotsTest : public TaskScreenFixture {
public:
    std::string detailShotPath(const std::string& name) const
    {
        const char* dir = std::getenv("QUORBEL_SHOTS_DIR");
        // An unset variable and an empty one both fall back to the working directory. The path is
        // only put together here; no directory is created.
        return ((dir && *dir) ? std::filesystem::path(dir) : std::filesystem::current_path()) / (name + ".png");
    }
    void TearDown() override
    {
        // The tests end with the shared screen at 320 by 568, so the usual size is put back for
        // those that follow.
        platform::Screen::main().setSize(375, 667);
        TaskScreenFixture::TearDown();
    }
};

TEST_F(TaskDetailShotsTest, TheDetailAndMyTasksDraw)
{
    // Advancing by the difference lands on this exact time whatever the clock started at. The
    // createdAt below, read as milliseconds, is 86400 seconds earlier, so the task is exactly one
    // day old.
    clock.advance(1772676420.0 - clock.now());
    styleNavigationController(opener, navigation);
    service.on("GET", "/api/comments/list/withLog", testsupport::ProjectRoutes::success(Json::array()));
    Json plain = taskJson("t1", kMe, { kColleague, "3005" }, { "4004" });
    plain["title"] = "整理第一季度销售数据并提交周报";
    plain["content"] = "按地区汇总一季度的销售额，和去年同期比较，周五前发给 @同事4004 审阅。";
    plain["createdAt"] = "1772590020000";
    // A copy of the plain task under another id, with the same title. That is why the wait in the
    // loop can compare with plain's title for each shot.
    Json project = plain;
    project["id"] = "t2";
    project["projectId"] = "p1";
    project["project"] = { { "id", "p1" }, { "title", "官网改版" } };
    struct Shot {
        const char* name;
        Json task;
        bool arm;
    };
    const Shot shots[] = { { "task-detail", plain, false }, { "task-detail-project", project, false },
                           { "task-detail-armed", plain, true } };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        routes.reply("GET", "/api/projects/tasks/" + shot.task.value("id", std::string()),
                     testsupport::ProjectRoutes::success(shot.task));
        auto detail = QZTaskDetailViewController2::instanceWithTaskId(shot.task.value("id", std::string()));
        push(detail);
        ASSERT_TRUE(settleUntil([&] { return detail->task()->taskName() == plain["title"]; }));
        if (shot.arm)
            detail->switchTaskStatus();
        // Half a second stays inside the two-second delay, so the armed switch is drawn before its
        // change falls due.
        clock.advance(0.5);
        driver->settle();
        EXPECT_TRUE(driver->screenshot(detailShotPath(shot.name)));
        AlertBox::removeBoxes();
        navigation->popToViewController(opener.get(), false);
        // Three more seconds carry the clock past the armed switch's delay before anything else is
        // drawn.
        clock.advance(3);
        driver->settle();
    }

    Json items = Json::array();
    for (int i = 0; i < 5; ++i) {
        // Items 1 and 3 are project tasks, the others plain, with priorities 0, 1, 2, 0, 1, so one
        // list shows both kinds and three priorities. The ids must differ, as the copies would
        // otherwise share t1 or t2.
        Json t = i % 2 ? project : plain;
        t["id"] = "m" + std::to_string(i);
        t["priority"] = i % 3;
        items.push_back(t);
    }
    service.on("GET", "/api/v2/tasks/myTasks", testsupport::ProjectRoutes::success(Json { { "items", items } }));
    for (double width : { 375.0, 320.0 }) {
        // The screen size and the window frame are set separately and have to agree, and both come
        // before the controller is made so that it is laid out at the new width.
        platform::Screen::main().setSize(width, width == 320 ? 568 : 667);
        window->setFrame({ 0, 0, width, width == 320 ? 568.0 : 667.0 });
        auto list = std::make_shared<QZMyTaskViewController>();
        push(list);
        clock.advance(0.3);
        ASSERT_TRUE(settleUntil([&] { return list->activities(0).size() == 5; }));
        // The card is optional: when it shows, it gets a picture of its own and is tapped away so
        // that it does not cover the list.
        if (driver->isShown("我知道了")) {
            EXPECT_TRUE(driver->screenshot(detailShotPath("tasks-feature-card")));
            ASSERT_TRUE(driver->tap("我知道了"));
            driver->settle();
        }
        EXPECT_TRUE(driver->screenshot(detailShotPath("tasks-mine-" + std::to_string(int(width)))));
        // The handler is called with the right-hand control, as if it had been touched. The route
        // above serves the same five items again.
        list->titleSegmentControlValueChanged(list->titleSegmentControlRight());
        clock.advance(0.3);
        ASSERT_TRUE(settleUntil([&] { return list->activities(0).size() == 5; }));
        EXPECT_TRUE(driver->screenshot(detailShotPath("tasks-done-" + std::to_string(int(width)))));
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
}

TEST_F(TaskDetailShotsTest, TheComposerDrawsWithItsDueDateOpen)
{
    clock.advance(1772678660.0 - clock.now());
    styleNavigationController(opener, navigation);
    for (double width : { 375.0, 320.0 }) {
        platform::Screen::main().setSize(width, width == 320 ? 568 : 667);
        window->setFrame({ 0, 0, width, width == 320 ? 568.0 : 667.0 });
        auto composer = std::make_shared<QZComposeTaskViewController>();
        // The draft goes in before the push, so that it is there when the form comes up, and is
        // emptied again right after.
        composer->setDraft({ { "title", "整理第一季度销售数据并提交周报" }, { "content", "按地区汇总，周五前发出。" },
            { "principalIdsInfo", Json::array({ personJson(kColleague), personJson("3005") }) } });
        push(composer);
        composer->setDraft(nullptr);
        ASSERT_TRUE(driver->tap("QZComposeTask.dueDateRow"));
        // The clock moves by the composer's own animation time, so the picture shows the due date
        // row fully open even if that duration changes.
        clock.advance(QZComposeTaskViewController::kExpandAnimation);
        driver->settle();
        EXPECT_TRUE(driver->screenshot(detailShotPath("task-composer-" + std::to_string(int(width)))));
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
}

} // namespace projectclienttest
