/*
 * Drives the kanban board screen with simulated touch, mouse and keyboard input against scripted
 * replies, then checks the requests sent and the board displayed. Most tests start with open(),
 * which scripts the list reply before it pushes the screen, waits for the load to end and double
 * taps the board down to half size. From there a test scripts the next reply, acts, and polls with
 * settleUntil until a request or state appears. The request log grows through a whole test, so
 * checks often compare with a count taken earlier. Time moves when a test advances the clock.
 */
#include "KanbanBoardScreenFixture.h"

#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "SDK/customViews/KVDUI.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDLabelLikeTextField.h"
#include <functional>
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDNavigatorController.h"
#include "projects/KVDProjectListViewController.h"
#include "projects/KVDProjectFilterButtonView.h"
#include "projects/KVDProjectFilterModel.h"
#include "projects/UIFilterCollectionViewCell.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/display/InputTranslator.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/KVDSimpleDrawerController.h"
#include "projects/ProjectScreens.h"

namespace projectclienttest {

// The board screen of project p1 (leader 1001, participator 2002) opened
// through its factory, its lists served by the fake service.
class BoardScreenTest : public KanbanBoardScreenTest {
public:
    static constexpr const char* kListsPath = "/api/projects/p1/tasks/0";
    static constexpr const char* kMovePath = "/api/projects/tasks/move";
    static constexpr const char* kListMovePath = "/api/projects/board/move";
    using Lists = std::vector<std::vector<std::string>>;

    // Ids follow the index: { { "a0", "a1" }, { "b0" } } gives list l0, numbered 1, with a0 and
    // a1, then list l1, numbered 2, with b0. Expected board ids in the move requests depend on
    // this.
    static Json listsJson(const Lists& lists)
    {
        Json out = Json::array();
        for (std::size_t i = 0; i < lists.size(); ++i)
            out.push_back(boardJson("l" + std::to_string(i), std::int64_t(i + 1), lists[i]));
        return out;
    }
    // Must run before the request it is meant to answer. A reply scripted later serves later
    // requests, while one already held stays with its gate.
    void serve(const Lists& lists) { routes.reply("GET", kListsPath, ProjectRoutes::success(listsJson(lists))); }
    // The answer waits in the gate member until someone releases it, which keeps the screen busy
    // in the meantime.
    void holdLists(const Lists& lists) { gate = routes.hold("GET", kListsPath, ProjectRoutes::success(listsJson(lists))); }

    // open() changes the current user, which is shared by the whole process, so the usual id is
    // put back for later tests. The screens are let go before the base fixture takes down what
    // they run on.
    void TearDown() override
    {
        boardScreen.reset();
        drawer.reset();
        QZUser::currentUser().setUserId(std::string(kMe));
        KanbanBoardScreenTest::TearDown();
    }

