#include "platform/ui/GestureRecognizer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace platform {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled && isRecognizing() && state_ != GestureState::Ended)
        setState(GestureState::Cancelled);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    if (!other || other.get() == this)
        return;
    requiredToFail_.push_back(other);
    other->waiting_.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* view) const
{
    return last_.locationIn(view);
}

bool GestureRecognizer::isFinished() const
{
    return state_ == GestureState::Ended || state_ == GestureState::Cancelled || state_ == GestureState::Failed;
}

bool GestureRecognizer::shouldBegin()
{
    if (!enabled_)
        return false;
    if (auto d = delegate_.lock())
        return d->gestureRecognizerShouldBegin(*this);
    return true;
}

double GestureRecognizer::distanceMoved() const
{
    return std::hypot(last_.windowLocation.x - last_.startWindowLocation.x,
        last_.windowLocation.y - last_.startWindowLocation.y);
}

void GestureRecognizer::touchBegan(const Touch& t)
{
    last_ = t;
    touching_ = true;
}

void GestureRecognizer::touchMoved(const Touch& t) { last_ = t; }

void GestureRecognizer::touchEnded(const Touch& t)
{
    last_ = t;
    touching_ = false;
}

void GestureRecognizer::touchCancelled(const Touch& t)
{
    last_ = t;
    touching_ = false;
    if (isRecognizing() && state_ != GestureState::Ended)
        setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset()
{
    state_ = GestureState::Possible;
    deferred_.reset();
    touching_ = false;
}

void GestureRecognizer::setState(GestureState s)
{
    auto keep = shared_from_this();
    bool starting = (s == GestureState::Began || s == GestureState::Ended) && state_ == GestureState::Possible;
    if (starting) {
        if (!shouldBegin()) {
            s = GestureState::Failed;
        } else {
            for (auto& w : requiredToFail_) {
                auto other = w.lock();
                if (other && !other->isFinished() && other->state_ == GestureState::Possible) {
                    deferred_ = s;
                    return;  // waits for the other one to fail
                }
                if (other && other->isRecognizing()) {
                    s = GestureState::Failed;
                    break;
                }
            }
        }
    }
    state_ = s;
    if (s == GestureState::Failed || s == GestureState::Cancelled)
        deferred_.reset();
    if (s == GestureState::Began || s == GestureState::Ended) {
        if (starting) {
            if (auto v = view_.lock())
                if (Window* w = v->window())
                    w->gestureDidRecognize(*this);
        }
    }
    if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended
        || (s == GestureState::Cancelled))
        fire();
    if (s == GestureState::Failed || s == GestureState::Began || s == GestureState::Ended) {
        for (auto& w : std::vector<std::weak_ptr<GestureRecognizer>>(waiting_))
            if (auto other = w.lock())
                other->dependencyFinished(s == GestureState::Failed);
    }
}

void GestureRecognizer::dependencyFinished(bool failed)
{
    if (!deferred_)
        return;
    GestureState s = *deferred_;
    deferred_.reset();
    if (!failed) {
        state_ = GestureState::Failed;
        return;
    }
    setState(s);
}

void GestureRecognizer::fire()
{
    for (auto& a : std::vector<Action>(actions_))
        if (a)
            a(*this);
}

// --- Tap ---

TapGestureRecognizer::~TapGestureRecognizer()
{
    if (failTimer_)
        RunLoop::main().cancel(failTimer_);
}

void TapGestureRecognizer::touchBegan(const Touch& t)
{
    GestureRecognizer::touchBegan(t);
    if (failTimer_) {
        RunLoop::main().cancel(failTimer_);
        failTimer_ = 0;
    }
}

void TapGestureRecognizer::touchMoved(const Touch& t)
{
    GestureRecognizer::touchMoved(t);
    if (state() == GestureState::Possible && distanceMoved() > 10)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchEnded(const Touch& t)
{
    GestureRecognizer::touchEnded(t);
    if (state() != GestureState::Possible)
        return;
    if (t.tapCount >= taps_) {
        setState(GestureState::Ended);
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    failTimer_ = RunLoop::main().schedule(kMultiTapInterval, [weak] {
        auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
        if (!self)
            return;
        self->failTimer_ = 0;
        if (self->state() == GestureState::Possible)
            self->setState(GestureState::Failed);
    });
}

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    if (failTimer_) {
        RunLoop::main().cancel(failTimer_);
        failTimer_ = 0;
    }
}

// --- Long press ---

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    if (timer_)
        RunLoop::main().cancel(timer_);
}

