/*
 * Tests the scrolling that sets in when a dragged view comes near the edge of its scroll view. Two
 * tests check the plain arithmetic: how a gap becomes a step, and how a step becomes an offset
 * within the content. The others drive the controller attached to a board: it is prepared with the
 * dragged card, asked again after each move of the card, and then steps on timer ticks that a
 * virtual clock sets off. The block passed along hears the change made at each tick, which the
 * tests collect.
 */
#include "projects/KVDAutoScrollController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "support/TestHome.h"

namespace {

using platform::Point;
using platform::Rect;

TEST(AutoScrollStepTest, StepsGrowWithTheGapPastTheEdge)
{
    struct Case {
        double gap;
        float step;
        double limited;  // with the board's limit of 8
    };
    // For whole gaps under 3 the step is (3 - gap) / 5: 0 gives 0.6, -10 gives 13 / 5 = 2.6 and
    // -50 gives 10.6, which the limit cuts to 8. From 3 upward nothing moves. 2.5 gives 0.2 and
    // not 0.1, so fractions are rounded to a whole point first.
    const Case cases[] = { { 30, 0, 0 }, { 3, 0, 0 }, { 2.5, 0.2f, 0.2 }, { 0, 0.6f, 0.6 }, { -10, 2.6f, 2.6 }, { -50, 10.6f, 8 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_FLOAT_EQ(KVDAutoScrollController::stepForGap(c.gap), c.step);
        // The dragged frame's right edge c.gap short of the scroller's.
        const Rect scroller { 0, 0, 300, 500 };
        // The right edge is at 100 + 200 - gap = 300 - gap. Top and bottom stay 200 points clear,
        // so y has to remain 0.
        const Rect dragged { 100, 200, 200 - c.gap, 100 };
        const Point d = KVDAutoScrollController::distanceForFrames(dragged, scroller, { 8, 8 });
        EXPECT_NEAR(d.x, c.limited, 1e-6);
        EXPECT_EQ(d.y, 0);
        // The same past the left edge scrolls the other way.
        const Rect leftward { c.gap, 200, 150, 100 };
        EXPECT_NEAR(KVDAutoScrollController::distanceForFrames(leftward, scroller, { 8, 8 }).x, -c.limited, 1e-6);
    }
    // Equal gaps: the right (and bottom) edge counts.
    const Point even = KVDAutoScrollController::distanceForFrames({ -10, -10, 320, 520 }, { 0, 0, 300, 500 }, { 100, 100 });
    EXPECT_NEAR(even.x, 2.6, 1e-6);
    EXPECT_NEAR(even.y, 2.6, 1e-6);
}

TEST(AutoScrollStepTest, OffsetsStayInsideTheContentAndOnTheAxes)
{
    struct Case {
        const char* label;
        Point offset, step;
        unsigned axis;
        platform::Size content;
        Point expected;
    };
    // The axis is a bit mask: 1 horizontal, 2 vertical, 3 both. The largest offset is content less
    // view, here 1000 - 300 = 700 and 1000 - 500 = 500, so 699 + 8 stops at 700. Where the content
    // is no larger than the view, that axis stays at 0 even if it is enabled.
    const Case cases[] = {
        { "both axes", { 10, 10 }, { 2, 3 }, 3, { 1000, 1000 }, { 12, 13 } },
        { "horizontal only", { 10, 10 }, { 2, 3 }, 1, { 1000, 1000 }, { 12, 10 } },
        { "vertical only", { 10, 10 }, { 2, 3 }, 2, { 1000, 1000 }, { 10, 13 } },
        { "at the start", { 0, 0 }, { -0.6, -0.6 }, 3, { 1000, 1000 }, { 0, 0 } },
        { "at the end", { 699, 499 }, { 8, 8 }, 3, { 1000, 1000 }, { 700, 500 } },
        { "a vertical list with both axes", { 0, 50 }, { 2.6, 2.6 }, 3, { 300, 1000 }, { 0, 52.6 } },
        { "content smaller than the view", { 0, 0 }, { 2, 2 }, 3, { 100, 100 }, { 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Point p = KVDAutoScrollController::steppedOffset(c.offset, c.step, c.axis, c.content, { 300, 500 });
        EXPECT_NEAR(p.x, c.expected.x, 1e-9);
        EXPECT_NEAR(p.y, c.expected.y, 1e-9);
    }
}

// A 300 × 500 board with content 3000 wide, and a dragged card beside it in
// the same superview.
class AutoScrollTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        root = std::make_shared<platform::View>(Rect { 0, 0, 300, 500 });
        board = std::make_shared<platform::ScrollView>(Rect { 0, 0, 300, 500 });
        board->setContentSize({ 3000, 500 });
        root->addSubview(board);
        card = std::make_shared<platform::View>(Rect { 100, 100, 150, 80 });
        root->addSubview(card);
    }
    // The tiny addition keeps rounding from leaving the clock just short of the nth tick.
    void tick(int n = 1) { clock.advance(n * KVDAutoScrollController::kTickInterval + 1e-6); }

    // Declared first and so destroyed last: the views and their timers go while the clock still
    // exists.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::View> root;
    std::shared_ptr<platform::ScrollView> board;
    std::shared_ptr<platform::View> card;
    std::vector<Point> deltas;
};

TEST_F(AutoScrollTest, TicksRepeatTheStepUntilTheDragEnds)
{
    kvdas_prepareAutoScrollForDraggingView(*board, card);
    setKvdas_scrollAxis(*board, KVDAutoScrollController::kAxisHorizontal);
    setKvdas_speadLimit(*board, { 8, 8 });
    // The card's inset right edge 10 points past the board's.
    card->setFrame({ 190, 100, 150, 80 });
    // The right edge is at 190 + 150 = 340 and the inset takes off 30, so the gap is 300 - 310 =
    // -10 and the step 2.6. Nothing moves in this call; three ticks then make 7.8.
    kvdas_autoScrollIfNeededWhileDo(*board, [this](double dx, double dy) { deltas.push_back({ dx, dy }); });
    EXPECT_TRUE(kvdas_isAutoScrolling(*board));
    tick(3);
    ASSERT_EQ(deltas.size(), 3u);
    EXPECT_NEAR(deltas[0].x, 2.6, 1e-6);
    EXPECT_NEAR(board->contentOffset().x, 7.8, 1e-6);
    // Back inside: the ticks stop.
    card->setFrame({ 100, 100, 150, 80 });
    // The same call that starts the ticks also ends them, once the card's new place gives no step.
    kvdas_autoScrollIfNeededWhileDo(*board, [this](double dx, double dy) { deltas.push_back({ dx, dy }); });
    EXPECT_FALSE(kvdas_isAutoScrolling(*board));
    tick(3);
    EXPECT_EQ(deltas.size(), 3u);
}

TEST_F(AutoScrollTest, AtTheStartTheBlockHearsNoChange)
{
    kvdas_prepareAutoScrollForDraggingView(*board, card);
    // The inset left edge is at -40 + 30 = -10, which asks for -2.6. The offset is already 0, so
    // the block is told the change really made, none, while the ticks go on.
    card->setFrame({ -40, 100, 150, 80 });
    kvdas_autoScrollIfNeededWhileDo(*board, [this](double dx, double dy) { deltas.push_back({ dx, dy }); });
    tick(2);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[1], (Point { 0, 0 }));
    EXPECT_EQ(board->contentOffset(), (Point { 0, 0 }));
}

TEST_F(AutoScrollTest, ContentThatFitsNeverScrolls)
{
    board->setContentSize({ 300, 500 });
    kvdas_prepareAutoScrollForDraggingView(*board, card);
    // Well past the right edge, so only the lack of anything to scroll can keep the ticks from
    // starting.
    card->setFrame({ 250, 450, 150, 80 });
    kvdas_autoScrollIfNeededWhileDo(*board, [this](double dx, double dy) { deltas.push_back({ dx, dy }); });
    EXPECT_FALSE(kvdas_isAutoScrolling(*board));
    tick(5);
    EXPECT_TRUE(deltas.empty());
}

TEST_F(AutoScrollTest, TicksStopWithTheDraggedViewOrTheBoard)
{
    struct Case {
        const char* label;
        bool dropCard;
    };
    for (const Case c : { Case { "dragged view gone", true }, Case { "board gone", false } }) {
        SCOPED_TRACE(c.label);
        // Builds a fresh board and card for each case, since the case before destroyed one of
        // them. The deltas are not part of SetUp and are cleared separately.
        SetUp();
        deltas.clear();
        kvdas_prepareAutoScrollForDraggingView(*board, card);
        card->setFrame({ 190, 100, 150, 80 });
        kvdas_autoScrollIfNeededWhileDo(*board, [this](double dx, double dy) { deltas.push_back({ dx, dy }); });
        auto controller = kvdas_controller(*board);
        std::weak_ptr<KVDAutoScrollController> weak = controller;
        // The test's own reference has to go, or it would keep the controller alive after the
        // board. From here on the board holds it.
        controller.reset();
        tick();
        ASSERT_EQ(deltas.size(), 1u);
        if (c.dropCard) {
            card->removeFromSuperview();
            // The superview and the test held the card, so this ends it: the controller does not
            // keep it alive. The controller itself stays with the board and merely stops ticking.
            card.reset();
            tick(3);
            EXPECT_EQ(deltas.size(), 1u);
            ASSERT_FALSE(weak.expired());
            EXPECT_FALSE(weak.lock()->isTicking());
        } else {
            board->removeFromSuperview();
            board.reset();
            // The board owned the controller, so both go together and no later tick reaches the
            // block.
            EXPECT_TRUE(weak.expired());
            tick(3);
            EXPECT_EQ(deltas.size(), 1u);
        }
    }
}

TEST_F(AutoScrollTest, PreparingAgainOrEndingTwiceStopsQuietly)
{
    kvdas_prepareAutoScrollForDraggingView(*board, card);
    card->setFrame({ 190, 100, 150, 80 });
    kvdas_autoScrollIfNeededWhileDo(*board, [this](double dx, double dy) { deltas.push_back({ dx, dy }); });
    // Preparing for a new drag ends the one that is running, before it has had a single tick.
    kvdas_prepareAutoScrollForDraggingView(*board, card);
    EXPECT_FALSE(kvdas_isAutoScrolling(*board));
    tick(2);
    EXPECT_TRUE(deltas.empty());
    kvdas_endAutoScroll(*board);
    // Ending is allowed when nothing runs, so a caller need not know whether the drag was already
    // ended.
    kvdas_endAutoScroll(*board);
    // A scroll view without a controller answers nothing.
    platform::ScrollView bare;
    EXPECT_FALSE(kvdas_isAutoScrolling(bare));
    EXPECT_EQ(kvdas_scrollAxis(bare), 0u);
    EXPECT_EQ(kvdas_speadLimit(bare), (Point { 0, 0 }));
}

} // namespace
