/*
 * Turns the gap between a dragged view and a scroll view's edges into a step, and adds that step
 * to the content offset from a repeating main-loop timer. Each call from the dragging code
 * recomputes distanceToScroll_; a non-zero value starts the timer and zero stops it, while the
 * ticks only read it. Both views are held weakly, because the scroll view keeps the controller as
 * an associated object. The free functions at the end find that controller and forward to it, so
 * the prepare call has to come first.
 */
#include "projects/KVDAutoScrollController.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ScrollView.h"

namespace {

constexpr const char* kAutoScrollKey = "KVDAutoScrollController";

} // namespace

std::shared_ptr<KVDAutoScrollController> KVDAutoScrollController::instanceWithScrollView(
    const std::shared_ptr<platform::ScrollView>& scrollView, const std::shared_ptr<platform::View>& draggingView)
{
    auto controller = std::make_shared<KVDAutoScrollController>();
    controller->scrollView_ = scrollView;
    controller->draggingView_ = draggingView;
    return controller;
}

KVDAutoScrollController::~KVDAutoScrollController()
{
    stopTimer();
}

void KVDAutoScrollController::prepareAutoScrollForDraggingView(const std::shared_ptr<platform::View>& draggingView)
{
    distanceToScroll_ = {};
    draggingView_ = draggingView;
    stopTimer();
}

void KVDAutoScrollController::autoScrollIfNeededWhileDo(DidScroll block)
{
    // With the dragged view gone, the stored block and the timer stay as they are; a running timer
    // ends itself at its next tick.
    if (draggingView_.expired())
        return;
    didScrollBlock_ = std::move(block);
    updateDistanceToScroll();
    if (!isAutoScrolling()) {
        stopTimer();
        return;
    }
    // The running timer reads distanceToScroll_ afresh at each tick, so a new step needs no new
    // timer. A second one would double the speed.
    if (timer_)
        return;
    std::weak_ptr<KVDAutoScrollController> weak = weak_from_this();
    // The timer gets a weak pointer, since a strong one would keep the controller alive and its
    // destructor would never cancel the timer.
    timer_ = platform::RunLoop::main().scheduleRepeating(kTickInterval, [weak] {
        if (auto self = weak.lock())
            self->autoScrollTimerFired();
    });
}

void KVDAutoScrollController::endAutoScroll()
{
    distanceToScroll_ = {};
    stopTimer();
}

void KVDAutoScrollController::stopTimer()
{
    if (timer_)
        platform::RunLoop::main().cancel(timer_);
    // Zero stands for no timer, which makes repeated stops harmless and lets the next start go
    // ahead.
    timer_ = 0;
}

float KVDAutoScrollController::stepForGap(double gap)
{
    auto g = static_cast<float>(gap);
    if (g >= 3.0f)
        return 0.0f;
    // Works in fifths of a point and has no upper bound here: a gap of 2.5 gives 0.2, 0 gives 0.6,
    // and 10 past the edge gives ceil(13) / 5 = 2.6.
    return std::ceil(3.0f - g) / 5.0f;
}

platform::Point KVDAutoScrollController::distanceForFrames(platform::Rect dragged, platform::Rect scroller, platform::Point limit)
{
    double left = dragged.minX() - scroller.minX();
    double right = scroller.maxX() - dragged.maxX();
    double top = dragged.minY() - scroller.minY();
    double bottom = scroller.maxY() - dragged.maxY();
    // The nearer edge on each axis decides, and negative means towards the start of the content.
    // On a tie the right or bottom edge wins: gaps of -5 on both sides give +1.6.
    double x = left < right ? -stepForGap(left) : stepForGap(right);
    double y = top < bottom ? -stepForGap(top) : stepForGap(bottom);
    auto limited = [](double v, double most) {
        // Also turns the -0.0 that a negated zero step gives into plain 0.
        if (v == 0)
            return 0.0;
        return (v > 0 ? 1.0 : -1.0) * std::min(std::fabs(v), most);
    };
    return { limited(x, limit.x), limited(y, limit.y) };
}

platform::Point KVDAutoScrollController::steppedOffset(platform::Point offset, platform::Point step, unsigned axis,
                                                       platform::Size content, platform::Size visible)
{
    platform::Point next = offset;
    // A masked axis gets no step but is still clamped below. With content 500 and visible 400 the
    // offset ends at 100, so 99 plus 2.6 becomes 100.
    if (axis & kAxisHorizontal)
        next.x += step.x;
    if (axis & kAxisVertical)
        next.y += step.y;
    // Content smaller than the view rests at 0, never at a negative offset.
    next.x = std::min(std::max(next.x, 0.0), std::max(content.width - visible.width, 0.0));
    next.y = std::min(std::max(next.y, 0.0), std::max(content.height - visible.height, 0.0));
    return next;
}

