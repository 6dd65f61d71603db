/*
 * Checks touches with one or more fingers, from recognisers for tap, long press, pan and pinch up
 * to a zooming scroll view. Tests either send finger changes straight to the window or let the
 * driver perform a whole gesture, then read what recognisers, views or the delegate recorded.
 * Timing comes from a clock that the tests advance. The zoom tests share a page whose delegate
 * logs the callbacks, so the log is cleared after a case has set its starting scale.
 */
#include "ScreenFixture.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewRenderer.h"

#include <cmath>

using namespace platform;

namespace {

using Phase = Touch::Phase;

// Fingers 1..n in a row, 20 points apart, starting at `at`.
std::vector<Window::TouchChange> fingers(int n, Phase phase, Point at, double dx = 0, double dy = 0)
{
    // Finger numbers are the same in every call, which lets a later phase continue the fingers
    // that an earlier one put down. For example, two fingers from (100, 200) with dy 3 are at
    // (100, 203) and (120, 203).
    std::vector<Window::TouchChange> out;
    for (int i = 0; i < n; ++i)
        out.push_back({ i + 1, phase, { at.x + 20 * i + dx, at.y + dy } });
    return out;
}

// Records what reaches the view itself, one entry per call.
class TouchLog : public View {
public:
    using View::View;
    void touchesBegan(const std::vector<Touch>& ts) override { log.push_back("began " + std::to_string(ts.size())); }
    void touchesMoved(const std::vector<Touch>& ts) override { log.push_back("moved " + std::to_string(ts.size())); }
    void touchesEnded(const std::vector<Touch>& ts) override { log.push_back("ended " + std::to_string(ts.size())); }
    void touchesCancelled(const std::vector<Touch>& ts) override { log.push_back("cancelled " + std::to_string(ts.size())); }
    std::vector<std::string> log;
};

// Scaling leaves small rounding errors, so points are compared within a hundredth. A NaN
// coordinate compares as not near.
bool near(Point a, Point b) { return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01; }

// The picture viewer's zoom scroll view: a double tap zooms 2.5-fold around
// the tap, or back to 1 when zoomed, read from its own touches' tap count.
class TapZoomScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    void touchesEnded(const std::vector<Touch>& ts) override
    {
        // The scroll view finishes its own handling of the touches before a zoom changes its scale
        // and offset.
        ScrollView::touchesEnded(ts);
        // Single taps and a third tap in a row do nothing here. The list must not be empty, since
        // its first touch speaks for all.
        if (ts.front().tapCount != 2)
            return;
        if (zoomScale() > 1) {
            setZoomScale(1, true);
            return;
        }
        Point p = ts.front().locationIn(this);
        // The part of the page that fills it at 2.5-fold: 375 / 2.5 = 150 by 667 / 2.5 = 266.8. A
        // tap at (100, 200) gives the origin (25, 66.6); near the top or left edge the origin is
        // held at 0.
        double w = frame().width() / 2.5, h = frame().height() / 2.5;
        zoomToRect(Rect(std::max(0.0, p.x - w / 2), std::max(0.0, p.y - h / 2), w, h), true);
    }
};

std::string endedAt(double scale)
{
    char buf[32];
    // Two decimals hide rounding in the scale, so 2.5 gives "end 2.50" and the logs can be
    // compared as text.
    std::snprintf(buf, sizeof buf, "end %.2f", scale);
    return buf;
}

