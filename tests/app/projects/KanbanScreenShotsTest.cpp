/*
 * Draws the board, its title bar and the subtask composer in a series of states and saves each as
 * a PNG. The pictures are not compared with anything; a test fails only if a step on the way or
 * the saving of a file fails. Within a test the states build on one another, so a step that is
 * moved or left out changes the pictures after it.
 */
#include "KanbanBoardScreenFixture.h"

#include <cstdlib>
#include <filesystem>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "projects/KVDCardboardComposer.h"
#include "projects/KVDComposeTaskViewController.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/ZTTagsControl.h"
#include "tasks/KVDProjectTaskSubListViewController.h"

namespace projectclienttest {

// The board in its main looks, drawn to PNG (into QUORBEL_SHOTS_DIR when
// set) so that they can be looked at.
class KanbanScreenShotsTest : public KanbanBoardScreenTest {
public:
    // An unset or empty variable falls back to the current directory. The names need to differ
    // between the tests, since they share one directory.
    static std::string shotPath(const std::string& name)
    {
        const char* dir = std::getenv("QUORBEL_SHOTS_DIR");
        return ((dir && *dir) ? std::filesystem::path(dir) : std::filesystem::current_path()) / ("board-" + name + ".png");
    }
    void shoot(const std::string& name)
    {
        // Settles first, so that work still under way does not end up half done in the picture.
        driver->settle();
        // A failed picture is reported by name and the test goes on to the next one.
        EXPECT_TRUE(driver->screenshot(shotPath(name))) << name;
    }
    // Three lists of a site's redesign, some cards urgent, one list empty.
    static std::shared_ptr<KVDProject> redesign()
    {
        auto project = projectWith({ { "t1", "t2", "t3", "t4" }, { "t5", "t6" }, {} });
        const std::vector<std::pair<std::string, std::uint64_t>> titles { { "首页改版的视觉稿评审", 2 }, { "导航栏交互说明", 0 },
            { "整理旧站的访问数据，找出访问最多的二十个页面", 1 }, { "联系供应商确认字体授权", 0 }, { "登录页的新设计稿", 0 },
            { "移动端适配测试", 2 } };
        // Runs on across the lists and is not reset for each of them, so the second list starts at
        // title 4. The lists hold 4 + 2 cards for the six titles; another card needs another
        // title, or the index runs past the end.
        std::size_t i = 0;
        const std::vector<std::string> names { "待处理", "进行中", "已完成" };
        for (std::size_t b = 0; b < project->taskBoards().size(); ++b) {
            auto& list = project->taskBoards()[b];
            list->setBoardName(names[b]);
            for (std::size_t t = 0; t < list->count(); ++t, ++i) {
                auto task = list->getTaskSafelyForWhichTask(t);
                task->setTaskName(titles[i].first);
                task->setPriority(titles[i].second);
                // The even ones, t1, t3 and t5, get a person in charge, so the picture has cards
                // with and without one.
                if (i % 2 == 0)
                    task->setPrincipalUsers({ Contact::fromDict({ { "id", kMe }, { "name", "王小明" } }) });
            }
        }
        return project;
    }
};

TEST_F(KanbanScreenShotsTest, TheBoardInItsLooks)
{
    show(redesign());
    // Set on the view behind the board, so the gaps between the columns stand out.
    board->superview()->setBackgroundColor(platform::Color::rgb(0x2F, 0x4F, 0x4F));
    shoot("columns");

    // A card lifted and carried towards the next list.
    auto w = driver->window();
    const platform::Point start = cardPoint(0, 1);
    // The touches are sent one by one because the picture has to be taken while the finger is
    // still down. The wait of a second holds the finger still until the press counts as a long
    // one.
    w->sendTouch(platform::Touch::Phase::Began, start);
    driver->wait(1);
    w->sendTouch(platform::Touch::Phase::Moved, { start.x + 15, start.y + 30 });
    w->sendTouch(platform::Touch::Phase::Moved, { start.x + 30, start.y + 60 });
    driver->wait(0.3);
    shoot("card-lifted");
    w->sendTouch(platform::Touch::Phase::Ended, { start.x + 30, start.y + 60 });
    // Gives the dropped card time to come to rest before the board is zoomed.
    driver->wait(0.5);

    zoomOut();
    shoot("zoomed-out");
    // Zooms back in, since the same call switches between the two scales. The steps below work on
    // one column at full size.
    model->kanbanViewDoubleTapped();
    driver->settle();

    // The last column: offering a list, then naming one.
    showColumn(3);
    shoot("create-list");
    ASSERT_TRUE(driver->tap(std::string("+ ") + KVDKanbanBoard::kCreateBoardTitle));
    ASSERT_TRUE(driver->type("验收"));
    shoot("naming-list");
    // Leaves the naming without creating a list, so the project still has its three lists for the
    // pictures that follow.
    ASSERT_TRUE(driver->tap(column(3)->cancelButton()));

    // An empty list, then a task written in it with its due-date picker.
    showColumn(2);
    shoot("empty-list");
    ASSERT_TRUE(driver->tap(column(2)->addTaskButton()));
    driver->wait(0.3);
    ASSERT_TRUE(driver->type("上线检查清单"));
    shoot("composing");
    // Fetched only after the tap on the add button, when the column is composing. The check ends
    // the test before the pointer is used.
    auto composer = column(2)->taskComposer();
    ASSERT_TRUE(composer);
    // Putting the due-date field in use is what brings up the picker for the last picture.
    ASSERT_TRUE(driver->tap(composer->dueDateTextField()));
    shoot("composing-picker");
}

TEST_F(KanbanScreenShotsTest, TheTitleBarSearching)
{
    // A plain screen is enough here, as the bar is drawn without a board under it.
    screen = std::make_shared<platform::ViewController>();
    push(screen);
    auto bar = KVDProjectFilterSearchView::viewFromNib({ 0, 64, 375, KVDProjectFilterSearchView::kHeight });
    bar->setBackgroundColor(platform::Color::hex(0x1AB394));
    bar->projectName()->setText("官网改版");
    bar->teamName()->setText("移动开发团队");
    screen->view()->addSubview(bar);
    shoot("title-bar");
    // Comes before the typing, which names no field and so needs one that is already taking input.
    ASSERT_TRUE(driver->tap(bar->closeBtn()));
    bar->searchTC()->addTag({ tagCustom::kTypePriority, 1, "紧急" });
    ASSERT_TRUE(driver->type("首页 设"));
    shoot("title-bar-searching");
}

TEST_F(KanbanScreenShotsTest, TheSubtaskComposer)
{
    // Has to come before the button is tapped, so that the composer can be found in the registry
    // when it is asked for.
    KVDCardboardComposer::registerScreen();
    // The reply must be in place before the list is pushed, so that a request for the task finds
    // its answer.
    routes.reply("GET", "/api/projects/tasks/t1", ProjectRoutes::success(taskJson("t1", kMe)));
    auto list = std::make_shared<KVDProjectTaskSubListViewController>();
    list->setTask(taskOf(taskJson("t1", kMe)));
    push(list);
    ASSERT_TRUE(driver->tap(list->navigationItem().rightBarButtonItem()->view()));
    driver->settle();
    driver->wait(0.6);
    ASSERT_TRUE(driver->type("补充接口文档"));
    shoot("subtask-composer");
    // The registry outlives this test, so the entry is taken out again for the tests that run
    // after it.
    ScreenFactoryRegistry::unregisterFactory(KVDCardboardComposer::kClassName);
}

} // namespace projectclienttest
