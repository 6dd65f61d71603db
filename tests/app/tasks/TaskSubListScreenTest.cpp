/*
 * Drives the sub-task list screen against the fake service and checks its summary, its reloads and
 * who may add to it. Factories registered for the composer and the detail record the request they
 * receive, so a tap is checked by what the screen asked for, and the callbacks inside the request
 * lead back into the list. The tests tell the sources of data apart by giving the opened task, the
 * kept copy and the server different counts.
 */
#include "TaskScreenFixture.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ValueControls.h"
#include "tasks/KVDProjectSubtaskCell.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "tasks/TaskScreenRequests.h"

namespace projectclienttest {

using SubList = KVDProjectTaskSubListViewController;

// The sub-task list with stand-ins for the inline composer (which creates
// the task through the project client under the parent, then closes) and
// for a sub-task's detail (which keeps what it was given).
class TaskSubListScreenTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // The factories capture this fixture, so TearDown has to unregister them before the
        // fixture goes away.
        ScreenFactoryRegistry::registerFactory<CardboardComposerRequest>(SubList::kCardboardComposer,
            [this](const CardboardComposerRequest& request) {
                composers.push_back(request);
                auto task = std::make_shared<QRBTask>();
                task->setTaskName("新的子任务");
                // A task may have no project; the composer then sends an empty project id.
                const std::string projectId = request.project ? request.project->objectId() : std::string();
                // The create call starts while the factory is still running, before its screen is
                // returned. The callback keeps its own copy of the request, since the reference
                // may be gone when the answer arrives, and runs the block whatever the status is.
                KVDProjectManager::sharedManager().createTask(task, request.parentTaskId, {}, projectId,
                    [request](const auto&, StatusKind) {
                        if (request.block)
                            request.block();
                    });
                return std::make_shared<platform::ViewController>();
            });
        ScreenFactoryRegistry::registerFactory<TaskDetailRequest>(SubList::kTaskDetail, [this](const TaskDetailRequest& request) {
            details.push_back(request);
            return std::make_shared<platform::ViewController>();
        });
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(SubList::kCardboardComposer);
        ScreenFactoryRegistry::unregisterFactory(SubList::kTaskDetail);
        TaskScreenFixture::TearDown();
    }
    // The parent t1 with sub-tasks, `done` of them completed.
    static Json parentJson(int count, int done, const std::string& creator = kMe)
    {
        Json children = Json::array();
        // The completed ones come first: a count of 3 with 1 done gives s0 status 2, and s1 and s2
        // status 0.
        for (int i = 0; i < count; ++i)
            children.push_back({ { "id", "s" + std::to_string(i) }, { "title", "子任务" + std::to_string(i) },
                { "status", i < done ? 2 : 0 } });
        return taskJson("t1", creator, {}, {}, { { "children", children } });
    }
    std::shared_ptr<SubList> openTask(const Json& task)
    {
        auto screen = std::make_shared<SubList>();
        screen->setTask(taskOf(task));
        push(screen);
        return screen;
    }
    // Joins both labels, so one comparison checks the total and the completed share, as in "3个子任务
    // 1/3".
    std::string summary(const SubList& screen) const
    {
        return screen.titleLabelLeft()->text() + " " + screen.titleLabelRight()->text();
    }

    std::vector<CardboardComposerRequest> composers;
    std::vector<TaskDetailRequest> details;
};

TEST_F(TaskSubListScreenTest, TheSummaryCountsCompletedSubtasks)
{
    auto screen = openTask(parentJson(3, 1));
    EXPECT_EQ(summary(*screen), "3个子任务 1/3");
    EXPECT_NEAR(screen->subTasksProgressView()->progress(), 1.0 / 3, 1e-6);
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 3);
    auto row = std::dynamic_pointer_cast<QRBTaskCellStyle1>(screen->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->taskNameLabel()->attributedText()->text(), "子任务0");

    navigation->popToViewController(opener.get(), false);
    // Without sub-tasks the progress must be a plain 0, not the result of dividing 0 by 0.
    auto none = openTask(taskJson("t2", kMe));
    EXPECT_EQ(summary(*none), "0个子任务 0/0");
    EXPECT_EQ(none->subTasksProgressView()->progress(), 0);
}