// The picture viewer page's delegate: zooms the view tagged 257 and writes
// the zoom callbacks down, one "zoom" for a run of changes.
struct ZoomLog : ScrollViewDelegate {
    // Null tells the scroll view that there is nothing to zoom; a test turns zooms off for this.
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& s) override { return zooms ? s.viewWithTag(257) : nullptr; }
    void scrollViewWillBeginZooming(ScrollView& s, View* view) override
    {
        log.push_back("will");
        EXPECT_EQ(view, s.viewWithTag(257).get());
    }
    void scrollViewDidZoom(ScrollView& s) override
    {
        // A pinch reports as many changes as it has steps. Folding a run into one entry lets the
        // log show the order of callbacks without depending on that number.
        if (log.empty() || log.back() != "zoom")
            log.push_back("zoom");
        // The extremes keep what the final scale hides: whether the zoom went past a limit before
        // it came back.
        highest = std::max(highest, s.zoomScale());
        lowest = std::min(lowest, s.zoomScale());
    }
    void scrollViewDidEndZooming(ScrollView& s, View* view, double scale) override
    {
        log.push_back(endedAt(scale));
        EXPECT_EQ(view, s.viewWithTag(257).get());
    }
    void clear()
    {
        log.clear();
        // Both start from 1, the resting scale, so lowest falls under 1 only if a zoom really went
        // there.
        highest = lowest = 1;
    }

    std::vector<std::string> log;
    double highest = 1, lowest = 1;
    bool zooms = true;
};

} // namespace

class MultiTouch : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
    }
    std::shared_ptr<ViewController> root;
};

TEST_F(MultiTouch, TapFiresOnlyForItsNumberOfFingers)
{
    auto target = std::make_shared<View>(Rect(50, 100, 250, 200));
    root->view()->addSubview(target);
    int one = 0, two = 0;
    Point twoAt;
    target->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++one; }));
    auto twoFinger = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        ++two;
        // Fingers at x 100 and 120 have their middle at (110, 200); less the view's origin of (50,
        // 100) that is (60, 100). The three-finger case fires nothing, so the value is still there
        // after the loop.
        twoAt = g.locationInView(target.get());
    });
    twoFinger->setNumberOfTouchesRequired(2);
    target->addGestureRecognizer(twoFinger);

    struct Case {
        int fingers;
        int one, two;
    };
    // A tap needs exactly its number of fingers: two do not also count as a one-finger tap, and
    // three match neither recogniser.
    for (auto c : { Case { 1, 1, 0 }, Case { 2, 0, 1 }, Case { 3, 0, 0 } }) {
        SCOPED_TRACE(c.fingers);
        one = two = 0;
        window->sendTouches(fingers(c.fingers, Phase::Began, { 100, 200 }));
        window->sendTouches(fingers(c.fingers, Phase::Ended, { 100, 200 }));
        driver.settle();
        EXPECT_EQ(one, c.one);
        EXPECT_EQ(two, c.two);
    }
    // The two-finger tap is placed between the fingers.
    EXPECT_TRUE(near(twoAt, { 60, 100 }));

    // Fingers that land one after the other still make one two-finger tap.
    one = two = 0;
    window->sendTouches({ { 1, Phase::Began, { 100, 200 } } });
    window->sendTouches({ { 2, Phase::Began, { 140, 200 } } });
    window->sendTouches({ { 1, Phase::Ended, { 100, 200 } } });
    // One finger is still down, so the tap is not complete; it fires when the last one lifts.
    EXPECT_EQ(two, 0);
    window->sendTouches({ { 2, Phase::Ended, { 140, 200 } } });
    EXPECT_EQ(two, 1);
    EXPECT_EQ(one, 0);
    EXPECT_TRUE(driver.twoFingerTap(target));
    EXPECT_EQ(two, 2);
    EXPECT_FALSE(window->isTouching());
}

TEST_F(MultiTouch, SecondFingerCallsOffAPendingLongPressButNotOneUnderWay)
{
    auto target = std::make_shared<View>(Rect(0, 100, 375, 300));
    root->view()->addSubview(target);
    std::vector<GestureState> states;
    target->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); }));
    struct Case {
        double secondAfter;
        std::vector<GestureState> states;
    };
    // At 0.2 seconds the press has not begun and the second finger ends its chance. At 0.8 seconds
    // it is under way and runs on until the fingers lift.
    for (auto& c : { Case { 0.2, {} }, Case { 0.8, { GestureState::Began, GestureState::Ended } } }) {
        states.clear();
        window->sendTouches({ { 1, Phase::Began, { 100, 200 } } });
        clock.advance(c.secondAfter);
        window->sendTouches({ { 2, Phase::Began, { 200, 200 } } });
        // A further second gives a press that was called off time to begin by mistake.
        clock.advance(1);
        window->sendTouches({ { 1, Phase::Ended, { 100, 200 } }, { 2, Phase::Ended, { 200, 200 } } });
        EXPECT_EQ(states, c.states) << c.secondAfter;
    }
}

