/*
 * Scrolls by moving the origin of its own bounds, so the content offset and the bounds origin are
 * one value. Drags, zooms and calls from outside all end in setContentOffset, which tells the
 * delegate and the observer when the value changes. The offset is set to its final value at once,
 * and a block given to UIAnimation only reports the end. Two generation counters, one for settling
 * and one for zooming, let newer activity silence an end report that is still pending.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/UIAnimation.h"

#include <cmath>
#include <cstdio>

namespace platform {

ScrollView::ScrollView(Rect frame)
    : View(frame)
{
    setClipsToBounds(true);
}

ScrollView::~ScrollView() = default;

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer()
{
    if (!pan_) {
        // The view owns the recogniser and the recogniser owns this block, so a strong reference
        // would keep both alive for good.
        std::weak_ptr<Responder> weak = weak_from_this();
        pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
                self->handlePan(static_cast<PanGestureRecognizer&>(g));
        });
        pan_->setEnabled(scrollEnabled_);
        if (!weak_from_this().expired())
            addGestureRecognizer(pan_);
    }
    return pan_;
}

void ScrollView::didMoveToSuperview()
{
    // The recognisers need the view to be shared; install them on first move.
    if (!pan_)
        panGestureRecognizer();
    // Zoom limits set before the view was shared could not create the pinch recogniser, so that is
    // made up for here.
    updatePinch();
}

void ScrollView::setScrollEnabled(bool on)
{
    // Kept as well as passed on, because the recogniser may not exist yet and reads this value
    // when it is made.
    scrollEnabled_ = on;
    if (pan_)
        pan_->setEnabled(on);
}

void ScrollView::setContentSize(Size size)
{
    // Text views set their size as they lay out: only a change asks for
    // another pass.
    if (size == contentSize_)
        return;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets insets)
{
    contentInset_ = insets;
    setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const
{
    // A top inset of 64 lets the content rest at y = -64, leaving that much room above it.
    return { -contentInset_.left, -contentInset_.top };
}

Point ScrollView::maximumContentOffset() const
{
    Point lo = minimumContentOffset();
    Rect b = bounds();
    // Content 1000 high with a bottom inset of 20 in a view 480 high can scroll to 540. Content
    // that fits gives the minimum itself, so the upper limit is never below the lower one and
    // clamp() stays valid.
    return { std::max(lo.x, contentSize_.width + contentInset_.right - b.width()),
        std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height()) };
}

Point ScrollView::clamp(Point p) const
{
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return { std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y) };
}

// The offset is not held to the limits here, because a bouncing drag has to go past them; callers
// that want it in range clamp it first.
void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    Rect b = bounds();
    // Setting the same offset sends no scroll report, though an animated call still reports its
    // end.
    if (!(b.origin == offset)) {
        b.origin = offset;
        setBounds(b);
        didScroll();
    }
    if (animated) {
        std::weak_ptr<Responder> weak = weak_from_this();
        UIAnimation::run(kDecelerationDuration, [weak] {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self)
                return;
            if (auto d = self->scrollDelegate_.lock())
                d->scrollViewDidEndScrollingAnimation(*self);
        });
    }
}

void ScrollView::didScroll()
{
    // A delegate or observer may let go of the view, so this holds it until both have run.
    auto keep = shared_from_this();
    if (auto d = scrollDelegate_.lock())
        d->scrollViewDidScroll(*this);
    if (offsetObserver_) {
        // Runs from a copy, so the observer can replace or clear itself during the call.
        auto observer = offsetObserver_;
        observer();
    }
}

void ScrollView::scrollRectToVisible(Rect r, bool animated)
{
    Rect b = bounds();
    Point o = b.origin;
    // The far edge is handled before the near one, so a rectangle larger than the view shows its
    // start. With 0 to 100 visible, one from 50 to 250 first gives 150 and then 50.
    if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
    if (r.y() < o.y) o.y = r.y();
    if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
    if (r.x() < o.x) o.x = r.x();
    setContentOffset(clamp(o), animated);
}

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    auto keep = shared_from_this();
    // Two fingers that zoom also move the content; the drag waits.
    if (zooming_ && (pan.state() == GestureState::Began || pan.state() == GestureState::Changed))
        return;
    auto d = scrollDelegate_.lock();
    Rect b = bounds();
    // An axis moves only if the content with its insets is larger than the view, or if it is set
    // to bounce regardless.
    bool canX = contentSize_.width + contentInset_.left + contentInset_.right > b.width() || alwaysBounceHorizontal_;
    bool canY = contentSize_.height + contentInset_.top + contentInset_.bottom > b.height() || alwaysBounceVertical_;
    switch (pan.state()) {
    case GestureState::Began:
        // A finger that lands while the content is settling makes the pending deceleration report
        // out of date.
        ++settleGeneration_;
        decelerating_ = false;
        dragging_ = true;
        dragStart_ = contentOffset();
        if (d) d->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case GestureState::Changed: {
        Point t = pan.translationInView(this);
        // Works from the offset at the start and the whole translation, so the halving past the
        // ends does not add up from event to event. Dragged 60 beyond an edge at 0, the content
        // sits at -30.
        Point want { canX ? dragStart_.x - t.x : dragStart_.x, canY ? dragStart_.y - t.y : dragStart_.y };
        Point lim = clamp(want);
        if (bounces_) {
            // Past the ends the content follows the finger at half speed.
            want.x = lim.x + (want.x - lim.x) / 2;
            want.y = lim.y + (want.y - lim.y) / 2;
        } else {
            want = lim;
        }
        setContentOffset(want);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        dragging_ = false;
        Point v = pan.velocityInView(this);
        Point o = contentOffset();
        Point target = o;
        if (paging_ && b.width() > 0 && b.height() > 0) {
            // Looks a tenth of a second ahead and takes the nearest page. At x = 500 with a
            // velocity of -300 and pages 320 wide, 530 / 320 rounds to 2, so the target is 640.
            double px = std::round((o.x - v.x * 0.1) / b.width()) * b.width();
            double py = std::round((o.y - v.y * 0.1) / b.height()) * b.height();
            // One page at most per drag.
            px = std::clamp(px, dragStart_.x - b.width(), dragStart_.x + b.width());
            py = std::clamp(py, dragStart_.y - b.height(), dragStart_.y + b.height());
            target = { canX ? px : o.x, canY ? py : o.y };
        } else {
            // Carries on for 0.35 seconds' worth of the velocity: at -1000 the content goes 350
            // further.
            target = { canX ? o.x - v.x * 0.35 : o.x, canY ? o.y - v.y * 0.35 : o.y };
        }
        // Kept for the second clamp below. If content pulled to -80 is let go at rest, the first
        // target is 0; if the delegate then adds a top inset of 60, clamping -80 again gives -60,
        // which clamping 0 would not.
        const Point unclamped = target;
        target = clamp(target);
        const Point offered = target;
        if (d) d->scrollViewWillEndDragging(*this, v, target);
        // Also true when the content only has to return from beyond an edge. If it is at its
        // target already, no deceleration is reported.
        bool decelerate = !(target == o);
        if (d) d->scrollViewDidEndDragging(*this, decelerate);
        if (!decelerate)
            break;
        // The delegate may have changed the insets (pull to refresh): a rest
        // against the old edge moves to the new one.
        if (!paging_)
            target = clamp(target == offered ? unclamped : target);
        // Set before the offset changes, so the scroll report already finds the view decelerating.
        decelerating_ = true;
        if (d) d->scrollViewWillBeginDecelerating(*this);
        setContentOffset(target);
        std::uint64_t gen = ++settleGeneration_;
        std::weak_ptr<Responder> weak = weak_from_this();
        UIAnimation::run(kDecelerationDuration, [weak, gen] {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self || self->settleGeneration_ != gen)
                return;
            self->decelerating_ = false;
            if (auto d = self->scrollDelegate_.lock())
                d->scrollViewDidEndDecelerating(*self);
        });
        break;
    }
    default:
        break;
    }
}

void ScrollView::describe(std::string& line) const
{
    View::describe(line);
    line += " content=(" + std::to_string(long(contentSize_.width)) + " " + std::to_string(long(contentSize_.height)) + ")";
    if (zoomScale_ != 1) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " zoom=%.2f", zoomScale_);
        line += buf;
    }
}

// --- Zooming ---

// Lets the pinch start only where there is a view to zoom, so that it does
// not take two fingers from other recognisers for nothing.
struct ScrollView::PinchGate : GestureRecognizerDelegate {
    explicit PinchGate(std::weak_ptr<Responder> scrollView)
        : scrollView(std::move(scrollView))
    {
    }
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override
    {
        auto self = std::static_pointer_cast<ScrollView>(scrollView.lock());
        // Asked at each start, because the delegate may name another view, or none, from one pinch
        // to the next.
        return self && self->maximumZoomScale_ > self->minimumZoomScale_ && self->zoomingView();
    }
    std::weak_ptr<Responder> scrollView;
};

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer()
{
    updatePinch();
    return maximumZoomScale_ > minimumZoomScale_ ? pinch_ : nullptr;
}

// Creates the recogniser once, when the limits first leave a range to zoom in and the view is
// shared. From then on a change of limits only switches it on or off.
void ScrollView::updatePinch()
{
    bool wanted = maximumZoomScale_ > minimumZoomScale_;
    if (!pinch_ && wanted && !weak_from_this().expired()) {
        std::weak_ptr<Responder> weak = weak_from_this();
        pinch_ = std::make_shared<PinchGestureRecognizer>([weak](GestureRecognizer& g) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
                self->handlePinch(static_cast<PinchGestureRecognizer&>(g));
        });
        pinchGate_ = std::make_shared<PinchGate>(weak);
        pinch_->setDelegate(pinchGate_);
        addGestureRecognizer(pinch_);
    }
    if (pinch_ && pinch_->isEnabled() != wanted)
        pinch_->setEnabled(wanted);
}

void ScrollView::setMinimumZoomScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    minimumZoomScale_ = scale;
    updatePinch();
}

void ScrollView::setMaximumZoomScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    maximumZoomScale_ = scale;
    updatePinch();
}

std::shared_ptr<View> ScrollView::zoomingView() const
{
    auto d = scrollDelegate_.lock();
    auto v = d ? d->viewForZoomingInScrollView(const_cast<ScrollView&>(*this)) : nullptr;
    // Only a view inside this one can zoom here.
    return v && v.get() != this && v->isDescendantOf(this) ? v : nullptr;
}

// Scales the view and scrolls so that the anchor, a point in the zoomed view's own coordinates,
// appears at shownAt, measured from the scroll view's visible corner. The final clamp wins over
// the anchor near the edges of the content.
void ScrollView::applyZoom(const std::shared_ptr<View>& v, double scale, Point anchor, Point shownAt)
{
    auto keep = shared_from_this();
    v->setTransform(AffineTransform::makeScale(scale, scale));
    Rect b = v->bounds();
    // The transform leaves the bounds unscaled, so the scaled size is worked out here. Half of it
    // as the centre puts the view's top left corner at the content's origin.
    Size size { b.width() * scale, b.height() * scale };
    v->setCenter({ size.width / 2, size.height / 2 });
    zoomScale_ = scale;
    setContentSize(size);
    // Must come after the new transform and centre, which the conversion depends on. An anchor now
    // at x = 300 that should appear at 100 needs an offset of 200.
    Point shown = v->convertPoint(anchor, this);
    setContentOffset(clamp({ shown.x - shownAt.x, shown.y - shownAt.y }));
    if (auto d = scrollDelegate_.lock())
        d->scrollViewDidZoom(*this);
}

void ScrollView::endZoomAfter(double seconds)
{
    // Each call takes a new number, and the block reports only if that number is still current.
    // With no time to wait the report is made before this function returns.
    std::uint64_t gen = ++zoomGeneration_;
    std::weak_ptr<Responder> weak = weak_from_this();
    auto finish = [weak, gen] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self || self->zoomGeneration_ != gen)
            return;
        self->zoomBouncing_ = false;
        auto d = self->scrollDelegate_.lock();
        auto v = self->zoomingView();
        if (d)
            d->scrollViewDidEndZooming(*self, v.get(), self->zoomScale_);
    };
    if (seconds > 0)
        UIAnimation::run(seconds, finish);
    else
        finish();
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    auto v = zoomingView();
    if (!v || !std::isfinite(scale))
        return;
    ++zoomGeneration_;
    // The inner max keeps the range valid when the maximum is set below the minimum; the minimum
    // then wins.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    Rect b = bounds();
    // The point in the middle of the visible area stays in the middle.
    applyZoom(v, scale, v->convertPointFrom(b.center(), this), { b.width() / 2, b.height() / 2 });
    if (animated)
        endZoomAfter(kZoomAnimationDuration);
}

void ScrollView::zoomToRect(Rect rect, bool animated)
{
    auto v = zoomingView();
    if (!v || !std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return;
    ++zoomGeneration_;
    Rect b = bounds();
    // Used for a rectangle without an area, which has no scale of its own. Otherwise the smaller
    // ratio is taken so the whole rectangle fits: 100 by 100 in a view of 320 by 480 gives 3.2,
    // not 4.8.
    double scale = maximumZoomScale_;
    if (rect.width() > 0 && rect.height() > 0)
        scale = std::min(b.width() / rect.width(), b.height() / rect.height());
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    applyZoom(v, scale, rect.center(), { b.width() / 2, b.height() / 2 });
    if (animated)
        endZoomAfter(kZoomAnimationDuration);
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch)
{
    auto keep = shared_from_this();
    auto v = zoomingView();
    double lo = minimumZoomScale_, hi = std::max(minimumZoomScale_, maximumZoomScale_);
    auto shownAt = [&] {
        // Locations in this view include the scroll offset, so it is taken off to get the place on
        // screen.
        Point c = pinch.locationInView(this), o = contentOffset();
        return Point { c.x - o.x, c.y - o.y };
    };
    switch (pinch.state()) {
    case GestureState::Began:
        if (!v)
            return;
        ++zoomGeneration_;
        zooming_ = true;
        zoomBouncing_ = false;
        pinchStartScale_ = zoomScale_;
        // Taken once, so the content point first under the fingers stays with them through the
        // whole pinch.
        pinchAnchor_ = pinch.locationInView(v.get());
        if (auto d = scrollDelegate_.lock())
            d->scrollViewWillBeginZooming(*this, v.get());
        [[fallthrough]];
    case GestureState::Changed: {
        if (!v || !zooming_)
            return;
        // Measured from the scale at the start, not from the last event, so the slowing past a
        // limit is not applied twice.
        double raw = pinchStartScale_ * pinch.scale();
        // With a maximum of 4, a raw scale of 9 is held to 4 and then multiplied by sqrt(9 / 4),
        // which shows 6.
        double scale = std::clamp(raw, lo, hi);
        // Past a limit the content follows the fingers ever more slowly.
        if (bouncesZoom_ && raw != scale)
            scale *= std::sqrt(raw / scale);
        pinchShownAt_ = shownAt();
        applyZoom(v, scale, pinchAnchor_, pinchShownAt_);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        if (!zooming_)
            return;
        zooming_ = false;
        if (pan_ && pan_->isRecognizing()) {
            // A finger left on the glass drags on from here.
            pan_->setTranslation({}, this);
            // The translation starts again from zero, so the start has to move with it, or the
            // content would jump back to where the drag began.
            dragStart_ = contentOffset();
        }
        // The delegate may have stopped offering a view during the pinch. The end is still
        // reported, to match the start.
        if (!v) {
            endZoomAfter(0);
            return;
        }
        // A scale already within the limits ends at once; only one beyond them is set back and
        // reported after the animation time.
        double limit = std::clamp(zoomScale_, lo, hi);
        if (limit == zoomScale_) {
            endZoomAfter(0);
            return;
        }
        zoomBouncing_ = true;
        // Springs back about where the fingers last zoomed.
        applyZoom(v, limit, pinchAnchor_, pinchShownAt_);
        endZoomAfter(kZoomAnimationDuration);
        break;
    }
    default:
        break;
    }
}

} // namespace platform