void KVDAutoScrollController::updateDistanceToScroll()
{
    auto scrollView = scrollView_.lock();
    auto dragging = draggingView_.lock();
    if (!scrollView || !dragging) {
        distanceToScroll_ = {};
        return;
    }
    platform::Rect frame = scrollView->frame();
    platform::Size content = scrollView->contentSize();
    // If only one axis fits, the step may still be non-zero on it; the clamp in steppedOffset then
    // keeps that axis at 0.
    if (frame.height() >= content.height && frame.width() >= content.width) {
        distanceToScroll_ = {};
        return;
    }
    platform::Rect dragged = dragging->frame();
    // Only the sides are drawn in, so sideways scrolling starts later than vertical: 27 past the
    // side edge is still a gap of 3 and gives no step, 28 past gives 0.2.
    dragged = { dragged.x() + kSideInset, dragged.y(), dragged.width() - 2 * kSideInset, dragged.height() };
    auto from = dragging->superview();
    auto to = scrollView->superview();
    // A frame is in its superview's coordinates, so the two can be compared directly only when
    // both views share one.
    if (from && to && from != to)
        dragged = from->convertRect(dragged, to.get());
    distanceToScroll_ = distanceForFrames(dragged, frame, speedLimit_);
}

void KVDAutoScrollController::autoScrollTimerFired()
{
    auto scrollView = scrollView_.lock();
    // Nothing to scroll or nothing dragged any more: the ticks end with it.
    if (!scrollView || draggingView_.expired()) {
        endAutoScroll();
        return;
    }
    platform::Point old = scrollView->contentOffset();
    // The platform's zooming already scales the content size, so the bounds
    // are the visible part in content terms at every scale.
    platform::Point next = steppedOffset(old, distanceToScroll_, scrollAxis_, scrollView->contentSize(), scrollView->bounds().size);
    scrollView->setContentOffset(next, false);
    // The block may end the scrolling or drop this controller.
    auto keep = shared_from_this();
    if (didScrollBlock_) {
        // The block may hand in a new block while it runs; the copy keeps the running one alive.
        auto block = didScrollBlock_;
        // Reports the movement after clamping: from 99 to a limit of 100 it is 1, even when the
        // step was 2.6.
        block(next.x - old.x, next.y - old.y);
    }
}

// --- Per scroll view ---

std::shared_ptr<KVDAutoScrollController> kvdas_controller(const platform::ScrollView& scrollView)
{
    // The cast is unchecked, so nothing but this controller may be stored under the key. A null
    // result stays null.
    return std::static_pointer_cast<KVDAutoScrollController>(scrollView.associatedObject(kAutoScrollKey));
}

void kvdas_prepareAutoScrollForDraggingView(platform::ScrollView& scrollView, const std::shared_ptr<platform::View>& draggingView)
{
    // Someone may still hold the old controller, whose timer would go on moving the same scroll
    // view.
    if (auto old = kvdas_controller(scrollView))
        old->endAutoScroll();
    auto self = std::static_pointer_cast<platform::ScrollView>(scrollView.shared_from_this());
    // The new controller starts with both axes and the default speed limit, so a caller's own
    // settings have to be made again after each prepare.
    auto controller = KVDAutoScrollController::instanceWithScrollView(self, draggingView);
    controller->prepareAutoScrollForDraggingView(draggingView);
    scrollView.setAssociatedObject(kAutoScrollKey, controller);
}

void kvdas_autoScrollIfNeededWhileDo(platform::ScrollView& scrollView, KVDAutoScrollController::DidScroll block)
{
    if (auto controller = kvdas_controller(scrollView))
        controller->autoScrollIfNeededWhileDo(std::move(block));
}

void kvdas_endAutoScroll(platform::ScrollView& scrollView)
{
    if (auto controller = kvdas_controller(scrollView))
        controller->endAutoScroll();
}

bool kvdas_isAutoScrolling(const platform::ScrollView& scrollView)
{
    auto controller = kvdas_controller(scrollView);
    return controller && controller->isAutoScrolling();
}

unsigned kvdas_scrollAxis(const platform::ScrollView& scrollView)
{
    auto controller = kvdas_controller(scrollView);
    return controller ? controller->scrollAxis() : 0;
}

void setKvdas_scrollAxis(platform::ScrollView& scrollView, unsigned axis)
{
    if (auto controller = kvdas_controller(scrollView))
        controller->setScrollAxis(axis);
}

platform::Point kvdas_speadLimit(const platform::ScrollView& scrollView)
{
    auto controller = kvdas_controller(scrollView);
    return controller ? controller->speedLimit() : platform::Point {};
}

void setKvdas_speadLimit(platform::ScrollView& scrollView, platform::Point limit)
{
    if (auto controller = kvdas_controller(scrollView))
        controller->setSpeedLimit(limit);
}