    // Opens the board as the user and waits for the first load to end.
    void open(const Lists& lists, const std::string& userId = kMe)
    {
        // A message left from an earlier case would otherwise satisfy a later isShown check.
        AlertBox::removeBoxes();
        // User and reply are both in place before the screen is built, so its first load already
        // runs with them.
        QZUser::currentUser().setUserId(userId);
        serve(lists);
        // A test may call open() once per case; the previous drawer leaves the stack before the
        // next one is pushed.
        if (drawer)
            navigation->popToRootViewController(false);
        drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(KVDKanbanViewController::instanceWithModel(projectWith(lists)));
        ASSERT_TRUE(drawer);
        push(drawer);
        boardScreen = std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().at(0));
        ASSERT_TRUE(boardScreen);
        // On the first open of a test, an idle screen might just not have asked yet, so the wait
        // also wants a list request in the log.
        ASSERT_TRUE(settleUntil([&] { return !boardScreen->networkBusy() && loads() >= 1; }));
        // A double tap toggles the zoom, here from 1 to 0.5, which brings neighbouring lists
        // within reach of a drag. Layout is forced afterwards because cardAt() and listTitleAt()
        // read the positions of the laid-out views.
        boardScreen->uiModel()->kanbanViewDoubleTapped();
        driver->settle();
        boardScreen->kanbanView()->layoutIfNeeded();
    }
    // Counts since the service started logging, not since the last open(), so a test waiting for
    // one particular reload compares with an earlier value.
    std::size_t loads() const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.method == "GET" && r.path == kListsPath;
        return n;
    }
    // Bodies come in the order they were sent. A request without readable JSON still takes a
    // place, as null, so the size equals the number of matching requests.
    std::vector<Json> puts(const char* path) const
    {
        std::vector<Json> out;
        for (const auto& r : service.requests())
            if (r.method == "PUT" && r.path == path)
                out.push_back(r.json().value_or(Json()));
        return out;
    }
    // Gives the middle of the card in window coordinates, shifted down by dy; a negative dy moves
    // it up. The shift decides the drop: -10 on b0 lands before it, 30 lands after it. The index
    // path takes the card first and then the list, the reverse of this method's parameters.
    platform::Point cardAt(std::size_t list, std::size_t card, double dy = 0) const
    {
        auto cell = boardScreen->kanbanView()->cellForIndexPath(KVDKanbanIndexPath::forCard(card, list));
        // The fatal ASSERT macros need a function returning void, so a missing card is recorded
        // here and a default point is returned.
        EXPECT_TRUE(cell) << "no card " << card << " in list " << list;
        if (!cell)
            return {};
        return cell->convertPointToWindow({ cell->bounds().width() / 2, cell->bounds().height() / 2 + dy });
    }
    // Aims at the middle of the title bar, because a list is dragged by its title while a press
    // further down would pick up a card.
    platform::Point listTitleAt(std::size_t list) const
    {
        auto column = boardScreen->kanbanView()->visibleBoards().at(list);
        return column->convertPointToWindow({ column->bounds().width() / 2, KVDKanbanBoard::kTopBarHeight / 2 });
    }
    // Reads the project held by the UI model, while confirmed() reads the one held by the screen
    // itself; checking both catches a change that reached just one of them. Cards are joined by
    // spaces and lists by a bar, as in "a0 a1 | b0".
    std::string shown() const { return KanbanRecorder::shownIds(*boardScreen->uiModel()->uiProject()); }
    std::string confirmed() const { return KanbanRecorder::shownIds(*boardScreen->project()); }

    std::shared_ptr<KVDSimpleDrawerController> drawer;
    std::shared_ptr<KVDKanbanViewController> boardScreen;
    // Null unless holdLists() has run, which the drag test uses to tell whether there is an answer
    // to release.
    std::shared_ptr<testsupport::FakeRestGate> gate;
};

TEST_F(BoardScreenTest, FactoriesNeedAnIdAndTheRegistryOpensTheDrawer)
{
    // A null model, a model with a title but no id, and an empty id must each yield no screen
    // instead of a board that cannot load.
    EXPECT_FALSE(KVDKanbanViewController::instanceWithModel(nullptr));
    EXPECT_FALSE(KVDKanbanViewController::instanceWithModel(QRBModel::objectWithDictionary<KVDProject>({ { "title", "x" } })));
    EXPECT_FALSE(KVDKanbanViewController::instanceWithModelId(""));
    // The registry can make these screens by name once this has run, so it comes before both
    // make() calls.
    registerProjectScreens();
    auto made = ScreenFactoryRegistry::make(KVDKanbanViewController::kClassName, std::string("p1"));
    auto madeDrawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(made);
    ASSERT_TRUE(madeDrawer);
    auto centre = std::dynamic_pointer_cast<KVDKanbanViewController>(madeDrawer->centerViewController()->viewControllers().at(0));
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->project()->objectId(), "p1");
    EXPECT_TRUE(madeDrawer->rightViewController()) << "the information pane";
    EXPECT_TRUE(std::dynamic_pointer_cast<KVDNavigatorController>(ScreenFactoryRegistry::make("KVDNavigatorController", std::monostate {})))
        << "the project tile opens the module's frame";
}

