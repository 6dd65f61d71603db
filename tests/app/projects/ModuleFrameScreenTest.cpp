/*
 * Runs the project module's tabbed frame, its me page, the notifications page and the open tasks
 * screen against faked routes, with one test that also goes through a message broker. SetUp waits
 * for the notification store to load and then empties it, so unread state comes from what a test
 * merges or pushes. Tests on the me page open the frame, switch tabs and advance the clock past
 * the reload delay before looking at results. Subjects flow from the store to the red dot and to
 * the rows of the notifications page, whose tap leads to a project's board.
 */
#include "KanbanBoardScreenFixture.h"

#include "OAAppDelegate.h"
#include "PushDispatchTable.h"
#include "SDK/mqtt/MQTTMessage.h"
#include "platform/foundation/RunLoop.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDSimpleDrawerController.h"
#include "projects/ProjectScreens.h"
#include "support/Broker.h"
#include "support/BrokerClient.h"

#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "projects/KVDGreenNotifyVC.h"
#include "projects/KVDMeDataSource.h"
#include "projects/KVDMeViewController.h"
#include "projects/KVDNavigatorController.h"
#include "projects/KVDProjectListViewController.h"
#include "projects/KVDProjectTaskViewController.h"
#include "store/LocalCache.h"
#include "workbench/NotifyCenterItem.h"

namespace projectclienttest {

// The project module's frame and its me page against the service's project
// routes, with the notification centre's store open.
class ModuleFrameScreenTest : public TaskScreenFixture {
public:
    static constexpr const char* kTasksPath = "/api/projects/app/user/tasks";
    static constexpr const char* kSelfPath = "/api/projects/query/self";
    static constexpr const char* kTeamsPath = "/api/projects/team/list";

    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // Registered before the store is opened, or the load notice could pass unheard and the
        // wait below would not end in success.
        platform::NotificationCenter::defaultCenter().addObserver(&loads_, kDidLoadNotifyCenterItems,
            [this](const platform::Notification&) { ++loads_; });
        // An empty change list, so a sync adds no subjects unless a test replaces this reply.
        service.on("GET", "/api/subject/chats/sync",
            testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "changes", Json::array() } } } }));
        ASSERT_TRUE(store.openNotifyCenterDB());
        // Waits for the store's flag and for its notice. The items are deleted only after that,
        // since rows still being loaded could otherwise turn up after the clearing.
        ASSERT_TRUE(testsupport::runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB() && loads_ > 0; }));
        store.deleteAllNotifyCenterItems();
        // The frame starts on the project list; this gives that list an empty but successful
        // answer.
        routes.reply("GET", "/api/projects/query", ProjectRoutes::success({ { "stars", Json::array() },
            { "personal", Json::array() }, { "team", Json::array() } }));
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(&loads_);
        // The frame is a member and would otherwise live on past the base TearDown. Dropping it
        // here lets go of it while the fixture's services are still up.
        frame.reset();
        // Boxes are removed through a static call and belong to no single test, so one left open
        // could be seen by the next.
        AlertBox::removeBoxes();
        TaskScreenFixture::TearDown();
    }
    // Each subject points at project "p1"; id, type and unread count are what the tests vary. The
    // broker test later expects the board of that same "p1".
    static Json subjectJson(const std::string& id, const std::string& type, unsigned unread)
    {
        return { { "id", id }, { "objectId", "p1" }, { "objectType", type }, { "title", "官网改版" }, { "status", 1 }, { "unread", unread },
            { "version", "1" }, { "lastSubjectMessage", { { "createdById", kColleague }, { "operation", "评论了" }, { "createdAt", 1765766400000 } } } };
    }
    void openFrame()
    {
        frame = std::make_shared<KVDNavigatorController>();
        push(frame);
    }
    // Replies for the page's first load must be registered before this call, because it advances
    // the clock past the reload delay itself. The result is null if the second tab holds another
    // kind of controller.
    std::shared_ptr<KVDMeViewController> openMePage()
    {
        openFrame();
        driver->tap(frame->tabBarMeButton());
        auto me = std::dynamic_pointer_cast<KVDMeViewController>(frame->aboutMeViewController());
        clock.advance(KVDMeViewController::kReloadDelay);
        driver->settle();
        return me;
    }
    // Null until openFrame() runs.
    std::shared_ptr<KVDNavigatorController> frame;