TEST_F(MultiTouch, ViewTakesOneFingerUnlessMultipleTouchIsOn)
{
    struct Case {
        bool multiple;
        std::vector<std::string> log;
    };
    for (auto& c : { Case { false, { "began 1", "moved 1", "ended 1" } }, Case { true, { "began 2", "moved 2", "ended 2" } } }) {
        SCOPED_TRACE(c.multiple);
        auto target = std::make_shared<TouchLog>(Rect(0, 100, 375, 300));
        target->setMultipleTouchEnabled(c.multiple);
        root->view()->addSubview(target);
        // The recogniser on the view sees both fingers either way.
        std::size_t seen = 0;
        Point second;
        auto pan = std::make_shared<PanGestureRecognizer>();
        // Otherwise a pan that begins could take the touches away from the view, and the log would
        // show them cancelled instead of ended.
        pan->setCancelsTouchesInView(false);
        target->addGestureRecognizer(pan);
        window->sendTouches(fingers(2, Phase::Began, { 100, 200 }));
        // Read while the fingers are down, because the count is back to 0 once they have lifted.
        seen = pan->numberOfTouches();
        // Index 1 is the second finger, at (120, 200) in the window and (120, 100) in a view that
        // starts at y 100.
        second = pan->locationOfTouch(1, target.get());
        window->sendTouches(fingers(2, Phase::Moved, { 100, 200 }, 0, 3));
        window->sendTouches(fingers(2, Phase::Ended, { 100, 200 }, 0, 3));
        EXPECT_EQ(target->log, c.log);
        EXPECT_EQ(seen, 2u);
        EXPECT_TRUE(near(second, { 120, 100 }));
        EXPECT_EQ(pan->numberOfTouches(), 0u);
        // An index without a finger gives the zero point.
        EXPECT_TRUE(near(pan->locationOfTouch(5, target.get()), {}));
        target->removeFromSuperview();
    }
}

TEST_F(MultiTouch, PanBeginsOnlyWithinItsFingerCountAndFollowsTheirCentre)
{
    auto target = std::make_shared<View>(Rect(0, 0, 375, 667));
    root->view()->addSubview(target);
    struct Case {
        int minimum, maximum, fingers;
        bool begins;
    };
    for (auto c : { Case { 1, 1, 1, true }, Case { 1, 1, 2, false }, Case { 2, 2, 1, false }, Case { 2, 5, 2, true }, Case { 2, 5, 3, true } }) {
        SCOPED_TRACE(std::to_string(c.minimum) + "-" + std::to_string(c.maximum) + " with " + std::to_string(c.fingers));
        std::vector<GestureState> states;
        Point translation;
        auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
            states.push_back(g.state());
            translation = static_cast<PanGestureRecognizer&>(g).translationInView(target.get());
        });
        pan->setMinimumNumberOfTouches(c.minimum);
        pan->setMaximumNumberOfTouches(c.maximum);
        target->addGestureRecognizer(pan);
        window->sendTouches(fingers(c.fingers, Phase::Began, { 100, 300 }));
        // Five steps of (10, -6) add up to the (50, -30) expected as the translation at the end.
        for (int step = 1; step <= 5; ++step)
            window->sendTouches(fingers(c.fingers, Phase::Moved, { 100, 300 }, 10 * step, -6 * step));
        window->sendTouches(fingers(c.fingers, Phase::Ended, { 100, 300 }, 50, -30));
        if (c.begins) {
            EXPECT_EQ(states.front(), GestureState::Began);
            EXPECT_EQ(states.back(), GestureState::Ended);
            EXPECT_TRUE(near(translation, { 50, -30 }));
        } else {
            // Failing does not call the action, so the list stays empty and the failure shows only
            // in the recogniser's own state.
            EXPECT_TRUE(states.empty());
            EXPECT_EQ(pan->state(), GestureState::Failed);
        }
        // The action refers to variables of this round of the loop. Left attached, the recogniser
        // would write to them in the next round, when they no longer exist.
        target->removeGestureRecognizer(pan.get());
    }

    // A second finger landing midway moves the centre, not the translation.
    Point translation;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        translation = static_cast<PanGestureRecognizer&>(g).translationInView(target.get());
    });
    target->addGestureRecognizer(pan);
    window->sendTouches({ { 1, Phase::Began, { 100, 300 } } });
    window->sendTouches({ { 1, Phase::Moved, { 130, 300 } } });
    // The first finger has moved 30 points. The centre now jumps from (130, 300) to (215, 400),
    // yet the translation must stay at 30; the next move takes both fingers 20 further, which
    // makes 50.
    window->sendTouches({ { 2, Phase::Began, { 300, 500 } } });
    window->sendTouches({ { 1, Phase::Moved, { 150, 300 } }, { 2, Phase::Moved, { 320, 500 } } });
    EXPECT_TRUE(near(translation, { 50, 0 }));
    // Lifting the second finger moves the centre back, again without a jump in the translation;
    // the 10 points down that follow are simply added.
    window->sendTouches({ { 2, Phase::Ended, { 320, 500 } } });
    window->sendTouches({ { 1, Phase::Moved, { 150, 310 } } });
    EXPECT_TRUE(near(translation, { 50, 10 }));
    window->sendTouches({ { 1, Phase::Ended, { 150, 310 } } });
    EXPECT_EQ(pan->state(), GestureState::Ended);
}