// Runs one gesture per case on the board "a0 a1 | b0". An allowed move must send a request with
// the expected fields; a refused one must show its message, send nothing and leave the cards where
// they were.
TEST_F(BoardScreenTest, DragsAreAllowedOrRefusedByRoleSearchAndBusy)
{
    struct Case {
        const char* name;
        std::string user;
        // Card drops a0 just above the middle of b0, CardLast drops it well below, and List
        // carries the title of the second list onto the first.
        enum { Card, CardLast, List } what;
        std::function<void(BoardScreenTest&)> before;
        std::string message;  // empty: the move is sent
        // Holds just the fields worth checking, since the loop looks up these keys and ignores
        // others in the request. Refused cases leave it null and do not read it.
        Json sent;
    };
    auto nothing = [](BoardScreenTest&) { };
    // A card's target is given by the card that will follow it: dropping a0 before b0 sends
    // destinationPositionNext "b0", and dropping it at the end sends "-1". A list moved to the
    // front sends destinationPositionLast "-1", as no list stands before it.
    const std::vector<Case> cases {
        { "a participator moves a card before another", kColleague, Case::Card, nothing, "",
            { { "id", "p1" }, { "taskBoardId", "l0" }, { "taskId", "a0" }, { "destinationBoardId", "l1" }, { "destinationPositionNext", "b0" } } },
        { "a leader moves a card to the end", kMe, Case::CardLast, nothing, "",
            { { "taskId", "a0" }, { "destinationBoardId", "l1" }, { "destinationPositionNext", "-1" } } },
        { "an outsider may not move a card", "3005", Case::Card, nothing, "只有项目成员可以挪动任务", nullptr },
        { "a participator may not move a list", kColleague, Case::List, nothing, "只有项目管理员可以挪动任务板", nullptr },
        { "a leader moves a list to the front", kMe, Case::List, nothing, "",
            { { "id", "p1" }, { "taskBoardId", "l1" }, { "destinationPositionLast", "-1" } } },
        { "nothing moves while searching", kMe, Case::Card,
            [](auto& t) {
                // The same button starts and ends a search, so one tap on a freshly opened board
                // puts it into searching.
                ASSERT_TRUE(t.driver->tap(t.boardScreen->filterViewModel()->filterSearchView()->closeBtn()));
                ASSERT_TRUE(t.boardScreen->isSearching());
            },
            "搜索的时候不能拖动", nullptr },
        { "nothing moves while a request is in flight", kMe, Case::Card,
            [](auto& t) {
                // With the answer held, the board is still busy when the drag happens, however
                // long the gesture takes.
                t.holdLists({ { "a0", "a1" }, { "b0" } });
                t.boardScreen->reloadTaskListIgnoreCache(true);
                ASSERT_TRUE(t.boardScreen->networkBusy());
            },
            "同步中 请稍等", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({ { "a0", "a1" }, { "b0" } }, c.user);
        c.before(*this);
        // Requests from earlier cases stay in the log, so a new move shows as growth of this sum.
        // Both paths are added up so that a refused drag is caught whichever kind of move it might
        // send.
        const std::size_t movesBefore = puts(kMovePath).size() + puts(kListMovePath).size();
        switch (c.what) {
        case Case::Card: ASSERT_TRUE(driver->longPressAndMove(cardAt(0, 0), { cardAt(1, 0, -10) })); break;
        case Case::CardLast: ASSERT_TRUE(driver->longPressAndMove(cardAt(0, 0), { cardAt(1, 0, 30) })); break;
        case Case::List: ASSERT_TRUE(driver->longPressAndMove(listTitleAt(1), { listTitleAt(0) })); break;
        }
        if (c.message.empty()) {
            ASSERT_TRUE(settleUntil([&] { return puts(kMovePath).size() + puts(kListMovePath).size() > movesBefore; }));
            const auto all = c.what == Case::List ? puts(kListMovePath) : puts(kMovePath);
            for (const auto& [key, value] : c.sent.items())
                EXPECT_EQ(all.back().value(key, Json()), value) << key;
        } else {
            EXPECT_TRUE(driver->isShown(c.message));
            EXPECT_EQ(puts(kMovePath).size() + puts(kListMovePath).size(), movesBefore);
            EXPECT_EQ(shown(), "a0 a1 | b0");
        }
        // The held answer is let through and handled before the next case opens its board.
        // Resetting the gate keeps later cases from releasing it again.
        if (gate) {
            gate->release();
            ASSERT_TRUE(settleUntil([&] { return !boardScreen->networkBusy(); }));
            gate.reset();
        }
        ASSERT_TRUE(settleUntil([&] { return !boardScreen->networkBusy(); }));
    }
}

// After the server refuses a move, the card must be back in its old place both on screen and in
// the data, so that the next drag picks up the task that is visibly under the finger.
TEST_F(BoardScreenTest, ARefusedMoveLeavesTheServersBoardAndTheNextDragMovesTheRightTask)
{
    open({ { "a0", "a1" }, { "b0" } });
    routes.reply("PUT", kMovePath, ProjectRoutes::failure("50001", "移动失败"));
    ASSERT_TRUE(driver->longPressAndMove(cardAt(0, 0), { cardAt(1, 0, -10) }));
    ASSERT_TRUE(settleUntil([&] { return driver->isShown("移动失败"); }));
    // A drag during a request is turned down with the busy message, so the second drag has to wait
    // for this.
    ASSERT_TRUE(settleUntil([&] { return !boardScreen->networkBusy(); }));
    EXPECT_EQ(shown(), "a0 a1 | b0") << "the board as the server has it";
    EXPECT_EQ(confirmed(), "a0 a1 | b0");

    routes.reply("PUT", kMovePath, ProjectRoutes::success(nullptr));
    clock.advance(2);
    // Ids here are two characters long, so the first two of "a0 a1 | b0" name the top card of the
    // first list. It is read before the drag, which changes the order.
    const std::string dragged = KanbanRecorder::shownIds(*boardScreen->uiModel()->uiProject()).substr(0, 2);
    ASSERT_TRUE(driver->longPressAndMove(cardAt(0, 0), { cardAt(1, 0, -10) }));
    // The refused request is in the log too, which makes the second drag number 2.
    ASSERT_TRUE(settleUntil([&] { return puts(kMovePath).size() == 2; }));
    EXPECT_EQ(puts(kMovePath).back().value("taskId", ""), dragged) << "the card under the finger";
}

// Feeds raw pointer events through the translator instead of using the driver's ready-made
// gesture, so the step from mouse to long press to drag is covered as well.
TEST_F(BoardScreenTest, TheMouseInTheDesktopWindowHeldOnACardThenMovedMovesTheCard)
{
    struct Case {
        const char* name;
        double shake;  // points the hand moves the mouse to and fro while holding
        // open() leaves the board at 0.5; a case that wants 1 needs another double tap.
        double zoom;
        std::size_t list, card;  // the card the mouse lets go over
        std::string board, next; // where the move request puts the card
    };
    const std::vector<Case> cases {
        { "held still, to the next list of the zoomed-out board", 0, 0.5, 1, 0, "l1", "b0" },
        { "a hand that shakes a little", 3, 0.5, 1, 0, "l1", "b0" },
        { "held still, down its own list on the full-size board", 0, 1, 0, 1, "l0", "-1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({ { "a0", "a1" }, { "b0" } });
        if (c.zoom == 1) {
            boardScreen->uiModel()->kanbanViewDoubleTapped();
            driver->settle();
            boardScreen->kanbanView()->layoutIfNeeded();
        }
        ASSERT_EQ(boardScreen->kanbanView()->zoomScale(), c.zoom);
        routes.reply("PUT", kMovePath, ProjectRoutes::success(nullptr));
        const std::size_t movesBefore = puts(kMovePath).size();
        // The window's mouse: pressed on the card, held past the long press,
        // then moved a frame at a time over the other card and let go.
        platform::InputTranslator mouse([this] { return window; });
        const platform::Point from = cardAt(0, 0);
        // Within its own list the card is let go 10 points below the middle of a1, so nothing
        // follows it and the request says "-1". In the other list it is let go 10 points above the
        // middle of b0, so b0 follows.
        const platform::Point to = cardAt(c.list, c.card, c.list == 0 ? 10 : -10);
        mouse.pointerDown(from);
        for (int i = 0; i < 60; ++i) {
            clock.advance(platform::InputTranslator::kMoveInterval);
            // With a shake of 3, four steps in a row are off by (0,0), (3,3), (0,0) and (3,0).
            // Such small moves must not cancel the press before it counts as long.
            mouse.pointerMoved({ from.x + (i % 2 ? c.shake : 0), from.y + (i % 4 == 1 ? c.shake : 0) });
        }
        ASSERT_TRUE(boardScreen->kanbanView()->isDragging()) << "the held press lifted the card";
        constexpr int kFrames = 30;
        // Goes in a straight line in 30 equal steps: step 15 is halfway and step 30 is exactly on
        // the target.
        for (int i = 1; i <= kFrames; ++i) {
            clock.advance(platform::InputTranslator::kMoveInterval);
            mouse.pointerMoved({ from.x + (to.x - from.x) * i / kFrames, from.y + (to.y - from.y) * i / kFrames });
        }
        clock.advance(0.2);
        mouse.pointerUp(to);
        driver->settle();
        ASSERT_TRUE(settleUntil([&] { return puts(kMovePath).size() == movesBefore + 1; }));
        const Json move = puts(kMovePath).back();
        EXPECT_EQ(move.value("taskId", ""), "a0");
        EXPECT_EQ(move.value("destinationBoardId", ""), c.board);
        EXPECT_EQ(move.value("destinationPositionNext", ""), c.next);
        EXPECT_FALSE(boardScreen->kanbanView()->isDragging());
        ASSERT_TRUE(settleUntil([&] { return !boardScreen->networkBusy(); }));
    }
}

// A load that fails must end the busy state just like one that succeeds, or later drags would be
// turned down. The cards come from the model handed to the factory, so there is something to drag
// without a server answer.
TEST_F(BoardScreenTest, AFailedLoadThenADragWorks)
{
    // The screen is built by hand below because open() would script a successful answer over this
    // one.
    routes.reply("GET", kListsPath, testsupport::FakeRestReply::drop());
    AlertBox::removeBoxes();
    drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(
        KVDKanbanViewController::instanceWithModel(projectWith({ { "a0", "a1" }, { "b0" } })));
    push(drawer);
    boardScreen = std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().at(0));
    ASSERT_TRUE(settleUntil([&] { return loads() >= 1 && !boardScreen->networkBusy(); })) << "every completion ends the busy time";
    clock.advance(2);
    boardScreen->uiModel()->kanbanViewDoubleTapped();
    driver->settle();
    ASSERT_TRUE(driver->longPressAndMove(cardAt(0, 0), { cardAt(1, 0, -10) }));
    EXPECT_FALSE(driver->isShown("同步中 请稍等"));
    ASSERT_TRUE(settleUntil([&] { return puts(kMovePath).size() == 1; }));
}

TEST_F(BoardScreenTest, AnOlderListAnswerArrivingLastIsDropped)
{
    open({ { "a0", "a1" }, { "b0" } });
    // Counted from here: whatever else the opening asked for, the wait is
    // for this reload's request, never for an exact total.
    const std::size_t before = loads();
    // This local gate hides the fixture's member, so the test has to release it itself.
    auto gate = routes.hold("GET", kListsPath, ProjectRoutes::success(listsJson({ { "old" } })));
    boardScreen->reloadTaskListIgnoreCache(true);
    // The first reload must have reached the held route before the reply is changed; otherwise
    // both reloads could get the new lists and nothing would arrive late.
    ASSERT_TRUE(settleUntil([&] { return loads() > before; }));
    serve({ { "new1", "new2" }, { "new3" } });
    boardScreen->reloadTaskListIgnoreCache(true);
    ASSERT_TRUE(settleUntil([&] { return shown() == "new1 new2 | new3"; }));
    // The older answer arrives now, after the newer lists are on screen. Had it been applied, the
    // board would read "old".
    gate->release();
    ASSERT_TRUE(settleUntil([&] { return !boardScreen->networkBusy(); }));
    driver->settle();
    EXPECT_EQ(shown(), "new1 new2 | new3");
    EXPECT_EQ(confirmed(), "new1 new2 | new3");
}

TEST_F(BoardScreenTest, TheTitleShowsTheBoardAndItsBackButtonClosesTheProject)
{
    open({ { "a0" } });
    auto bar = boardScreen->filterViewModel()->filterSearchView();
    EXPECT_EQ(bar->projectName()->text(), "任务板");
    // Stands in for the project's details arriving. They carry a title and a team but no lists, so
    // the bar must take the names while the cards already loaded stay.
    platform::NotificationCenter::defaultCenter().post(KVDKanbanViewController::kProjectDetailDidLoadNotification, nullptr,
        { { "KVDProject", { { "id", "p1" }, { "title", "官网改版" }, { "ownerId", "t1" }, { "ownerTitle", "设计组" } } } });
    EXPECT_EQ(bar->projectName()->text(), "官网改版");
    EXPECT_EQ(bar->teamName()->text(), "设计组");
    EXPECT_EQ(confirmed(), "a0") << "the lists stay";
    ASSERT_TRUE(driver->tap(bar->backBtn()));
    // The drawer wraps the board's own navigation stack, so closing the project means that the
    // drawer leaves the outer one.
    ASSERT_TRUE(settleUntil([&] { return navigation->topViewController() != drawer; }));
}

// A list's name, typed when it is made or renamed, stops at 50 characters,
// whether or not a task was composed in that column before.
TEST_F(BoardScreenTest, ListNamesStopAtFiftyCharactersAndTheBarIsGreen)
{
    open({ { "a0" } });
    // What the bar paints its background with, and the stack's tint.
    auto bar = drawer->centerViewController()->navigationBar();
    EXPECT_EQ(bar->gradientColors().empty() ? bar->barTintColor() : bar->gradientColors().front(), KVDGreen());
    EXPECT_EQ(drawer->centerViewController()->view()->tintColor(), KVDGreen());
    struct Case {
        const char* name;
        std::function<std::shared_ptr<platform::TextField>(KVDKanbanBoard&)> start;
    };
    const std::vector<Case> cases {
        { "rename", [](KVDKanbanBoard& c) -> std::shared_ptr<platform::TextField> { c.startRename(); return c.topBarTitleField(); } },
        { "new list", [](KVDKanbanBoard& c) { c.composeBoardButtonClicked(); return c.createBoardTextField(); } },
    };
    // The index picks both the case and the column: renaming happens in the first column, and the
    // new list is made in the second, which stands after the one list that was served.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        AlertBox::removeBoxes();
        auto column = boardScreen->kanbanView()->visibleBoards().at(i);
        auto field = cases[i].start(*column);
        driver->settle();
        clock.advance(0.02);
        driver->settle();
        // Text already in the field would count towards the limit and upset the sum below.
        field->setText({});
        ASSERT_TRUE(driver->typeInto(field, std::string(49, 'x')));
        // After 49 characters there is room for one more: y becomes the fiftieth, z is refused,
        // and the message appears.
        ASSERT_TRUE(driver->type("yz"));
        EXPECT_EQ(field->text(), std::string(49, 'x') + "y");
        EXPECT_TRUE(waitForText("最多输入50个字"));
        field->resignFirstResponder();
    }
}