private:
    // Its address is the observer's key; a value above zero means the load notice has arrived.
    int loads_ = 0;
};

TEST_F(ModuleFrameScreenTest, TabsKeepTheirScreensAndThePopToRootNoticeReturnsToTheFrame)
{
    openFrame();
    auto list = frame->projectViewController();
    ASSERT_TRUE(std::dynamic_pointer_cast<KVDProjectListViewController>(list));
    EXPECT_EQ(frame->selectedIndex(), 0);
    EXPECT_TRUE(list->view()->isDescendantOf(frame->container().get()));
    EXPECT_EQ(frame->title(), KVDProjectListViewController::kTitle);

    ASSERT_TRUE(driver->tap(frame->tabBarMeButton()));
    EXPECT_EQ(frame->selectedIndex(), 1);
    // The hidden tab's view is taken out of the hierarchy, not just covered, while its controller
    // is kept for the way back.
    EXPECT_FALSE(list->view()->superview());
    auto me = frame->aboutMeViewController();
    EXPECT_TRUE(me->view()->isDescendantOf(frame->container().get()));
    ASSERT_TRUE(driver->tap(frame->tabBarMeButton()));
    EXPECT_EQ(frame->aboutMeViewController(), me) << "the shown tab again rebuilds nothing";
    ASSERT_TRUE(driver->tap(frame->tabBarProjectListButton()));
    EXPECT_EQ(frame->projectViewController(), list) << "the same list, not a new one";
    EXPECT_TRUE(list->view()->isDescendantOf(frame->container().get()));

    // Two plain screens on top of the frame, so the return has to skip more than one level.
    push(std::make_shared<platform::ViewController>());
    push(std::make_shared<platform::ViewController>());
    // With false the return is delayed. Settling alone must not trigger it; only moving the clock
    // by kPopDelay does.
    KVDNavigatorController::popToProjectRootImmediately(false);
    driver->settle();
    EXPECT_NE(navigation->topViewController(), frame) << "a second later, not at once";
    clock.advance(KVDNavigatorController::kPopDelay);
    ASSERT_TRUE(settleUntil([&] { return navigation->topViewController() == frame; }));
}

TEST_F(ModuleFrameScreenTest, TheMePageListsTasksProjectsAndTeamsAndAFailureKeepsWhatIsShown)
{
    // Only the overdue group has tasks, so of the three group headers just that one may appear.
    routes.reply("GET", kTasksPath, ProjectRoutes::success({ { "today", Json::array() },
        { "overdue", Json::array({ taskJson("t1", kMe, { kMe }), taskJson("t2", kMe, { kMe }) }) }, { "later", Json::array() } }));
    // Three projects, but only p1 names kMe as a leader. The header therefore counts 3, while the
    // leading mark can come only from p1.
    routes.reply("GET", kSelfPath, ProjectRoutes::success(Json::array({ { { "id", "p1" }, { "title", "官网改版" },
        { "leadersInfo", Json::array({ personJson(kMe) }) } }, { { "id", "p2" }, { "title", "年会" } }, { { "id", "p3" }, { "title", "招聘" } } })));
    routes.reply("GET", kTeamsPath, ProjectRoutes::success(Json::array({ { { "id", "t1" }, { "title", "设计组" } } })));
    auto me = openMePage();
    ASSERT_TRUE(me);
    // Waits for the loaded state and for a visible row, as the state alone does not prove that the
    // table has been drawn.
    ASSERT_TRUE(settleUntil([&] { return me->taskDataSource()->state() == KVDMeDataSource::kLoaded && driver->isShown("任务t2"); }));
    EXPECT_TRUE(driver->isShown("已逾期"));
    EXPECT_FALSE(driver->isShown("今天")) << "only the group with tasks has a header";
    EXPECT_FALSE(driver->isShown("以后的任务"));

    ASSERT_TRUE(driver->tap(me->projButton()));
    clock.advance(KVDMeViewController::kReloadDelay);
    ASSERT_TRUE(settleUntil([&] { return driver->isShown("我参与的项目 3") && driver->isShown("招聘"); }));
    EXPECT_TRUE(driver->isShown("我管理的")) << "under the project the user leads";

    // The server refuses: the message, and the projects shown stay.
    routes.reply("GET", kSelfPath, ProjectRoutes::failure("50000", "加载失败"));
    // The reload waits for kReloadDelay, so the clock must move before the refusal can show up.
    me->reloadData();
    clock.advance(KVDMeViewController::kReloadDelay);
    ASSERT_TRUE(waitForText("加载失败"));
    EXPECT_TRUE(driver->isShown("我参与的项目 3"));
    EXPECT_TRUE(driver->isShown("招聘"));

    ASSERT_TRUE(driver->tap(me->teamButton()));
    clock.advance(KVDMeViewController::kReloadDelay);
    ASSERT_TRUE(settleUntil([&] { return driver->isShown("我参与的团队 1") && driver->isShown("设计组"); }));
}