TEST_F(MultiTouch, PinchReportsScaleAndVelocity)
{
    auto target = std::make_shared<View>(Rect(0, 0, 375, 667));
    root->view()->addSubview(target);
    std::vector<GestureState> states;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    target->addGestureRecognizer(pinch);
    int taps = 0;
    target->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));

    // 100 points apart, growing 20 points every 0.1 s.
    auto apart = [](Phase phase, double distance) {
        // The fingers lie evenly on both sides of x 187.5, so their centre stays put while the
        // distance changes.
        return std::vector<Window::TouchChange> { { 1, phase, { 187.5 - distance / 2, 300 } }, { 2, phase, { 187.5 + distance / 2, 300 } } };
    };
    window->sendTouches(apart(Phase::Began, 100));
    window->sendTouches(apart(Phase::Moved, 102));
    EXPECT_TRUE(states.empty());  // too small a change to begin
    for (int step = 1; step <= 5; ++step) {
        clock.advance(0.1);
        window->sendTouches(apart(Phase::Moved, 100 + 20 * step));
    }
    // The scale counts from the 100 points at landing, 200 / 100, and not from the distance at
    // which the pinch began.
    EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
    // Each step adds 20 / 100 = 0.2 to the scale in 0.1 seconds, which is 2 per second.
    EXPECT_NEAR(pinch->velocity(), 2.0, 1e-4);
    EXPECT_TRUE(near(pinch->locationInView(target.get()), { 187.5, 300 }));
    // Screens that take the change step by step reset the scale.
    pinch->setScale(1);
    // From 200 to 300 points is 1.5 since the reset; counted from the landing it would be 3.
    window->sendTouches(apart(Phase::Moved, 300));
    EXPECT_DOUBLE_EQ(pinch->scale(), 1.5);
    // One finger lifting is enough to end the pinch. The other lifts later and must not pass for a
    // tap.
    window->sendTouches({ { 1, Phase::Ended, { 37.5, 300 } } });
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Ended);
    window->sendTouches({ { 2, Phase::Ended, { 337.5, 300 } } });
    EXPECT_EQ(taps, 0);

    // One finger alone never pinches and leaves the tap alone.
    states.clear();
    EXPECT_TRUE(driver.tap(target));
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(taps, 1);
}

