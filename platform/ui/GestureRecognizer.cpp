/*
 * Runs touches through small state machines that decide whether they make a tap, long press, pan,
 * swipe or pinch. The base class keeps the fingers that are down and their centre; the subclasses
 * judge each touch and report through setState(). That method asks the delegate, checks the
 * recognisers that must fail first, and runs the actions. A start counts only from Possible, so a
 * finished recogniser needs reset() before its next gesture. Timers run on the main loop and hold
 * the recogniser weakly.
 */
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
    // Cancelling runs the actions a last time. A recogniser still in Possible keeps its state
    // here, and shouldBegin() refuses it if it tries to start.
    if (!enabled && isRecognizing() && state_ != GestureState::Ended)
        setState(GestureState::Cancelled);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    if (!other || other.get() == this)
        return;
    // The link is kept on both sides: this one looks at requiredToFail_ when it starts, and the
    // other tells its waiting_ list when it decides. Both are weak, so neither owns the other.
    requiredToFail_.push_back(other);
    other->waiting_.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* view) const
{
    Point c = centroid();
    return view ? view->convertPointFromWindow(c) : c;
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const
{
    return index < touches_.size() ? touches_[index].locationIn(view) : Point {};
}

const Touch* GestureRecognizer::touchWithIdentifier(int identifier) const
{
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](auto& t) { return t.identifier == identifier; });
    return it == touches_.end() ? nullptr : &*it;
}

// The mean window position of the fingers down: (0, 0) and (10, 20) give (5, 10). With none down
// it is the last centre known, so an action run at the end still gets a place.
Point GestureRecognizer::centroid() const
{
    if (lifting_)
        return *lifting_;
    if (touches_.empty())
        return lastCentroid_;
    Point c;
    for (auto& t : touches_) {
        c.x += t.windowLocation.x;
        c.y += t.windowLocation.y;
    }
    double n = double(touches_.size());
    return { c.x / n, c.y / n };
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
    // Straight-line distance from where the most recently handled touch began, not the length of
    // its path.
    return std::hypot(last_.windowLocation.x - last_.startWindowLocation.x,
        last_.windowLocation.y - last_.startWindowLocation.y);
}

void GestureRecognizer::touchesBegan(const std::vector<Touch>& ts)
{
    // An action run by one of these touches may release the recogniser; this holds it until the
    // loop is done.
    auto keep = shared_from_this();
    for (auto& t : ts)
        touchBegan(t);
}

void GestureRecognizer::touchesMoved(const std::vector<Touch>& ts)
{
    auto keep = shared_from_this();
    for (auto& t : ts)
        touchMoved(t);
}

// Prepares for fingers that lift in one batch but are removed one by one. With fingers at x 0 and
// 100 the centre is 50, and it would jump to 100 once the first was gone. So when all of two or
// more fingers lift together, the centre is pinned until the batch is done.
void GestureRecognizer::beginLift(const std::vector<Touch>& ts)
{
    // Final positions go in first, so that the pinned centre is where the fingers really lifted.
    for (auto& t : ts) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](auto& x) { return x.identifier == t.identifier; });
        if (it != touches_.end())
            it->windowLocation = t.windowLocation;
    }
    // Must come before centroid() below, which would return an earlier pinned value.
    lifting_.reset();
    bool all = std::all_of(touches_.begin(), touches_.end(), [&](auto& x) {
        return std::any_of(ts.begin(), ts.end(), [&](auto& t) { return t.identifier == x.identifier; });
    });
    if (touches_.size() > 1 && all)
        lifting_ = centroid();
}

void GestureRecognizer::touchesEnded(const std::vector<Touch>& ts)
{
    auto keep = shared_from_this();
    beginLift(ts);
    for (auto& t : ts)
        touchEnded(t);
    lifting_.reset();
}

void GestureRecognizer::touchesCancelled(const std::vector<Touch>& ts)
{
    auto keep = shared_from_this();
    beginLift(ts);
    for (auto& t : ts)
        touchCancelled(t);
    lifting_.reset();
}

// Forgets the touches without going through setState(), so no action runs and the state stays.
void GestureRecognizer::dropTouches(const std::vector<Touch>& ts)
{
    beginLift(ts);
    for (auto& t : ts)
        dropTouch(t);
    lifting_.reset();
}

