/*
 * Draws the task property screens and the two kinds of task row from tasks in the service's JSON
 * format and saves a picture of each state. A screen gets its task, is pushed on the fixture's
 * navigation stack, is given time to settle, is saved, and is popped again so that the next one
 * starts from the opener. The rows are instead placed by hand on one plain screen. The checks say
 * whether a picture could be saved; what it shows is left to whoever looks at it.
 */
#include "TaskScreenFixture.h"

#include <cstdlib>
#include <filesystem>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/QZGetTextViewController.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDProjectTaskAccessoryViewController.h"
#include "tasks/KVDProjectTaskDescriptionViewController.h"
#include "tasks/KVDProjectTaskDuedateViewController.h"
#include "tasks/KVDProjectTaskLevelViewController.h"
#include "tasks/KVDProjectTaskPrincipalViewController.h"
#include "tasks/KVDProjectTaskScopeViewController.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/QRBTaskAssociateCustomerViewController.h"
#include "tasks/QRBTaskCell.h"
#include "tasks/QRBTaskCellStyle1.h"

namespace projectclienttest {

// Every property screen with a typical task and in its empty state, and the
// two task rows, drawn to PNG (into QUORBEL_SHOTS_DIR when set) so that they
// can be looked at.
class TaskScreenShotsTest : public TaskScreenFixture {
public:
    // An unset or an empty variable both fall back to the current directory; the name "priority"
    // becomes task-priority.png there. The directory itself is not created here.
    std::string shotPath(const std::string& name) const
    {
        const char* dir = std::getenv("QUORBEL_SHOTS_DIR");
        return ((dir && *dir) ? std::filesystem::path(dir) : std::filesystem::current_path()) / ("task-" + name + ".png");
    }
    template <class Screen>
    void shoot(const std::string& name, const Json& task)
    {
        SCOPED_TRACE(name);
        auto screen = std::make_shared<Screen>();
        // The task is set before the push, so the screen already has it when its view first
        // appears.
        screen->setTask(taskOf(task));
        push(screen);
        // Moves the virtual clock on, so that work the screen has timed within 1.5 seconds can run
        // before the picture. The time adds up: fifteen shots put the clock 22.5 seconds later.
        clock.advance(1.5);
        driver->settle();
        EXPECT_TRUE(driver->screenshot(shotPath(name)));
        // A box still showing would otherwise be drawn over the next screen.
        AlertBox::removeBoxes();
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
};

TEST_F(TaskScreenShotsTest, EveryScreenAndRowDraws)
{
    // The clock takes a step, not a moment, so the difference brings it to this fixed time
    // whatever it showed before. The due dates below are chosen around it: 1772762400000 ms is
    // 85,980 seconds later, and 1772590020000 ms is exactly 86,400 seconds earlier.
    clock.advance(1772676420.0 - clock.now());
    QZGetTextViewController::resetForTesting();
    // The app's look of its stacks: white titles and buttons on the bar.
    styleNavigationController(opener, navigation);
    const Json people { { "scopeInfo", Json::array({ personJson(kColleague), personJson("3005") }) },
        { "atScopeInfo", Json::array({ personJson("4004") }) } };
    // The principals are 3 in number, two open and one completed, with the open ones first.
    Json full = taskJson("t1", kMe, { kColleague, "3005" }, { "4004" }, people);
    full["title"] = "整理第一季度销售数据并提交周报";
    full["content"] = "按地区汇总一季度的销售额，和去年同期比较，周五前发给 @同事4004 审阅。";
    full["dueDate"] = "1772762400000";
    full["priority"] = 1;
    full["attachments"] = Json::array({ service.url("/files/p1"), service.url("/files/p2"), service.url("/files/p3") });
    full["newAttachments"] = Json::array({ { { "id", "f1" }, { "name", "销售数据.xlsx" }, { "length", 48213 }, { "createdAt", "1772590020000" } },
        { { "id", "f2" }, { "name", "周报模板.docx" }, { "length", 10240 }, { "createdAt", "1772503620000" } } });
    full["associateCustomer"] = { { "id", 55 }, { "name", "华东贸易有限公司" } };
    Json children = Json::array();
    // The three children differ on purpose in what a row can show: the first is completed, the
    // second is open and past its due date, and the priorities run from 0 to 2.
    for (int i = 0; i < 3; ++i)
        children.push_back({ { "id", "s" + std::to_string(i) }, { "title", std::string("收集区域数据 ") + char('A' + i) },
            { "status", i == 0 ? 2 : 0 }, { "priority", i }, { "dueDate", i == 1 ? "1772590020000" : "1772762400000" } });
    full["children"] = children;
    // Empty means no optional fields: the task still has a title, a creator, and a status and
    // priority of 0.
    const Json empty = taskJson("t2", kMe);

    shoot<KVDProjectTaskLevelViewController>("priority", full);
    shoot<KVDProjectTaskDuedateViewController>("duedate", full);
    shoot<KVDProjectTaskDuedateViewController>("duedate-empty", empty);
    shoot<KVDProjectTaskDescriptionViewController>("description", full);
    shoot<KVDProjectTaskDescriptionViewController>("description-empty", empty);
    shoot<KVDProjectTaskPrincipalViewController>("principals", full);
    shoot<KVDProjectTaskPrincipalViewController>("principals-empty", empty);
    shoot<KVDProjectTaskScopeViewController>("scope", full);
    shoot<KVDProjectTaskScopeViewController>("scope-empty", empty);
    shoot<KVDProjectTaskAccessoryViewController>("attachments", full);
    shoot<KVDProjectTaskAccessoryViewController>("attachments-empty", empty);
    shoot<KVDProjectTaskSubListViewController>("subtasks", full);
    shoot<KVDProjectTaskSubListViewController>("subtasks-empty", empty);
    shoot<QRBTaskAssociateCustomerViewController>("customer", full);
    shoot<QRBTaskAssociateCustomerViewController>("customer-empty", empty);

    // The rows, stacked on a plain screen: card rows, then compact ones.
    auto rows = std::make_shared<platform::ViewController>();
    // Pushed before its width is read, because the rows are measured and framed with the size the
    // screen has on the stack.
    push(rows);
    const double width = rows->view()->bounds().width();
    rows->view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    double y = 64 + 10;
    std::vector<Json> tasks { full, children[0], children[1], empty };
    // The vector holds copies, so the four principals appear in the rows without changing the
    // child inside the full task.
    tasks[1]["principalIdsInfo"] = Json::array({ personJson("u1"), personJson("u2"), personJson("u3"), personJson("u4") });
    for (const auto& json : tasks) {
        auto task = taskOf(json);
        auto card = std::make_shared<QRBTaskCell>();
        // A card's height depends on its task and the width, so it is asked for before the frame
        // is set, and y then moves on by that height plus a gap of 6.
        const double height = QRBTaskCell::heightForTask(task, width);
        card->setFrame({ 0, y, width, height });
        card->setTask(task);
        rows->view()->addSubview(card);
        y += height + 6;
    }
    for (const auto& json : tasks) {
        auto compact = std::make_shared<QRBTaskCellStyle1>();
        // Compact rows have one height for every task, so no task is passed.
        compact->setFrame({ 0, y, width, QRBTaskCellStyle1::heightForTask() });
        compact->setTask(taskOf(json));
        rows->view()->addSubview(compact);
        y += QRBTaskCellStyle1::heightForTask() + 1;
    }
    driver->settle();
    EXPECT_TRUE(driver->screenshot(shotPath("rows")));
}

} // namespace projectclienttest