TEST_F(MultiTouch, ScaledViewKeepsItsCentreAndBounds)
{
    auto v = std::make_shared<View>(Rect(100, 100, 100, 50));
    root->view()->addSubview(v);
    struct Case {
        AffineTransform transform;
        Rect frame;
    };
    // The view scales about its centre (150, 125): twice 100 by 50 is 200 by 100, with the origin
    // at (50, 75). The cases build on each other, so a refused transform leaves the frame of the
    // half-width case before it.
    for (auto c : { Case { AffineTransform::makeScale(2, 2), Rect(50, 75, 200, 100) },
             Case { AffineTransform::makeScale(0.5, 1), Rect(125, 100, 50, 50) },
             Case { AffineTransform::makeScale(-1, 1), Rect(125, 100, 50, 50) },  // refused: stays as it was
             Case { AffineTransform::makeScale(NAN, 1), Rect(125, 100, 50, 50) },
             Case { AffineTransform::identity(), Rect(100, 100, 100, 50) } }) {
        v->setTransform(c.transform);
        EXPECT_EQ(v->frame(), c.frame);
        EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
        EXPECT_EQ(v->center(), (Point { 150, 125 }));
    }
    // A frame given under a scale sizes the bounds in unscaled points.
    v->setTransform(AffineTransform::makeScale(2, 2));
    v->setFrame(Rect(0, 0, 300, 100));
    // The frame is divided by the scale: 300 / 2 by 100 / 2.
    EXPECT_EQ(v->bounds().size, (Size { 150, 50 }));
    // Scaled to nothing, it neither draws nor takes touches.
    v->setTransform(AffineTransform::makeScale(0, 0));
    // A zero scale leaves nothing to divide by, so the bounds keep their earlier 150 by 50.
    v->setFrame(Rect(0, 0, 300, 100));
    EXPECT_NE(window->hitTest({ 150, 125 }), v);
    EXPECT_EQ(v->bounds().size, (Size { 150, 50 }));
}

// The picture viewer's page: a zoom scroll view over a picture tagged 257,
// zoomable between 1 and 3, scrolling off until it is zoomed.
class ZoomPage : public MultiTouch {
protected:
    void SetUp() override
    {
        // The base set-up creates and shows the root controller that the scroll view is added to
        // below.
        MultiTouch::SetUp();
        scroll = std::make_shared<TapZoomScrollView>(Rect(0, 0, 375, 667));
        scroll->setMinimumZoomScale(1);
        scroll->setMaximumZoomScale(3);
        scroll->setScrollEnabled(false);
        scroll->setDelegate(zoom);
        // The picture fills the page at scale 1, so there its own points and the page's are the
        // same.
        picture = std::make_shared<View>(scroll->bounds());
        picture->setTag(257);
        picture->setBackgroundColor(Color::whiteColor());
        scroll->addSubview(picture);
        root->view()->addSubview(scroll);
        driver.settle();
    }

    std::shared_ptr<ZoomLog> zoom = std::make_shared<ZoomLog>();
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<View> picture;
};