TEST_F(TaskSubListScreenTest, AddingReloadsTheTaskFirstFromTheKeptCopyThenFromTheServer)
{
    // The kept copy has two sub-tasks; the server has four by now.
    routes.reply("GET", "/api/projects/tasks/t1", ProjectRoutes::success(parentJson(2, 0)));
    int answers = 0;
    // This query is what puts the copy with two sub-tasks into the manager, so it has to be
    // answered before the route is given its newer reply.
    KVDProjectManager::sharedManager().queryTaskWithTaskId("t1", [&](const auto&, const auto&, StatusKind) { ++answers; });
    ASSERT_TRUE(settleUntil([&] { return answers >= 1 && service.requestCount() >= 1; }));
    ASSERT_TRUE(settleUntil([&] { return answers == 2 || answers == 1; }));
    // The newer answer is held back until the gate is released; without that it could arrive
    // before the test has seen the kept copy on the screen.
    auto gate = routes.hold("GET", "/api/projects/tasks/t1", ProjectRoutes::success(parentJson(4, 1)));

    // The screen opens with three sub-tasks, the kept copy has two and the server four, so the
    // summary shows which of them it was last filled from.
    auto screen = openTask(parentJson(3, 1));
    // One tap runs the whole chain: the composer is requested, its factory creates the task, and
    // the block called on the answer makes the list reload.
    ASSERT_TRUE(driver->tap(screen->navigationItem().rightBarButtonItem()->view()));
    ASSERT_EQ(composers.size(), 1u);
    EXPECT_EQ(composers[0].parentTaskId, "t1");
    ASSERT_TRUE(settleUntil([&] { return summary(*screen) == "2个子任务 0/2"; })) << "the kept copy first";
    std::optional<Json> created;
    for (const auto& request : service.requests())
        if (request.method == "POST" && request.path == "/api/tasks")
            created = request.json();
    ASSERT_TRUE(created);
    EXPECT_EQ((*created)["parent"]["id"], "t1");
    gate->release();
    ASSERT_TRUE(settleUntil([&] { return summary(*screen) == "4个子任务 1/4"; })) << "then the server's";
    EXPECT_EQ(savedNotices, 0) << "adding tells no task detail";
}

TEST_F(TaskSubListScreenTest, ASubtasksDetailUpdatesTheListAndTellsTheParentsDetail)
{
    // The server already has two completed, while the screen opens with one, so a change to 2/3
    // proves that the list was loaded again.
    routes.reply("GET", "/api/projects/tasks/t1", ProjectRoutes::success(parentJson(3, 2)));
    auto screen = openTask(parentJson(3, 1));
    ASSERT_TRUE(driver->tap(screen->tableView()->cellForRow(platform::IndexPath::forRow(1, 0))));
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details[0].fromFatherTask);
    EXPECT_EQ(details[0].pageId, "s1");
    // The children's JSON names no parent, so the link back to t1 must have been made before the
    // detail was requested.
    ASSERT_TRUE(details[0].task->parentTask());
    EXPECT_EQ(details[0].task->parentTask()->objectId(), "t1");
    // The recording factory does not call this block itself, so the test plays the detail's part
    // in reporting a change.
    details[0].updateFatherBlock();
    // Both effects are awaited, as they may come in different turns of the loop. Unlike adding a
    // sub-task, this path also posts the saved-task notice.
    ASSERT_TRUE(settleUntil([&] { return summary(*screen) == "3个子任务 2/3" && savedNotices >= 1; }));
}

TEST_F(TaskSubListScreenTest, OnlyThoseWhoMayEditTheTaskAddSubtasks)
{
    auto mine = openTask(parentJson(1, 0));
    EXPECT_TRUE(mine->navigationItem().rightBarButtonItem());
    // Someone who may edit gets a second section, whose row is a KVDProjectSubtaskCell, besides
    // the bar button.
    EXPECT_EQ(mine->tableView()->numberOfSections(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<KVDProjectSubtaskCell>(mine->tableView()->cellForRow(platform::IndexPath::forRow(0, 1))));
    navigation->popToViewController(opener.get(), false);
    // Neither task has principals, so the creator alone decides here: with a colleague as creator,
    // both ways to add are gone and just the list section is left.
    auto theirs = openTask(parentJson(1, 0, kColleague));
    EXPECT_FALSE(theirs->navigationItem().rightBarButtonItem());
    EXPECT_EQ(theirs->tableView()->numberOfSections(), 1);
}

} // namespace projectclienttest