// Searching puts the filter panel on the keyboard; the board ends above
// both, a chip of the panel searches, and closing gives the room back.
TEST_F(BoardScreenTest, TheFilterPanelRidesOnTheKeyboardWhileSearching)
{
    open({ { "a0", "a1" }, { "b0" } });
    // Search results come from a different route than the board's lists. The second list has no
    // match in this answer.
    routes.reply("GET", "/api/projects/app/p1/tasks", ProjectRoutes::success(listsJson({ { "a1" }, {} })));
    auto model = boardScreen->filterViewModel();
    auto panel = model->filterButtonView();
    auto board = boardScreen->kanbanView();
    const auto boardBottom = [&] { return board->convertPointToWindow({ 0, board->bounds().height() }).y; };
    // Measured before the search begins, to prove at the end that the board gets its full height
    // back.
    const double restingBottom = boardBottom();
    const platform::Rect screen = window->bounds();

    ASSERT_TRUE(driver->tap(model->filterSearchView()->closeBtn()));
    driver->settle();
    ASSERT_TRUE(boardScreen->isSearching());
    EXPECT_EQ(window->shownAccessoryView(), panel);
    // Counted up from the bottom of the screen: first the keyboard, then the panel on top of it.
    // The board has to end at this same line.
    const double panelTop = screen.height() - platform::Keyboard::kHeight - KVDProjectFilterButtonView::kHeight;
    EXPECT_EQ(panel->frame(), platform::Rect(0, panelTop, screen.width(), KVDProjectFilterButtonView::kHeight));
    EXPECT_EQ(panel->titleLabel()->text(), "2个任务列表");
    EXPECT_DOUBLE_EQ(boardBottom(), panelTop) << "no column hides under the panel";
    EXPECT_EQ(board->boardInset().bottom, 10);

    ASSERT_TRUE(driver->tap("状态"));
    driver->settle();
    // Matches the cell's type as well as its text, so another view showing the same word is not
    // tapped instead.
    auto chip = driver->findIf([](const platform::View& v) {
        auto cell = dynamic_cast<const UIFilterCollectionViewCell*>(&v);
        return cell && cell->titleNameLabel()->text() == "已完成";
    });
    ASSERT_TRUE(chip);
    ASSERT_TRUE(driver->tap(chip));
    // The list without matches drops out of the display, which is why this reads "a1" with no bar
    // and the panel counts one list instead of two.
    ASSERT_TRUE(settleUntil([&] { return shown() == "a1"; })) << shown();
    EXPECT_EQ(panel->titleLabel()->text(), "1个任务列表");

    ASSERT_TRUE(driver->tap(model->filterSearchView()->closeBtn()));
    driver->settle();
    EXPECT_FALSE(boardScreen->isSearching());
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(window->isKeyboardShown());
    EXPECT_DOUBLE_EQ(boardBottom(), restingBottom);
    EXPECT_EQ(board->boardInset().bottom, 50);
}

TEST_F(BoardScreenTest, AProjectTheServerNoLongerKnowsClosesASecondAfterItsMessage)
{
    routes.reply("GET", kListsPath, ProjectRoutes::failure("40012", "项目不存在"));
    // Opened by id alone, so the board has no cards of its own and depends on the answer, which is
    // a refusal.
    drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(KVDKanbanViewController::instanceWithModelId("p1"));
    push(drawer);
    ASSERT_TRUE(waitForText("项目不存在"));
    // The screen must still be there while the message is read; it closes once the clock has
    // passed one second.
    EXPECT_EQ(navigation->topViewController(), drawer);
    clock.advance(1.1);
    ASSERT_TRUE(settleUntil([&] { return navigation->topViewController() != drawer; }));
}

} // namespace projectclienttest