TEST_F(ZoomPage, PinchZoomsWithinTheLimitsAroundTheFingers)
{
    struct Case {
        double pinch;
        bool bounces;
        double scale;
        bool passesLimit;
        Point offset;
    };
    // The offset is half of what the content exceeds the page by. At 2 that is (750 - 375) / 2 =
    // 187.5 and (1334 - 667) / 2 = 333.5; at 3 it is 375 and 667. A pinch of 5 or 0.5 with
    // bouncing overshoots and returns to the limit, while without bouncing it stops at 3.
    for (auto c : { Case { 2, true, 2, false, { 187.5, 333.5 } }, Case { 5, true, 3, true, { 375, 667 } },
             Case { 5, false, 3, false, { 375, 667 } }, Case { 0.5, true, 1, true, { 0, 0 } } }) {
        SCOPED_TRACE(std::to_string(c.pinch) + (c.bounces ? " bouncing" : ""));
        // The scale is reset before the log is cleared, so callbacks from the reset do not count
        // for the case.
        scroll->setZoomScale(1);
        zoom->clear();
        scroll->setBouncesZoom(c.bounces);
        ASSERT_TRUE(driver.pinch(scroll, c.pinch));
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), c.scale);
        EXPECT_EQ(zoom->log, (std::vector<std::string> { "will", "zoom", endedAt(c.scale) }));
        EXPECT_EQ(zoom->highest > 3 || zoom->lowest < 1, c.passesLimit);
        EXPECT_FALSE(scroll->isZooming());
        EXPECT_FALSE(scroll->isZoomBouncing());
        // The picture fills the content at its new size; the centre stays put.
        EXPECT_EQ(scroll->contentSize(), (Size { 375 * c.scale, 667 * c.scale }));
        EXPECT_EQ(picture->frame(), Rect(0, 0, 375 * c.scale, 667 * c.scale));
        EXPECT_EQ(picture->bounds().size, (Size { 375, 667 }));
        EXPECT_TRUE(near(scroll->contentOffset(), c.offset));
    }

    // Off the centre, the picture's point under the fingers stays under them.
    scroll->setZoomScale(1);
    driver.pinchAt({ 100, 200 }, 2);
    // At scale 1 the picture's point (100, 200) lay at the same place in the window, so it must
    // still map there after the zoom.
    EXPECT_TRUE(near(picture->convertPoint({ 100, 200 }, nullptr), { 100, 200 }));

    // A single-finger drag still scrolls the zoomed page once scrolling is on.
    scroll->setScrollEnabled(true);
    Point before = scroll->contentOffset();
    // The finger goes 50 points left and up, and the offset must grow by more than 40 on both
    // axes.
    driver.drag({ 200, 400 }, { 150, 350 });
    EXPECT_GT(scroll->contentOffset().x, before.x + 40);
    EXPECT_GT(scroll->contentOffset().y, before.y + 40);
}

TEST_F(ZoomPage, PinchDoesNothingWithoutAViewToZoom)
{
    zoom->zooms = false;
    int twoFingerTaps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++twoFingerTaps; });
    tap->setNumberOfTouchesRequired(2);
    scroll->addGestureRecognizer(tap);
    ASSERT_TRUE(driver.pinch(scroll, 2));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(picture->frame(), Rect(0, 0, 375, 667));
    EXPECT_TRUE(zoom->log.empty());
    // The count of 1 after this tap also shows that the pinch before it was not taken for a
    // two-finger tap.
    EXPECT_TRUE(driver.twoFingerTap(scroll));
    EXPECT_EQ(twoFingerTaps, 1);
    // Equal limits leave nothing to pinch.
    zoom->zooms = true;
    // The minimum is 1 as well, so no range is left and the scroll view offers no pinch
    // recogniser.
    scroll->setMaximumZoomScale(1);
    EXPECT_EQ(scroll->pinchGestureRecognizer(), nullptr);
    driver.pinch(scroll, 2);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
}

