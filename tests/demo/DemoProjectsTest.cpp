/*
 * Reads and changes the demo world's projects the way the app does, through KVDProjectManager,
 * plain apiRequest calls and the real screens, against a running demo service. A test sends a
 * request whose callback fills local variables, pumps the event loop until the status is set, and
 * then checks the result. Changes are followed by checks on the project or task object, by another
 * request to the service, or by both. The expected names, ids and counts come from the
 * repository's world, so an edit of that world may need one here.
 */
#include "DemoProjects.h"
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "demo/DemoSignedInTest.h"
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "projects/KVDNavigatorController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDSimpleDrawerController.h"
#include "projects/KVDKanbanViewUIModel.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/KVDProjectActivity.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/QRBTask.h"
#include "crm/customers/CrmCustomer.h"

namespace demoprojectstest {

// Every wait here is on replies of the demo service. On a loaded machine a
// reply can be slow yet come, so a wait lasts as long as the client itself
// waits for a reply: past that it reports its own failure.
bool runUntil(const std::function<bool()>& predicate)
{
    return testsupport::runUntil(predicate, std::max(testsupport::scaled(10), QZClient::kRequestTimeoutSeconds + 5));
}

// The demo service over the repository's world, signed in as the demo
// account (王小明, 1001), no broker.
class DemoProjectsTest : public demotest::SignedInDemoTest {
protected:
    // A shared object that outlives the single test, so what it remembers may carry over to the
    // next.
    KVDProjectManager& client = KVDProjectManager::sharedManager();
};

TEST_F(DemoProjectsTest, TheClientsReadsGetTheWorldsProjects)
{
    KVDProjectManager::Projects personal;
    KVDProjectManager::Teams teams;
    // Empty until the callback has run. Waiting for success means that a failed reply runs into
    // the time limit, and the service's console is then printed with the failure.
    std::optional<StatusKind> kind;
    // The callbacks here write to the test's locals by reference, so the test must not leave their
    // scope before the reply has come.
    client.queryAllProjectsThenDo([&](const auto&, const auto& mine, const auto& owned, const auto&, StatusKind k) {
        personal = mine;
        teams = owned;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    // The large board for dragging is nobody's; the site's redesign is the
    // design team's, named with its number.
    ASSERT_EQ(personal.size(), 1u);
    EXPECT_EQ(personal[0]->projectName(), "看板演示");
    ASSERT_EQ(teams.size(), 2u) << "the mobile team and the design team";
    EXPECT_EQ(teams[1]->teamName(), "设计团队");
    ASSERT_EQ(teams[1]->projects().size(), 1u);
    auto project = teams[1]->projects()[0];
    EXPECT_EQ(project->projectName(), "官网改版");
    EXPECT_TRUE(project->starred());
    EXPECT_TRUE(project->isMyLeader("1001"));
    EXPECT_EQ(project->ownerTitle(), "设计团队");
    EXPECT_EQ(project->contractNumber(), "QH-2026-017");
    ASSERT_EQ(teams[0]->projects().size(), 1u);
    EXPECT_EQ(teams[0]->projects()[0]->projectName(), "移动端 3.0");
    // An owner type of 1 goes with a project that belongs to a team.
    EXPECT_EQ(teams[0]->projects()[0]->ownerType(), 1);

    // The board: three lists in order, each with its tasks; sub-tasks hang
    // under their parents.
    kind.reset();
    client.queryProjectInfoAndTaskBoardsForPreloadedProject(project, [&](const auto& p, const auto&, StatusKind k) {
        // A reply may bring no project; the one already held then stays.
        if (p)
            project = p;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    ASSERT_EQ(project->taskBoards().size(), 3u);
    std::vector<std::string> names;
    std::size_t tasks = 0, subTasks = 0;
    std::set<std::uint64_t> priorities;
    for (const auto& board : project->taskBoards()) {
        names.push_back(board->boardName());
        // count() leaves out the sub-tasks, which are added up separately; only the sum of both
        // has to be 30.
        tasks += board->count();
        for (const auto& task : board->tasks()) {
            // A task without sub-tasks may have a null list.
            subTasks += task->subTasks() ? task->subTasks()->size() : 0;
            priorities.insert(task->priority());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string> { "待处理", "进行中", "已完成" }));
    EXPECT_EQ(tasks + subTasks, 30u);
    EXPECT_EQ(priorities, (std::set<std::uint64_t> { 0, 1, 2, 3 }));

    // My open tasks, one task and the first page of activities.
    std::size_t open = 0;
    kind.reset();
    client.queryUndoTasksForCurrentUserThenDo([&](const auto& today, const auto& overdue, const auto& later, const auto&, StatusKind k) {
        open = today.size() + overdue.size() + later.size();
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    // The three groups are summed, so it does not matter which of them a task falls into.
    EXPECT_GT(open, 0u);

    std::shared_ptr<QRBTask> task;
    kind.reset();
    // a09 is a sub-task, so its answer must also name the parent, a01.
    client.queryTaskWithTaskId("a09", [&](const auto& t, const auto&, StatusKind k) {
        task = t;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    ASSERT_TRUE(task && task->parentTask());
    EXPECT_EQ(task->parentTask()->objectId(), "a01");

    KVDProjectManager::Activities activities;
    kind.reset();
    // The empty list says that nothing has been read yet, which asks for the first page.
    client.queryMoreActivitiesForProjectOfId("5001", {}, [&](const auto& list, const auto&, StatusKind k) {
        activities = list;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    ASSERT_EQ(activities.size(), 25u) << "a full first page of the 63";
    EXPECT_EQ(activities[1]->contentExplained(), "分享了图片和附件");
}

// The big world of --many-projects: the list reads 50 more teams of ten
// projects, the user leads one in ten, and one of them opens with its lists.
TEST_F(DemoProjectsTest, ManyProjectsAddFiftyTeamsOfTenProjects)
{
    // Adds to the world that the service is already running on, so it has to come before the first
    // read.
    world->projects()->addManyProjects();
    KVDProjectManager::Teams teams;
    std::optional<StatusKind> kind;
    client.queryAllProjectsThenDo([&](const auto&, const auto&, const auto& owned, const auto&, StatusKind k) {
        teams = owned;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    ASSERT_EQ(teams.size(), 2u + DemoProjects::kManyTeams);
    std::size_t projects = 0, led = 0;
    std::set<std::string> ids;
    // The two teams of the plain world come first, so the added ones start at index 2.
    for (std::size_t i = 2; i < teams.size(); ++i) {
        EXPECT_EQ(teams[i]->projects().size(), std::size_t(DemoProjects::kManyProjectsPerTeam));
        for (const auto& p : teams[i]->projects()) {
            ++projects;
            // The bool counts as 0 or 1. One project in ten of 50 times 10 gives the 50 expected
            // below.
            led += p->isMyLeader("1001");
            ids.insert(p->objectId());
        }
    }
    EXPECT_EQ(projects, 500u);
    EXPECT_EQ(ids.size(), 500u) << "every project its own id";
    EXPECT_EQ(led, 50u);

    // The last project of the last team is opened too, to show that an added project has lists and
    // tasks behind its entry.
    auto project = teams.back()->projects().back();
    kind.reset();
    client.queryProjectInfoAndTaskBoardsForPreloadedProject(project, [&](const auto& p, const auto&, StatusKind k) {
        if (p)
            project = p;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    ASSERT_EQ(project->taskBoards().size(), 2u);
    EXPECT_EQ(project->taskBoards()[0]->tasks().size(), 3u);
}

TEST_F(DemoProjectsTest, TheFeedPagesToItsSixtyThirdActivity)
{
    KVDProjectManager::Activities activities;
    // With pages of 25, the 63 activities need three requests: 25, 25 and 13.
    for (std::size_t page = 0; page < 3; ++page) {
        std::optional<StatusKind> kind;
        // The activities read so far tell the client where to go on. The callback brings the list
        // with the new page joined to it, so it replaces the old one.
        client.queryMoreActivitiesForProjectOfId("5001", activities, [&](const auto& list, const auto&, StatusKind k) {
            if (k == kStatusKindSuccess)
                activities = list;
            kind = k;
        });
        ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << page;
    }
    ASSERT_EQ(activities.size(), 63u) << "three written and sixty made";
    std::size_t withPictures = 0, withFiles = 0;
    for (const auto& a : activities) {
        // Counts the activities that have a picture, not the pictures.
        withPictures += !a->attachments().empty();
        withFiles += !a->files().empty();
    }
    EXPECT_GE(withPictures, 30u);
    EXPECT_GE(withFiles, 30u);
}

// The detail of a project activity reads it on the share posts' path: each
// activity of the first page opens as itself with its project, never as the
// work feed's post of a like id; a like on it stays with the activity.
TEST_F(DemoProjectsTest, AnActivityOpensAsItselfNotAsTheFeedsPost)
{
    KVDProjectManager::Activities activities;
    std::optional<StatusKind> kind;
    client.queryMoreActivitiesForProjectOfId("5001", activities, [&](const auto& list, const auto&, StatusKind k) {
        activities = list;
        kind = k;
    });
    // Waits for any answer and checks its status afterwards, so that a failure shows at once and
    // not after the time limit.
    ASSERT_TRUE(runUntil([&] { return kind.has_value(); }));
    ASSERT_EQ(kind, kStatusKindSuccess) << console.str();
    ASSERT_EQ(activities.size(), 25u);
    // Fetches one detail on the path that project activities and share posts have in common. It
    // gives a null value when no answer came, as an ASSERT cannot be used in a lambda that returns
    // one.
    auto detailOf = [&](const std::string& id) {
        std::optional<Json> data;
        apiRequest("projects/posts/" + id, ApiRequestMethod::GET, Json::object(),
            [&](const Json& d, const std::optional<std::string>&, const std::optional<std::string>&) { data = d; });
        EXPECT_TRUE(runUntil([&] { return data.has_value(); })) << id;
        return data.value_or(Json());
    };
    std::set<std::string> ids;
    for (const auto& a : activities) {
        SCOPED_TRACE(a->objectId());
        ids.insert(a->objectId());
        const Json detail = detailOf(a->objectId());
        EXPECT_EQ(detail.value("id", ""), a->objectId());
        EXPECT_EQ(detail.value("content", ""), a->content());
        EXPECT_EQ(detail.value("createdById", ""), a->createdById());
        EXPECT_EQ(detail.value("projectId", ""), "5001");
    }
    // A set drops duplicates, so equal sizes mean that no id came twice.
    EXPECT_EQ(ids.size(), activities.size()) << "each activity its own id";

    // The work feed's own post keeps its path and has no project.
    const Json feedPost = detailOf("p1");
    EXPECT_FALSE(feedPost.contains("projectId")) << feedPost.dump();
    EXPECT_NE(feedPost.value("content", ""), activities[0]->content());

    // 王小明 likes the first activity: its detail says so, the feed post does not.
    const std::string first = activities[0]->objectId();
    // Collects who likes a post; a detail without a like list gives an empty set.
    auto likers = [](const Json& detail) {
        std::set<std::string> out;
        for (const auto& like : detail.value("likeList", Json::array()))
            out.insert(like.value("createdById", ""));
        return out;
    };
    // The like must not be there beforehand, or finding it later would prove nothing.
    ASSERT_FALSE(likers(detailOf(first)).count("1001"));
    const auto feedLikers = likers(feedPost);
    std::optional<std::string> status;
    // Object type 105 covers share posts as well as activities, so only the id tells the service
    // which of them is liked. A reply without a status is noted as "none", to tell it from no
    // reply.
    apiRequest("likes", ApiRequestMethod::POST, { { "objectType", "105" }, { "objectId", first } },
        [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>& s) { status = s.value_or("none"); });
    ASSERT_TRUE(runUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, "0");
    EXPECT_TRUE(likers(detailOf(first)).count("1001"));
    // Read again from the service and compared with the likers from before the like.
    EXPECT_EQ(likers(detailOf("p1")), feedLikers);
}

TEST_F(DemoProjectsTest, ChangesShowInTheNextRead)
{
    // A project that knows only its id is enough for the query, which brings the rest.
    auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "5001" } });
    std::optional<StatusKind> kind;
    client.queryProjectInfoAndTaskBoardsForPreloadedProject(project, [&](const auto& p, const auto&, StatusKind k) {
        if (p)
            project = p;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    // Kept before the move, because afterwards another task is at this place.
    const auto moved = project->taskBoards()[0]->tasks()[0];
    kind.reset();
    // The numbers are source list, place in it, target list and place there: the first card of the
    // first list goes to the top of the third.
    client.moveTaskFromWhichBoard(0, 0, 2, 0, project, [&](const auto&, const auto&, StatusKind k) { kind = k; });
    ASSERT_TRUE(runUntil([&] { return kind.has_value(); }));
    EXPECT_EQ(kind, kStatusKindSuccess) << console.str();
    EXPECT_EQ(project->taskBoards()[2]->tasks()[0]->objectId(), moved->objectId());

    // The board filter answers from the same world.
    std::shared_ptr<KVDProject> filtered;
    kind.reset();
    // The filter runs after the move and gives a project of its own, whose lists hold just the
    // matching tasks.
    client.filterInProject(project, { { "title", { "首页" } } }, [&](const auto& p, const auto&, StatusKind k) {
        filtered = p;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind.has_value(); }));
    ASSERT_TRUE(filtered);
    std::set<std::string> titles;
    for (const auto& board : filtered->taskBoards())
        for (const auto& task : board->tasks())
            titles.insert(task->taskName());
    EXPECT_EQ(titles, (std::set<std::string> { "首页改版设计稿" }));
}

// Boards to drag on: a list without tasks, and 30 lists of 20 cards each
// whose moves the world keeps.
TEST_F(DemoProjectsTest, BoardsForDraggingHaveAnEmptyListAndSixHundredCards)
{
    struct Case {
        const char* id;
        std::size_t lists, tasks, emptyLists;
    };
    // For 5003, 30 lists of 20 cards make the 600. In 5002 the 24 tasks are in three lists and the
    // fourth is empty.
    for (const Case c : { Case { "5002", 4, 24, 1 }, Case { "5003", 30, 600, 0 } }) {
        SCOPED_TRACE(c.id);
        auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", c.id } });
        std::optional<StatusKind> kind;
        client.queryProjectInfoAndTaskBoardsForPreloadedProject(project, [&](const auto& p, const auto&, StatusKind k) {
            if (p)
                project = p;
            kind = k;
        });
        ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
        ASSERT_EQ(project->taskBoards().size(), c.lists);
        std::size_t tasks = 0, empty = 0;
        for (const auto& board : project->taskBoards()) {
            tasks += board->count();
            // Adds 1 for a list without tasks and 0 for any other.
            empty += board->empty();
        }
        EXPECT_EQ(tasks, c.tasks);
        EXPECT_EQ(empty, c.emptyLists);
    }
    auto board = QRBModel::objectWithDictionary<KVDProject>({ { "id", "5003" } });
    std::optional<StatusKind> kind;
    client.queryProjectInfoAndTaskBoardsForPreloadedProject(board, [&](const auto& p, const auto&, StatusKind k) {
        if (p)
            board = p;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    const auto moved = board->taskBoards()[0]->tasks()[3];
    kind.reset();
    // The fourth card of the first list goes to the top of the tenth, which leaves 20 - 1 = 19
    // behind.
    client.moveTaskFromWhichBoard(0, 3, 9, 0, board, [&](const auto&, const auto&, StatusKind k) { kind = k; });
    ASSERT_TRUE(runUntil([&] { return kind.has_value(); }));
    EXPECT_EQ(kind, kStatusKindSuccess) << console.str();
    EXPECT_EQ(board->taskBoards()[9]->tasks()[0]->objectId(), moved->objectId());
    EXPECT_EQ(board->taskBoards()[0]->count(), 19u);
}

TEST_F(DemoProjectsTest, TaskEditsKeepPicturesFilesMentionsAndTheCustomer)
{
    // The world's pictures download from "files/".
    std::shared_ptr<QRBTask> task;
    std::optional<StatusKind> kind;
    client.queryTaskWithTaskId("a03", [&](const auto& t, const auto&, StatusKind k) {
        task = t;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    ASSERT_EQ(task->images().size(), 1u);
    EXPECT_EQ(task->images()[0], service->baseUrl() + "files/demo-task-a03.jpg");
    const auto picture = world->fileBytes("demo-task-a03.jpg");
    ASSERT_TRUE(picture);
    // A PNG file starts with one byte that is not a letter, followed by "PNG", so the comparison
    // begins at the second byte. The name ends in .jpg all the same.
    EXPECT_EQ(picture->substr(1, 3), "PNG");

    // The edits go to a copy, not to the task that was read.
    auto copy = task->copy();
    // This is a separate JSON value, so the longer list has to be put back with setImages.
    Json images = copy->images();
    images.push_back(service->baseUrl() + "files/F9");
    copy->setImages(images);
    // Only the id is set on the contact, and that is all the check below looks at.
    auto mentioned = std::make_shared<Contact>();
    mentioned->setCid("1007");
    copy->setAtScopeInfo({ mentioned });
    copy->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 77 }, { "name", "华东贸易" } }));
    copy->setAccessorys(QRBTask::Files {});
    kind.reset();
    // The edit carries the pictures, the mention, the customer and an empty file list together, so
    // each has to survive beside the others.
    client.editTask(copy, [&](const auto&, const auto&, StatusKind k) { kind = k; });
    ASSERT_TRUE(runUntil([&] { return kind.has_value(); }));
    ASSERT_EQ(kind, kStatusKindSuccess) << console.str();
    EXPECT_EQ(copy->images(), Json::array({ service->baseUrl() + "files/demo-task-a03.jpg", service->baseUrl() + "files/F9" }));
    ASSERT_EQ(copy->atScopeInfo().size(), 1u);
    EXPECT_EQ(copy->atScopeInfo()[0]->cid(), "1007");
    ASSERT_TRUE(copy->customer());
    EXPECT_EQ(copy->customer()->customerId(), 77);

    // Left out, the customer is unlinked.
    copy->setCustomer(nullptr);
    // The customer was just checked to be there, so its absence after this second edit is the
    // edit's own result.
    kind.reset();
    client.editTask(copy, [&](const auto&, const auto&, StatusKind k) { kind = k; });
    ASSERT_TRUE(runUntil([&] { return kind.has_value(); }));
    EXPECT_FALSE(copy->customer());
}


// By hand: the workbench's 项目 lists the projects, a tapped one opens its
// board screen, and a card dragged to the next list stays there once the
// server answers.
TEST_F(DemoProjectsTest, TheProjectListOpensABoardWhoseDropsTheServerKeeps)
{
    // Declared before the window and the driver, so it is still there when they are destroyed.
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    auto screen = std::make_shared<KVDNavigatorController>();
    window->setRootViewController(platform::NavigationController::create(screen));
    window->makeKeyAndVisible();
    platform::testing::ScreenDriver driver(window);
    // Waits for replies and for the screen together: each turn lets the interface come to rest and
    // then asks the condition, as a reply can start new layout or animation.
    auto settleUntil = [&](const std::function<bool()>& done) {
        return runUntil([&] {
            driver.settle();
            return done();
        });
    };
    ASSERT_TRUE(settleUntil([&] { return driver.isShown("官网改版"); })) << console.str();
    ASSERT_TRUE(driver.tap("官网改版"));
    std::shared_ptr<KVDKanbanViewController> boardScreen;
    // The board opens inside a drawer and loads after it is shown. Its screen is picked up once,
    // and the wait goes on until its view exists, no request runs and both the view and the
    // project have lists.
    ASSERT_TRUE(settleUntil([&] {
        auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(driver.topController());
        if (drawer && !boardScreen)
            boardScreen = std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().at(0));
        return boardScreen && boardScreen->kanbanView() && !boardScreen->networkBusy()
            && !boardScreen->kanbanView()->visibleBoards().empty() && !boardScreen->project()->taskBoards().empty();
    }));
    auto board = boardScreen->kanbanView();
    const auto lists = boardScreen->uiModel()->uiProject()->taskBoards();
    ASSERT_GE(lists.size(), 2u);
    // The view shows one board more than the project has lists, because this user leads the
    // project.
    EXPECT_EQ(board->visibleBoards().size(), lists.size() + 1) << "the demo user leads it";
    ASSERT_GT(lists[0]->count(), 0u);
    // Noted before the drag, since the id is what finds the card again in its new list.
    const std::string moved = lists[0]->getTaskSafelyForWhichTask(0)->objectId();
    // Given to the model directly and settled before any point is measured, so that the drag uses
    // positions of the final layout.
    boardScreen->uiModel()->kanbanViewDoubleTapped();
    driver.settle();
    // Gives a point on the first card of a list in window coordinates: the middle across and a
    // quarter of the way down, so a card of 200 by 80 is held at 100, 20 from its corner. Without
    // a cell it gives the default point.
    auto centre = [&](std::size_t list) {
        auto cell = board->cellForIndexPath(KVDKanbanIndexPath::forCard(0, list));
        return cell ? cell->convertPointToWindow({ cell->bounds().width() / 2, cell->bounds().height() / 4 }) : platform::Point {};
    };
    ASSERT_TRUE(driver.longPressAndMove(centre(0), { centre(1) }));
    ASSERT_TRUE(settleUntil([&] {
        // Fetched anew on each turn, as the screen may replace its project when the answer
        // arrives.
        auto shown = boardScreen->project()->taskBoards();
        return shown.size() > 1 && shown[1]->count() > 0 && shown[1]->getTaskSafelyForWhichTask(0)->objectId() == moved;
    })) << console.str();
    // A new object with only the id, so that its lists come from the service and not from the
    // screen that made the move.
    auto fresh = QRBModel::objectWithDictionary<KVDProject>({ { "id", boardScreen->project()->objectId() } });
    std::optional<StatusKind> kind;
    client.queryProjectInfoAndTaskBoardsForPreloadedProject(fresh, [&](const auto& p, const auto&, StatusKind k) {
        if (p)
            fresh = p;
        kind = k;
    });
    ASSERT_TRUE(runUntil([&] { return kind == kStatusKindSuccess; })) << console.str();
    EXPECT_EQ(fresh->taskBoards()[1]->getTaskSafelyForWhichTask(0)->objectId(), moved);
    // The window lets go of its screens here, while the clock and the driver still exist.
    window->setRootViewController(nullptr);
}

} // namespace demoprojectstest

namespace demoprojectstest {

// Searches straight through apiRequest. The expected titles carry em tags around the matched part,
// so the service's marking is compared along with its hits.
TEST_F(DemoProjectsTest, TheProjectSearchFindsTheUsersProjectsByName)
{
    struct Case {
        const char* name;
        Json params;
        std::vector<std::string> titles;
    };
    // The same word is searched with two types: 9 finds the project and 3 finds a task, which
    // shows that the type chooses what is searched. An offset of 15 lies behind the only hit.
    const std::vector<Case> cases {
        { "part of a name, marked", { { "query", "改版" }, { "type", "9" }, { "offset", "0" } }, { "官网<em>改版</em>" } },
        { "nothing matches", { { "query", "不存在的" }, { "type", "9" }, { "offset", "0" } }, {} },
        { "another document type finds its own hits", { { "query", "改版" }, { "type", "3" }, { "offset", "0" } }, { "首页<em>改版</em>设计稿" } },
        { "past the last page", { { "query", "改版" }, { "type", "9" }, { "offset", "15" } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Json> data;
        apiRequest("search/type", ApiRequestMethod::GET, c.params,
            [&](const Json& d, const std::optional<std::string>&, const std::optional<std::string>&) { data = d; });
        ASSERT_TRUE(runUntil([&] { return data.has_value(); })) << console.str();
        std::vector<std::string> titles;
        // An answer without elements counts as no hits, which is what two of the cases expect.
        for (const auto& hit : data->value("elements", Json::array())) {
            titles.push_back(hit.value("title", ""));
            EXPECT_FALSE(hit.value("dbId", "").empty());
        }
        EXPECT_EQ(titles, c.titles);
    }
}

// The move is sent directly, without KVDProjectManager, so the refusal tested is the service's and
// not the client's.
TEST_F(DemoProjectsTest, OnlyALeaderMovesAList)
{
    struct Case {
        const char* name;
        Json body;
        std::string status;
    };
    // The demo user leads 官网改版 (5001) and takes part in 移动端 3.0 (5002).
    const std::vector<Case> cases {
        { "a participator's move is refused", { { "id", "5002" }, { "taskBoardId", "l22" }, { "destinationPositionLast", "-1" } }, "40301" },
        { "a leader's move is kept", { { "id", "5001" }, { "taskBoardId", "l12" }, { "destinationPositionLast", "-1" } }, "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> status;
        // The status is kept as a text, with "none" for a reply that has none, so the wait can
        // tell that from no reply. "0" is success and "40301" the refusal.
        apiRequest("projects/board/move", ApiRequestMethod::PUT, c.body,
            [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>& s) { status = s.value_or("none"); });
        ASSERT_TRUE(runUntil([&] { return status.has_value(); })) << console.str();
        EXPECT_EQ(*status, c.status);
    }
}

} // namespace demoprojectstest
