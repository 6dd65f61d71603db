#include "platform/ui/ScrollView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/UIAnimation.h"

#include <cmath>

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
    // The recogniser needs the view to be shared; install it on first move.
    if (!pan_)
        panGestureRecognizer();
}

void ScrollView::setScrollEnabled(bool on)
{
    scrollEnabled_ = on;
    if (pan_)
        pan_->setEnabled(on);
}

void ScrollView::setContentSize(Size size)
{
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
    return { -contentInset_.left, -contentInset_.top };
}

Point ScrollView::maximumContentOffset() const
{
    Point lo = minimumContentOffset();
    Rect b = bounds();
    return { std::max(lo.x, contentSize_.width + contentInset_.right - b.width()),
        std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height()) };
}

Point ScrollView::clamp(Point p) const
{
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return { std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y) };
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    Rect b = bounds();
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
    auto keep = shared_from_this();
    if (auto d = scrollDelegate_.lock())
        d->scrollViewDidScroll(*this);
}

void ScrollView::scrollRectToVisible(Rect r, bool animated)
{
    Rect b = bounds();
    Point o = b.origin;
    if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
    if (r.y() < o.y) o.y = r.y();
    if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
    if (r.x() < o.x) o.x = r.x();
    setContentOffset(clamp(o), animated);
}

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    auto keep = shared_from_this();
    auto d = scrollDelegate_.lock();
    Rect b = bounds();
    bool canX = contentSize_.width + contentInset_.left + contentInset_.right > b.width() || alwaysBounceHorizontal_;
    bool canY = contentSize_.height + contentInset_.top + contentInset_.bottom > b.height() || alwaysBounceVertical_;
    switch (pan.state()) {
    case GestureState::Began:
        ++settleGeneration_;
        decelerating_ = false;
        dragging_ = true;
        dragStart_ = contentOffset();
        if (d) d->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case GestureState::Changed: {
        Point t = pan.translationInView(this);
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
            double px = std::round((o.x - v.x * 0.1) / b.width()) * b.width();
            double py = std::round((o.y - v.y * 0.1) / b.height()) * b.height();
            // One page at most per drag.
            px = std::clamp(px, dragStart_.x - b.width(), dragStart_.x + b.width());
            py = std::clamp(py, dragStart_.y - b.height(), dragStart_.y + b.height());
            target = { canX ? px : o.x, canY ? py : o.y };
        } else {
            target = { canX ? o.x - v.x * 0.35 : o.x, canY ? o.y - v.y * 0.35 : o.y };
        }
        target = clamp(target);
        if (d) d->scrollViewWillEndDragging(*this, v, target);
        bool decelerate = !(target == o);
        if (d) d->scrollViewDidEndDragging(*this, decelerate);
        if (!decelerate)
            break;
        // The delegate may have changed the insets (pull to refresh).
        if (!paging_)
            target = clamp(target);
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
}

} // namespace platform