TEST_F(ZoomPage, AnimatedZoomsEndOnTheClock)
{
    struct Case {
        const char* what;
        std::function<void(ScrollView&)> zoom;
        double scale;
    };
    const Case cases[] = {
        { "double tap zooms 2.5-fold around a point", [](ScrollView& s) { s.zoomToRect(Rect(100, 200, 150, 266.8), true); }, 2.5 },
        { "back to 1", [](ScrollView& s) { s.setZoomScale(1, true); }, 1 },
        { "above the maximum", [](ScrollView& s) { s.setZoomScale(10, true); }, 3 },
        { "below the minimum", [](ScrollView& s) { s.setZoomScale(0.2, true); }, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from 2, which none of them ends at, so there is a real change to
        // animate.
        scroll->setZoomScale(2);
        zoom->clear();
        c.zoom(*scroll);
        // The scale has its final value as soon as the call returns, already held to the limits of
        // 1 and 3; only the end callback waits for the clock.
        EXPECT_NEAR(scroll->zoomScale(), c.scale, 1e-9);
        EXPECT_EQ(zoom->log, (std::vector<std::string> { "zoom" }));
        // Stops a hundredth of a second short of the end, where the callback must not have come;
        // the next step goes as far beyond it.
        clock.advance(ScrollView::kZoomAnimationDuration - 0.01);
        EXPECT_EQ(zoom->log.size(), 1u);
        clock.advance(0.02);
        EXPECT_EQ(zoom->log.back(), endedAt(c.scale));
    }
    // The rectangle's centre comes to the middle of the page.
    scroll->zoomToRect(Rect(100, 200, 150, 266.8), false);
    // The rectangle's centre is (100 + 75, 200 + 133.4) = (175, 333.4), and the page's middle is
    // (187.5, 333.5).
    EXPECT_TRUE(near(picture->convertPoint({ 175, 333.4 }, nullptr), { 187.5, 333.5 }));
}

TEST_F(ZoomPage, ZoomedContentDrawsAndTakesTapsAtItsScale)
{
    // The page's minimum of 1 would hold back the zoom to 0.5 further down.
    scroll->setMinimumZoomScale(0.5);
    auto mark = std::make_shared<Button>(Rect(150, 300, 20, 20));
    mark->setBackgroundColor(Color::hex(0xFF0000));
    int taps = 0;
    mark->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    picture->addSubview(mark);

    scroll->setZoomScale(2);
    // Around the page's centre the mark moves to (112.5, 266.5) and doubles.
    EXPECT_EQ(mark->convertRect(mark->bounds(), nullptr), Rect(112.5, 266.5, 40, 40));
    // The mark now covers 112.5 to 152.5 across and 266.5 to 306.5 down. (160, 310) lies in its
    // unscaled place but outside the scaled one, so the pair tells whether hit testing follows the
    // zoom.
    EXPECT_EQ(window->hitTest({ 130, 285 }), mark);
    EXPECT_NE(window->hitTest({ 160, 310 }), mark);
    EXPECT_TRUE(driver.tap(mark));
    EXPECT_EQ(taps, 1);
    auto shot = ViewRenderer::render(*window);
    // Colours are read by pixel, so points are multiplied by the picture's scale first.
    double k = shot->scale();
    EXPECT_EQ(shot->colorAt(int(130 * k), int(285 * k)), Color::hex(0xFF0000));
    EXPECT_EQ(shot->colorAt(int(160 * k), int(310 * k)), Color::whiteColor());

    // Zoomed out, the page's bounds cover twice the picture's points.
    scroll->setZoomScale(0.5);
    // 375 / 0.5 = 750 and 667 / 0.5 = 1334.
    EXPECT_EQ(picture->convertRectFrom(scroll->bounds(), scroll.get()).size, (Size { 750, 1334 }));
    EXPECT_EQ(scroll->contentSize(), (Size { 187.5, 333.5 }));
}

TEST_F(ZoomPage, DoubleTapZoomsInAroundTheTapAndBackOut)
{
    int singleTaps = 0;
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singleTaps; });
    // If this recogniser cancelled the touches, the scroll view would not get the touchesEnded
    // call in which it reads the tap count.
    single->setCancelsTouchesInView(false);
    scroll->addGestureRecognizer(single);
    struct Case {
        Point tap;
        double scale;
    };
    // Each double tap flips the zoom that the one before left, so the order matters. The three of
    // them make six taps for the single-tap recogniser.
    for (auto c : { Case { { 100, 200 }, 2.5 }, Case { { 187.5, 333.5 }, 1 }, Case { { 187.5, 333.5 }, 2.5 } }) {
        zoom->clear();
        ASSERT_TRUE(driver.tapAt(c.tap, 2));
        EXPECT_NEAR(scroll->zoomScale(), c.scale, 1e-9);
        // There is no "will" entry, as a zoom set by code, unlike a pinch, is logged here with its
        // changes and its end alone.
        EXPECT_EQ(zoom->log, (std::vector<std::string> { "zoom", endedAt(c.scale) }));
        if (c.scale > 1) {
            // The tapped point of the picture comes to the middle of the page.
            EXPECT_TRUE(near(picture->convertPoint(c.tap, nullptr), { 187.5, 333.5 }));
        }
    }
    // The pinch recogniser left every single-finger tap to the others.
    EXPECT_EQ(singleTaps, 6);
}