void GestureRecognizer::touchBegan(const Touch& t)
{
    last_ = t;
    // A touch with an identifier already listed replaces the old entry; a duplicate would skew the
    // finger count and the centre.
    dropTouch(t);
    touches_.push_back(t);
}

void GestureRecognizer::touchMoved(const Touch& t)
{
    last_ = t;
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](auto& x) { return x.identifier == t.identifier; });
    if (it != touches_.end())
        *it = t;
}

void GestureRecognizer::dropTouch(const Touch& t)
{
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](auto& x) { return x.identifier == t.identifier; });
    if (it == touches_.end())
        return;
    *it = t;
    // Taken while the finger is still listed, because centroid() falls back on it when the list is
    // empty.
    lastCentroid_ = centroid();
    touches_.erase(it);
}

void GestureRecognizer::touchEnded(const Touch& t)
{
    last_ = t;
    dropTouch(t);
}

void GestureRecognizer::touchCancelled(const Touch& t)
{
    last_ = t;
    dropTouch(t);
    // A gesture under way is cancelled and an undecided one fails; one that has finished keeps its
    // state.
    if (isRecognizing() && state_ != GestureState::Ended)
        setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset()
{
    state_ = GestureState::Possible;
    deferred_.reset();
    touches_.clear();
}

// Moves to the given state, or to Failed if a start is refused, then runs the actions and tells
// the recognisers that wait for this one. The call may also leave the state as it is, when a start
// has to wait.
void GestureRecognizer::setState(GestureState s)
{
    auto keep = shared_from_this();
    // Continuous gestures start with Began, and discrete ones such as a tap go straight to Ended.
    // Only a start is checked; Changed, or an Ended after Began, passes unchecked.
    bool starting = (s == GestureState::Began || s == GestureState::Ended) && state_ == GestureState::Possible;
    if (starting) {
        if (!shouldBegin()) {
            s = GestureState::Failed;
        } else {
            for (auto& w : requiredToFail_) {
                auto other = w.lock();
                // The other one is undecided, so the wanted state is put aside and this one stays
                // in Possible. A single tap that requires a double tap to fail waits here until
                // the double tap's timer fails it, then fires, unless reset() clears it first.
                if (other && !other->isFinished() && other->state_ == GestureState::Possible) {
                    deferred_ = s;
                    return;  // waits for the other one to fail
                }
                // The other gesture has already been recognised, so this one loses.
                if (other && other->isRecognizing()) {
                    s = GestureState::Failed;
                    break;
                }
            }
        }
    }
    // Set before any callback, so that actions reading state() see the new value.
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
    // Changed and Cancelled tell nobody, since the waiting ones already heard at Began. The list
    // is copied because the calls can run actions that add to it.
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
    // Cleared first, because setState() below may put the state aside again.
    deferred_.reset();
    if (!failed) {
        state_ = GestureState::Failed;
        return;
    }
    // Goes through the whole start again: shouldBegin() is asked once more, and another undecided
    // requirement can hold it back.
    setState(s);
}

void GestureRecognizer::fire()
{
    // Works on a copy, so an action can change the list while it runs.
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
    // The first finger of a tap restarts the count. mostTouches_ then holds the largest number
    // down at once, which is still known after the fingers have lifted.
    if (numberOfTouches() == 0)
        mostTouches_ = 0;
    GestureRecognizer::touchBegan(t);
    mostTouches_ = std::max(mostTouches_, numberOfTouches());
    // The next tap of a series came in time, so the pending failure is called off.
    if (failTimer_) {
        RunLoop::main().cancel(failTimer_);
        failTimer_ = 0;
    }
    if (state() == GestureState::Possible && mostTouches_ > std::size_t(touchesRequired_))
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchMoved(const Touch& t)
{
    GestureRecognizer::touchMoved(t);
    // A finger may drift 10 points: 6 across and 8 down is exactly 10 and still a tap.
    if (state() == GestureState::Possible && distanceMoved() > 10)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchEnded(const Touch& t)
{
    GestureRecognizer::touchEnded(t);
    if (state() != GestureState::Possible || numberOfTouches() > 0)
        return;  // a tap of several fingers ends with the last one
    if (mostTouches_ < std::size_t(touchesRequired_)) {
        setState(GestureState::Failed);
        return;
    }
    // More taps than asked for also match, so a touch with tapCount 3 satisfies a double tap.
    if (t.tapCount >= taps_) {
        setState(GestureState::Ended);
        return;
    }
    // Too few taps so far. The state stays Possible, and the timer fails it if no further touch
    // begins within the interval.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    failTimer_ = RunLoop::main().schedule(kMultiTapInterval, [weak] {
        auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
        if (!self)
            return;
        // The timer has fired, so its id is dropped and nothing tries to cancel it later.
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
    if (numberOfTouches() > 1) {
        // A press is one finger; a second one while waiting calls it off.
        if (state() == GestureState::Possible) {
            if (timer_) {
                RunLoop::main().cancel(timer_);
                timer_ = 0;
            }
            setState(GestureState::Failed);
        }
        // Once the press has begun a further finger changes nothing, and it must not restart the
        // timer.
        return;
    }
    if (timer_)
        RunLoop::main().cancel(timer_);
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().schedule(minimumPressDuration_, [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self)
            return;
        self->timer_ = 0;
        // Moving too far fails the press but leaves the timer running, so the state is checked
        // again here.
        if (self->state() == GestureState::Possible && self->numberOfTouches() > 0)
            self->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchMoved(const Touch& t)
{
    GestureRecognizer::touchMoved(t);
    // The movement limit applies only while waiting. After the press has begun, each move is
    // reported as Changed.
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
    // Lifted before the time was up, so it was no long press.
    if (state() == GestureState::Possible)
        setState(GestureState::Failed);
    else if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
}

void LongPressGestureRecognizer::touchCancelled(const Touch& t)
{
    // Stopped before the base call, which may run actions.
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
    // origin_ is where the pan counts from, and base_ is the part taken off by setTranslation().
    Point c = centroid();
    return { c.x - origin_.x - base_.x, c.y - origin_.y - base_.y };
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view)
{
    // With the origin at x 100 and the centre at 130 the translation is 30. Setting it to 0 makes
    // base_ 30, and a move to 135 then reads 5.
    Point now = translationInView(view);
    base_.x += now.x - translation.x;
    base_.y += now.y - translation.y;
}

Point PanGestureRecognizer::velocityInView(const View*) const { return velocity_; }

void PanGestureRecognizer::touchBegan(const Touch& t)
{
    // Read before the finger is added, to measure how far the centre jumps.
    Point before = centroid();
    bool first = numberOfTouches() == 0;
    GestureRecognizer::touchBegan(t);
    if (first) {
        origin_ = t.startWindowLocation;
    } else {
        // The origin moves by the same jump, so an added finger does not count as movement. A
        // finger at x 100 joined by one at 200 moves the centre to 150, and the origin goes 50
        // along with it.
        Point after = centroid();
        origin_.x += after.x - before.x;
        origin_.y += after.y - before.y;
    }
    if (state() == GestureState::Possible && numberOfTouches() > std::size_t(maximumTouches_))
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchMoved(const Touch& t)
{
    // Copied before the base call overwrites the entry with the new position.
    const Touch* known = touchWithIdentifier(t.identifier);
    Touch before = known ? *known : lastTouch();
    double n = double(std::max<std::size_t>(1, numberOfTouches()));
    GestureRecognizer::touchMoved(t);
    // At least one frame, so equal timestamps cannot divide by zero. One of two fingers moving 12
    // points in 1/60 s shifts the centre by 6, which gives 360 points per second.
    double dt = std::max(t.timestamp - before.timestamp, 1.0 / 60);
    velocity_ = { (t.windowLocation.x - before.windowLocation.x) / n / dt, (t.windowLocation.y - before.windowLocation.y) / n / dt };
    if (state() == GestureState::Possible) {
        Point c = centroid();
        // With the wrong number of fingers the pan stays undecided, and it can still begin once
        // the count fits.
        bool countFits = numberOfTouches() >= std::size_t(minimumTouches_) && numberOfTouches() <= std::size_t(maximumTouches_);
        if (countFits && std::hypot(c.x - origin_.x, c.y - origin_.y) >= 10) {
            // A refusal here is final for this gesture, as nothing but reset() leads back to
            // Possible.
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
    // Takes in the lift position, so the final translation includes the last bit of movement.
    // Calling the base version leaves velocity_ as the last real move set it.
    GestureRecognizer::touchMoved(t);
    Point before = centroid();
    GestureRecognizer::touchEnded(t);
    if (numberOfTouches() > 0) {
        // The fingers left behind carry on from where the centre was.
        Point after = centroid();
        // When all fingers lift in one batch the centre is pinned, so this shift is zero.
        origin_.x += after.x - before.x;
        origin_.y += after.y - before.y;
        if (isRecognizing() && state() != GestureState::Ended && numberOfTouches() < std::size_t(minimumTouches_))
            setState(GestureState::Ended);
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchCancelled(const Touch& t) { GestureRecognizer::touchCancelled(t); }

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    origin_ = {};
    base_ = {};
    velocity_ = {};
}

// --- Swipe ---

bool SwipeGestureRecognizer::matches(const Touch& t, double minimum) const
{
    // Measured from the touch's start, with y growing downwards. The asked direction must outweigh
    // the other axis: 60 right and 20 down matches Right, 60 right and 70 down does not.
    // direction_ is a mask, so several directions can be accepted.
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
    // A swipe of 50 points fires while the finger is still down. A shorter one of 30 or more
    // counts only at the lift, so 40 points waits for touchEnded.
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

// --- Pinch ---

namespace platform {

// Uses the first two fingers in the list; a third has no effect. Zero means there is no pair.
double PinchGestureRecognizer::fingerDistance() const
{
    auto& ts = touches();
    if (ts.size() < 2)
        return 0;
    return std::hypot(ts[1].windowLocation.x - ts[0].windowLocation.x, ts[1].windowLocation.y - ts[0].windowLocation.y);
}

void PinchGestureRecognizer::setScale(double scale)
{
    double d = fingerDistance();
    // A zero, negative or non-finite scale is ignored, as the division below could not use it.
    if (!std::isfinite(scale) || scale <= 0)
        return;
    scale_ = scale;
    // Moves the reference so later moves go on from the new scale: at distance 200, a scale of 2
    // sets the reference to 100, and spreading to 300 reads 3.
    if (d > 0)
        initialDistance_ = d / scale;
}

void PinchGestureRecognizer::touchBegan(const Touch& t)
{
    GestureRecognizer::touchBegan(t);
    // The second finger fixes the distance that counts as scale 1.
    if (numberOfTouches() == 2 && state() == GestureState::Possible) {
        initialDistance_ = fingerDistance();
        scale_ = 1;
        velocity_ = 0;
        changedAt_ = t.timestamp;
    }
}

// Overrides the batch call, not the per-touch one, so both fingers are up to date before the
// distance is measured. One at a time would give a false distance between an old and a new
// position.
void PinchGestureRecognizer::touchesMoved(const std::vector<Touch>& ts)
{
    auto keep = shared_from_this();
    for (auto& t : ts)
        GestureRecognizer::touchMoved(t);
    if (ts.empty() || numberOfTouches() < 2 || initialDistance_ <= 0 || isFinished())
        return;
    double d = fingerDistance();
    // Small changes leave the pinch undecided. The reference is kept, so the first scale reported
    // already includes the distance moved until then.
    if (state() == GestureState::Possible && std::fabs(d - initialDistance_) < kBeginDistance)
        return;
    double now = ts.back().timestamp;
    double before = scale_;
    scale_ = d / initialDistance_;
    // The change of scale per second, with the time taken as one frame at least.
    velocity_ = (scale_ - before) / std::max(now - changedAt_, 1.0 / 60);
    changedAt_ = now;
    setState(state() == GestureState::Possible ? GestureState::Began : GestureState::Changed);
}

void PinchGestureRecognizer::touchEnded(const Touch& t)
{
    GestureRecognizer::touchEnded(t);
    if (numberOfTouches() >= 2)
        return;
    // One finger cannot pinch, so a running pinch ends when fewer than two are left. An undecided
    // one fails if a pair had been measured or no finger remains; otherwise it waits for a second
    // finger.
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible && (numberOfTouches() == 0 || initialDistance_ > 0))
        setState(GestureState::Failed);
}

void PinchGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    // Zero marks that no pair has been measured, and touchesMoved() does nothing until one is.
    initialDistance_ = 0;
    scale_ = 1;
    velocity_ = 0;
    changedAt_ = 0;
}

} // namespace platform