TEST_F(ModuleFrameScreenTest, TheRedDotFollowsUnreadProjectAndTeamSubjectsAndTheBellOpensThem)
{
    struct Case {
        const char* name;
        std::vector<Json> subjects;
        bool dot;
    };
    // Only unread subjects of type "600" or "601" count. Type "3" with 2 unread gives no dot, and
    // neither does "600" with 0. In the last case n4 has 0 and n5 has 3, and one unread subject is
    // enough.
    const std::vector<Case> cases {
        { "nothing", {}, false },
        { "a read project subject", { subjectJson("n1", "600", 0) }, false },
        { "an unread task subject", { subjectJson("n2", "3", 2) }, false },
        { "an unread team subject", { subjectJson("n3", "601", 1) }, true },
        { "an unread project subject among read ones", { subjectJson("n4", "600", 0), subjectJson("n5", "600", 3) }, true },
    };
    auto me = openMePage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, n3 from the team case would stay unread and the last case would show a
        // dot whatever its own subjects were.
        store.deleteAllNotifyCenterItems();
        store.mergeNotifyCenterItems(Json(c.subjects));
        driver->settle();
        // Asks the store first and then the page, so a failure tells whether the lookup or the
        // drawing of the dot is wrong.
        EXPECT_EQ(KVDMeViewController::notifyCenterHasUnreadItemOfTypes({ "600", "601" }), c.dot);
        me->showUnreadRedDotThingIfNeeded();
        EXPECT_EQ(me->redDotShown(), c.dot);
    }
    // The notifications page lists the project subjects in its own rows.
    me->presentProjectNotifyCenter();
    auto notices = std::dynamic_pointer_cast<KVDGreenNotifyVC>(navigation->topViewController());
    ASSERT_TRUE(notices);
    EXPECT_FALSE(me->redDotShown()) << "gone while the page is not shown";
    // The store still holds n4 and n5 from the last case. Both get a row, so read subjects are
    // listed too.
    ASSERT_TRUE(settleUntil([&] { return notices->tableView()->numberOfRows(0) == 2; }));
    auto row = std::dynamic_pointer_cast<KVDProjectNotifyCell>(notices->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->subTitleLabel()->text(), "官网改版");
    EXPECT_EQ(notices->navigationBarTitleText(), "项目通知");
}