void LongPressGestureRecognizer::touchBegan(const Touch& t)
{
    GestureRecognizer::touchBegan(t);
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().schedule(minimumPressDuration_, [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self)
            return;
        self->timer_ = 0;
        if (self->state() == GestureState::Possible && self->numberOfTouches() > 0)
            self->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchMoved(const Touch& t)
{
    GestureRecognizer::touchMoved(t);
    if (state() == GestureState::Possible && distanceMoved() > allowableMovement_)
        setState(GestureState::Failed);
    else if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void LongPressGestureRecognizer::touchEnded(const Touch& t)
{
    GestureRecognizer::touchEnded(t);
    if (timer_) {
        RunLoop::main().cancel(timer_);
        timer_ = 0;
    }
    if (state() == GestureState::Possible)
        setState(GestureState::Failed);
    else if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
}

void LongPressGestureRecognizer::touchCancelled(const Touch& t)
{
    if (timer_) {
        RunLoop::main().cancel(timer_);
        timer_ = 0;
    }
    GestureRecognizer::touchCancelled(t);
}

void LongPressGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    if (timer_) {
        RunLoop::main().cancel(timer_);
        timer_ = 0;
    }
}

// --- Pan ---

Point PanGestureRecognizer::translationInView(const View*) const
{
    const Touch& t = lastTouch();
    return { t.windowLocation.x - t.startWindowLocation.x - base_.x, t.windowLocation.y - t.startWindowLocation.y - base_.y };
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view)
{
    Point now = translationInView(view);
    base_.x += now.x - translation.x;
    base_.y += now.y - translation.y;
}

Point PanGestureRecognizer::velocityInView(const View*) const { return velocity_; }

void PanGestureRecognizer::touchMoved(const Touch& t)
{
    Touch before = lastTouch();
    GestureRecognizer::touchMoved(t);
    double dt = std::max(t.timestamp - before.timestamp, 1.0 / 60);
    velocity_ = { (t.windowLocation.x - before.windowLocation.x) / dt, (t.windowLocation.y - before.windowLocation.y) / dt };
    if (state() == GestureState::Possible) {
        if (distanceMoved() >= 10) {
            if (mayBeginAt(t))
                setState(GestureState::Began);
            else
                setState(GestureState::Failed);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchEnded(const Touch& t)
{
    GestureRecognizer::touchEnded(t);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchCancelled(const Touch& t) { GestureRecognizer::touchCancelled(t); }

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    base_ = {};
    velocity_ = {};
}

// --- Swipe ---

bool SwipeGestureRecognizer::matches(const Touch& t, double minimum) const
{
    double dx = t.windowLocation.x - t.startWindowLocation.x;
    double dy = t.windowLocation.y - t.startWindowLocation.y;
    if ((direction_ & SwipeDirection::Right) && dx >= minimum && std::fabs(dy) < dx) return true;
    if ((direction_ & SwipeDirection::Left) && -dx >= minimum && std::fabs(dy) < -dx) return true;
    if ((direction_ & SwipeDirection::Down) && dy >= minimum && std::fabs(dx) < dy) return true;
    if ((direction_ & SwipeDirection::Up) && -dy >= minimum && std::fabs(dx) < -dy) return true;
    return false;
}

void SwipeGestureRecognizer::touchMoved(const Touch& t)
{
    GestureRecognizer::touchMoved(t);
    if (state() == GestureState::Possible && matches(t, 50))
        setState(GestureState::Ended);
}

void SwipeGestureRecognizer::touchEnded(const Touch& t)
{
    GestureRecognizer::touchEnded(t);
    if (state() == GestureState::Possible)
        setState(matches(t, 30) ? GestureState::Ended : GestureState::Failed);
}

} // namespace platform
