/*
 * Drags cards and columns with simulated touches on a real board and compares three things: what
 * the tables show while the finger is down, what the recorder hears at the drop, and what the data
 * holds afterwards. Most tests press through the driver, which does the whole gesture in one call;
 * those that change the board in the middle of a drag send the touches themselves. Points on
 * screen depend on the zoom and the scroll position, so they are worked out after the board has
 * been shown and brought into place.
 */
#include "KanbanBoardScreenFixture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace projectclienttest {

using Path = KVDKanbanIndexPath;
using Shown = std::vector<std::vector<std::string>>;
using Press = platform::testing::ScreenDriver::PressAndMove;

// Zoomed out to half size, neighbouring columns fit on the screen together, so a finger can go
// from one to the next without scrolling.
class KanbanViewDragTest : public KanbanBoardScreenTest {
public:
    // Lists A and B side by side, the create-list column after them.
    void showZoomedOut(const std::vector<std::vector<std::string>>& lists)
    {
        show(projectWith(lists));
        zoomOut();
        ASSERT_EQ(board->zoomScale(), 0.5);
    }
    std::vector<std::string> columnLists() const
    {
        std::vector<std::string> ids;
        // A column without a list of its own shows as "+", so the order of the lists and the place
        // of the create-list column are checked in one comparison.
        for (const auto& c : board->visibleBoards())
            ids.push_back(c->state() == KVDKanbanBoardStateList && c->projectBoard() ? c->projectBoard()->objectId() : "+");
        return ids;
    }
    // Cards and columns are reported through separate calls, so both records have to be empty.
    void expectNoMove() const
    {
        EXPECT_TRUE(recorder->cellMoves.empty());
        EXPECT_TRUE(recorder->boardMoves.empty());
    }
};

TEST_F(KanbanViewDragTest, ACardDraggedToTheTopOfAnotherListIsShownThereAndReportedAtTheDrop)
{
    showZoomedOut({ { "a0", "a1", "a2" }, { "b0", "b1" } });
    const double quarter = board->cellForIndexPath(Path::forCard(0, 1))->bounds().height() / 4;
    // cardPoint takes the list first and the card second, the other way round from Path::forCard:
    // cardPoint(0, 1) is a1, whose path is forCard(1, 0). The negative offset puts the finger
    // higher on b0, and the card goes in front of it.
    ASSERT_TRUE(driver->longPressAndMove(cardPoint(0, 1), { cardPoint(1, 0, -quarter) }));

    // While it was away, B showed one card more and A one less, each card
    // still the right task.
    EXPECT_EQ(recorder->shownAtRelease, (Shown { { "a0", "a2" }, { "_", "b0", "b1" }, {} }));
    ASSERT_EQ(recorder->cellMoves.size(), 1u);
    EXPECT_EQ(recorder->cellMoves[0].from, Path::forCard(1, 0));
    EXPECT_EQ(recorder->cellMoves[0].to, Path::forCard(0, 1));
    // The screen hears it before the data source moves its copy.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "end dragging", "action move, data a0 a1 a2 | b0 b1" }));
    EXPECT_EQ(dataIds(), "a0 a2 | a1 b0 b1");
    // The tables have to show the new order right after the drop, with a1 drawn where the
    // placeholder was.
    EXPECT_EQ(shownCards(), (Shown { { "a0", "a2" }, { "a1", "b0", "b1" }, {} }));
    // The drag state must be over by now, since otherwise the tables would go on translating paths
    // and hide a card.
    EXPECT_FALSE(board->isDragging());
    for (const auto& cell : board->visibleTables()[1]->visibleCells())
        EXPECT_EQ(cell->alpha(), 1) << "every card is opaque again";
}