// A project subject the server pushes while the me page is shown: the
// page's dot comes up at once, and the subject opens that project's board.
TEST_F(ModuleFrameScreenTest, AProjectSubjectPushedOverTheBrokerShowsTheRedDotAndOpensTheBoard)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();
    auto me = openMePage();
    ASSERT_TRUE(me);
    ASSERT_FALSE(me->redDotShown());
    auto delegate = OAAppDelegate::create();
    std::string error;
    testsupport::BrokerClient app("app");
    // The work is posted to the main run loop, so dispatching runs there and not inside the
    // client's callback. The payload is captured by value because the posted block runs after the
    // callback's reference may have ended. A payload that yields no message is dropped.
    ASSERT_TRUE(app.start(broker.host(), broker.port(), { "u/1001" }, [delegate](const std::string&, const std::string& payload) {
        platform::RunLoop::main().post([delegate, payload] {
            if (auto message = MQTTMessage::fromPayload(payload))
                PushDispatchTable::shared().dispatch(*delegate, Json::parse(payload), message->mainKey(), message->subKey());
        });
    }, error)) << error;
    // Only publishes: it has no subscriptions and no handler.
    testsupport::BrokerClient server("server");
    ASSERT_TRUE(server.start(broker.host(), broker.port(), {}, nullptr, error)) << error;

    // The published message carries an empty object, so the unread subject itself has to come from
    // this sync reply. It must be in place before publishing, or the earlier empty change list
    // would be fetched and no dot would appear.
    service.on("GET", "/api/subject/chats/sync", testsupport::FakeRestReply::json({ { "status", "0" },
        { "data", { { "version", "2" }, { "changes", Json::array({ subjectJson("n1", "600", 2) }) } } } }));
    ASSERT_TRUE(server.publish("u/1001", MQTTMessage::payloadWithAction("subject/chats/update", Json::object())));
    // The broker delivers in real time while the app's delays follow the fixture's clock, so each
    // turn of the wait also moves that clock by 0.02.
    ASSERT_TRUE(testsupport::runUntil([&] {
        clock.advance(0.02);
        return me->redDotShown();
    }));

    // The screens and the board's task list are registered before the row is tapped, as the tap
    // leads straight to the board.
    registerProjectScreens();
    routes.reply("GET", "/api/projects/p1/tasks/0", ProjectRoutes::success(Json::array()));
    ASSERT_TRUE(driver->tap(driver->findId("KVDMeViewController.remind")));
    driver->settle();
    auto notices = std::dynamic_pointer_cast<KVDGreenNotifyVC>(navigation->topViewController());
    ASSERT_TRUE(notices);
    ASSERT_TRUE(settleUntil([&] { return notices->tableView()->numberOfRows(0) == 1; }));
    ASSERT_TRUE(driver->tap(notices->tableView()->cellForRow(platform::IndexPath::forRow(0, 0))));
    ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController()) != nullptr; }))
        << driver->dump();
    auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController());
    // The board is not on top itself: the drawer is, and its centre is a navigation controller
    // with the board as first screen.
    auto board = std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().at(0));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->project()->objectId(), "p1");
}

TEST_F(ModuleFrameScreenTest, TheOpenTasksScreenShowsTheGroupsWithTasksAndKeepsThemWhenALoadFails)
{
    // The later group mixes t3 with an object that has no id, and that one entry is enough to keep
    // the group's header away, just as for the empty overdue group.
    routes.reply("GET", kTasksPath, ProjectRoutes::success({ { "today", Json::array({ taskJson("t1", kMe, { kMe }) }) },
        { "overdue", Json::array() }, { "later", Json::array({ taskJson("t3", kMe, { kMe }), Json { { "title", "无编号" } } }) } }));
    auto tasks = std::make_shared<KVDProjectTaskViewController>();
    push(tasks);
    ASSERT_TRUE(settleUntil([&] { return tasks->tableViewProjectTasks().size() == 3; }));
    EXPECT_TRUE(driver->isShown("今天"));
    EXPECT_TRUE(driver->isShown("任务t1"));
    EXPECT_FALSE(driver->isShown("已逾期")) << "an empty group has no header";
    EXPECT_FALSE(driver->isShown("以后的任务")) << "a group holding a task without id is shown empty";

    routes.reply("GET", kTasksPath, ProjectRoutes::failure("50000", "加载失败"));
    // Loads at once, with no reload delay to wait out as on the me page. The reply was swapped
    // only after the first load had finished, so t1 on screen is the result that must survive.
    tasks->load();
    ASSERT_TRUE(waitForText("加载失败"));
    EXPECT_TRUE(driver->isShown("任务t1"));
}

} // namespace projectclienttest