TEST_F(KanbanViewDragTest, ACardMovedDownItsOwnListTakesTheThirdPlace)
{
    showZoomedOut({ { "a0", "a1", "a2", "a3" }, { "b0" } });
    // The finger stops on a2, the third card, and the dragged card takes that place.
    ASSERT_TRUE(driver->longPressAndMove(cardPoint(0, 0), { cardPoint(0, 2) }));
    EXPECT_EQ(recorder->shownAtRelease, (Shown { { "a1", "a2", "_", "a3" }, { "b0" }, {} }));
    ASSERT_EQ(recorder->cellMoves.size(), 1u);
    EXPECT_EQ(recorder->cellMoves[0].from, Path::forCard(0, 0));
    // Place 2 is counted without a0: taking it out leaves a1, a2, a3, and putting it in at 2 gives
    // a1, a2, a0, a3. Counted in the old order it would seem to be behind a1 only.
    EXPECT_EQ(recorder->cellMoves[0].to, Path::forCard(2, 0));
    EXPECT_EQ(dataIds(), "a1 a2 a0 a3 | b0");
    EXPECT_EQ(shownCards(), (Shown { { "a1", "a2", "a0", "a3" }, { "b0" }, {} }));
}

TEST_F(KanbanViewDragTest, WhereTheFingerLiftsDecidesTheCardsPlace)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> lists;
        // The finger's path, from the first card of list A.
        std::function<std::vector<platform::Point>()> path;
        // No value means that the drop must report nothing.
        std::optional<std::pair<Path, Path>> move;
        std::string data;
    };
    const std::vector<Case> cases {
        { "an empty list takes it at its top", { { "a0", "a1" }, {} },
            [&] { return std::vector { columnPoint(1, 80, 60) }; }, std::pair { Path::forCard(0, 0), Path::forCard(0, 1) }, "a1 | a0" },
        { "the title bar of a list with cards changes nothing", { { "a0", "a1" }, { "b0" } },
            [&] { return std::vector { columnPoint(0, 80, 20), columnPoint(1, 80, 20) }; }, std::nullopt, "a0 a1 | b0" },
        // Below a short column: first just before its last card, then
        // behind it at the next switch.
        { "below a short column it goes last", { { "a0" }, { "b0", "b1" } },
            [&] {
                // A point 40 under the end of list B's column, where there is no card to compare
                // the finger with.
                const double below = column(1)->frame().height() + 40;
                // The last point is given twice on purpose: arriving there puts the card at place
                // 1, in front of b1, and only the next switch moves it to place 2, the end. With
                // one visit the expected path would not be reached.
                return std::vector { columnPoint(0, 80, below), columnPoint(1, 80, below), columnPoint(1, 80, below) };
            },
            std::pair { Path::forCard(0, 0), Path::forCard(2, 1) }, " | b0 b1 a0" },
        { "the gap between two columns changes nothing", { { "a0", "a1" }, { "b0" } },
            [&] {
                // The middle of the gap: the first column's width plus half the spacing, so the
                // finger is over neither column. The height is that of the card, measured from the
                // column's top, so only the sideways place changes.
                const double gapX = column(0)->frame().width() + board->boardSpacing() / 2;
                return std::vector { columnPoint(0, gapX, cardPoint(0, 0).y - column(0)->convertPointToWindow({ 0, 0 }).y) };
            },
            std::nullopt, "a0 a1 | b0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, and moves left from the last one would spoil the
        // count.
        recorder->cellMoves.clear();
        showZoomedOut(c.lists);
        ASSERT_TRUE(driver->longPressAndMove(cardPoint(0, 0), c.path()));
        if (c.move) {
            ASSERT_EQ(recorder->cellMoves.size(), 1u);
            EXPECT_EQ(recorder->cellMoves[0].from, c.move->first);
            EXPECT_EQ(recorder->cellMoves[0].to, c.move->second);
        } else {
            EXPECT_TRUE(recorder->cellMoves.empty());
        }
        // The text joins the lists with " | ", so an emptied first list leaves nothing in front of
        // the bar, as in " | b0 b1 a0".
        EXPECT_EQ(dataIds(), c.data);
        // Takes the board off the screen, so the next case starts on a new one and not on top of
        // this one.
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(KanbanViewDragTest, ACardReleasedWhereItStartedReportsNothingAndShowsAgain)
{
    showZoomedOut({ { "a0", "a1" }, { "b0" } });
    // Three points are enough movement to get the drag going and too little to reach another
    // place. The start and the shown path stay equal, which is not a move.
    ASSERT_TRUE(driver->longPressAndMove(cardPoint(0, 0), { cardPoint(0, 0, 3) }));
    expectNoMove();
    // The placeholder shows that a drag was really under way; without this check the test would
    // also pass if the press had been ignored.
    EXPECT_EQ(recorder->shownAtRelease, (Shown { { "_", "a1" }, { "b0" }, {} }));
    EXPECT_EQ(shownCards(), (Shown { { "a0", "a1" }, { "b0" }, {} }));
    // The cell that was hidden for the drag has to be opaque again, although no move was reported
    // for it.
    EXPECT_EQ(board->cellForIndexPath(Path::forCard(0, 0))->alpha(), 1);
}

TEST_F(KanbanViewDragTest, ACancelledPressEndsLikeARelease)
{
    showZoomedOut({ { "a0", "a1" }, { "b0" } });
    Press how;
    // The touch ends as cancelled and not as lifted. The card must still land where it was last
    // shown, so the move is reported and the data changes.
    how.cancel = true;
    ASSERT_TRUE(driver->longPressAndMove(cardPoint(0, 0), { cardPoint(1, 0) }, how));
    ASSERT_EQ(recorder->cellMoves.size(), 1u);
    EXPECT_EQ(recorder->cellMoves[0].to, Path::forCard(0, 1));
    EXPECT_EQ(dataIds(), "a1 | a0 b0");
}

// The view used to exchange the two columns while the data source takes the
// list out and puts it back in: after a jump over a column the view showed
// C B A and the data (and the server) had B C A.
TEST_F(KanbanViewDragTest, AColumnJumpingOverAnotherStandsWhereTheDataPutsIt)
{
    showZoomedOut({ { "a0" }, { "b0" }, { "c0" }, { "d0" } });
    // A in part on the left, C in part on the right, neither near an edge
    // once the finger has crossed.
    board->setContentOffset({ 100, 0 });
    // The points below are converted to the window, so the new scroll position has to be in effect
    // first.
    driver->settle();
    // A height of 20 is on the title bar, which picks up the column and not one of its cards.
    const platform::Point onA = column(0)->convertPointToWindow({ column(0)->bounds().width() - 40, 20 });
    const platform::Point pastB = column(2)->convertPointToWindow({ 40, 20 });
    Press how;
    // One step takes the finger from A straight to C without a point on B. The column then goes
    // from 0 to 2 in a single switch, which is the case where moving and exchanging give different
    // results.
    how.stepsPerLeg = 1;
    ASSERT_TRUE(driver->longPressAndMove(onA, { pastB }, how));
    ASSERT_EQ(recorder->boardMoves.size(), 1u);
    EXPECT_EQ(recorder->boardMoves[0], std::make_pair(std::size_t(0), std::size_t(2)));
    EXPECT_EQ(dataIds(), "b0 | c0 | a0 | d0");
    // The ids follow the order of creation, so l0 is the dragged list. Taken out and put in at 2
    // it stands behind l2, while the create-list column stays last.
    EXPECT_EQ(columnLists(), (std::vector<std::string> { "l1", "l2", "l0", "l3", "+" }));
    // Each column's table shows its own list's cards.
    EXPECT_EQ(shownCards(), (Shown { { "b0" }, { "c0" }, { "a0" }, { "d0" }, {} }));
    EXPECT_EQ(board->zoomScale(), 0.5) << "the board stays zoomed out after a column drop";
    // A reload sets the columns up from the data again. If the view had drifted from the data, the
    // order would change here.
    model->reloadData();
    driver->settle();
    EXPECT_EQ(columnLists(), (std::vector<std::string> { "l1", "l2", "l0", "l3", "+" }));
}

TEST_F(KanbanViewDragTest, NoDragStartsWhereItMayNot)
{
    struct Case {
        const char* name;
        // Runs after the board is shown, and the point to press is worked out after that, since
        // preparing can change the zoom.
        std::function<void()> prepare;
        std::function<platform::Point()> press;
    };
    const std::vector<Case> cases {
        { "the screen allows nothing", [&] { recorder->canMoveAnything = false; }, [&] { return cardPoint(0, 0); } },
        { "the screen allows no task", [&] { recorder->canMoveTask = false; }, [&] { return cardPoint(0, 0); } },
        { "the screen allows no list", [&] { recorder->canMoveBoard = false; }, [&] { return columnPoint(0, 80, 20); } },
        { "the create-list column", [] {}, [&] { return columnPoint(2, 40, 20); } },
        { "a column composes a task",
            [&] {
                // An assertion inside this function ends only the function, not the test, and the
                // case would go on from there.
                ASSERT_TRUE(driver->tap(column(1)->addTaskButton()));
                ASSERT_EQ(column(1)->state(), KVDKanbanBoardStateComposingTask);
                // Brings the first list back within reach of the finger, while the second column
                // keeps composing.
                zoomOut();
            },
            [&] { return cardPoint(0, 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each of the first three cases turns one permission off, so all are turned on again
        // before the next case sets its own.
        recorder->canMoveAnything = recorder->canMoveTask = recorder->canMoveBoard = true;
        recorder->events.clear();
        showZoomedOut({ { "a0", "a1" }, { "b0" } });
        c.prepare();
        ASSERT_TRUE(driver->longPressAndMove(c.press(), { cardPoint(1, 0) }));
        // No move being reported is not enough, as a drag back to its start reports none either.
        // The missing event shows that no drag began.
        EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "end dragging"), 0);
        expectNoMove();
        EXPECT_EQ(dataIds(), "a0 a1 | b0");
        navigation->popViewController(false);
        driver->settle();
    }
}

// Held at the right edge, the board slides on by itself, at most 8 points a
// tick, and the card lands in the column that came under the finger.
TEST_F(KanbanViewDragTest, ACardHeldAtTheEdgeScrollsTheBoardAndLandsFurtherOn)
{
    // Thirty lists are far more than 1.5 seconds of scrolling can pass, so the board does not
    // reach its end and stop early.
    std::vector<std::vector<std::string>> lists(30);
    for (std::size_t i = 0; i < lists.size(); ++i)
        for (int j = 0; j < 20; ++j)
            lists[i].push_back("t" + std::to_string(i) + "_" + std::to_string(j));
    show(projectWith(lists));
    const double width = board->bounds().width();
    const platform::Point start = cardPoint(0, 0);
    Press how;
    // The finger stays at the edge for this long without moving, so the scrolling in that time
    // comes from the ticks and not from new touches.
    how.restSeconds = 1.5;
    double offsetAtRelease = 0;
    // Read at the release, because the board may come to rest at another offset once the card is
    // dropped.
    recorder->readShown = [&] {
        offsetAtRelease = board->contentOffset().x;
        return shownCards();
    };
    ASSERT_TRUE(driver->longPressAndMove(start, { { width - 5, start.y } }, how));
    // 1.5 s of ticks at no more than 8 points each.
    EXPECT_GT(offsetAtRelease, width);
    // The upper limit is 8 points at 60 ticks a second for 1.6 seconds, which is 768, plus one
    // board width. The extra tenth of a second leaves room for ticks around the rest.
    EXPECT_LE(offsetAtRelease, 8 * 60 * 1.6 + width);
    ASSERT_EQ(recorder->cellMoves.size(), 1u);
    const auto& move = recorder->cellMoves[0];
    EXPECT_EQ(move.from, Path::forCard(0, 0));
    // The exact column depends on the number of ticks, so the test asks only for the third or a
    // later one and then looks up the card at the reported place.
    EXPECT_GE(move.to.whichBoard(), 2u);
    EXPECT_EQ(model->uiProject()->taskBoards()[move.to.whichBoard()]->getTaskSafelyForWhichTask(move.to.section())->objectId(), "t0_0");
    EXPECT_EQ(model->uiProject()->taskBoards()[0]->count(), 19u);
    // The ticks stop with the drag.
    EXPECT_FALSE(kvdas_isAutoScrolling(*board));
    // Checked before the controller is used in the next line.
    ASSERT_TRUE(kvdas_controller(*board));
    EXPECT_FALSE(kvdas_controller(*board)->isTicking());
    const double rest = board->contentOffset().x;
    driver->wait(1);
    // A whole second with no change in offset shows that nothing goes on scrolling after the drop.
    EXPECT_EQ(board->contentOffset().x, rest);
}

TEST_F(KanbanViewDragTest, TheTicksEndWhenTheBoardGoesAwayMidDrag)
{
    // The lists start as copies of each other, and the loop gives each card a name of its own so
    // that no two tasks share an id.
    std::vector<std::vector<std::string>> lists(6, std::vector<std::string> { "x" });
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i][0] = "c" + std::to_string(i);
    show(projectWith(lists));
    auto w = driver->window();
    const platform::Point start = cardPoint(0, 0);
    w->sendTouch(platform::Touch::Phase::Began, start);
    driver->wait(1);
    // A small move first, to carry the lifted card, then one to within 2 points of the right edge,
    // where the scrolling starts.
    w->sendTouch(platform::Touch::Phase::Moved, { start.x + 20, start.y });
    w->sendTouch(platform::Touch::Phase::Moved, { board->bounds().width() - 2, start.y });
    driver->wait(0.1);
    // Held weakly, so that the test itself does not keep the controller alive and can see it go.
    std::weak_ptr<KVDAutoScrollController> ticking = kvdas_controller(*board);
    // Makes sure the ticks are running; otherwise the checks at the end would prove nothing.
    ASSERT_TRUE(ticking.lock() && ticking.lock()->isTicking());
    std::weak_ptr<KVDKanbanView> gone = board;
    // The superview, the fixture's own pointer and the model each have to let go before the board
    // can be freed.
    board->removeFromSuperview();
    board.reset();
    model->attachKanbanView(nullptr);
    driver->wait(0.1);
    // Anything still holding the board strongly, such as a running tick, would keep it alive and
    // fail here.
    EXPECT_TRUE(gone.expired());
    auto controller = ticking.lock();
    // Either the controller went with the board or it still exists and has stopped. Both are fine.
    EXPECT_TRUE(!controller || !controller->isTicking());
    // The finger lifts after its view is gone, and this late touch must neither crash nor report a
    // move.
    w->sendTouch(platform::Touch::Phase::Ended, { 300, start.y });
    driver->settle();
    expectNoMove();
}

// A new copy of the project with fewer lists arrives while a card is away:
// the drop reports nothing and the board shows the data as it is.
TEST_F(KanbanViewDragTest, AListThatVanishedMidDragEndsTheDragWhereItStarted)
{
    showZoomedOut({ { "a0", "a1" }, { "b0" } });
    auto w = driver->window();
    const platform::Point start = cardPoint(0, 1);
    w->sendTouch(platform::Touch::Phase::Began, start);
    driver->wait(1);
    // Worked out before the data changes, while list B still has a column to point at.
    const platform::Point over = cardPoint(1, 0);
    for (int i = 1; i <= 5; ++i)
        w->sendTouch(platform::Touch::Phase::Moved, { start.x + (over.x - start.x) * i / 5, start.y + (over.y - start.y) * i / 5 });
    driver->settle();
    // The card must really be shown at the top of B before the data is replaced, or the drop would
    // test nothing.
    ASSERT_EQ(board->movingIndexPath(), Path::forCard(0, 1));
    // No reload follows, so the board still has its old columns at the drop. The new data has one
    // list with one card: the start, section 1, is past its end and the target column 1 is gone,
    // so the move is refused on both counts.
    model->setUiProject(projectWith({ { "a0" } }));
    w->sendTouch(platform::Touch::Phase::Ended, over);
    driver->settle();
    driver->wait(0.5);
    expectNoMove();
    EXPECT_FALSE(board->isDragging());
    EXPECT_EQ(dataIds(), "a0");
    // Only now do the columns follow the new data: the one list and the create-list column.
    model->reloadData();
    driver->settle();
    EXPECT_EQ(shownCards(), (Shown { { "a0" }, {} }));
}

} // namespace projectclienttest
