#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class GestureRecognizer;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) { return false; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
};

// Turns the touches on a view (and its subviews) into one gesture. The window
// feeds every recogniser on the touched view's chain with every finger that
// lands there; the first one to recognise cancels those touches in the views
// and makes the others fail, unless the delegate lets them run together.
// Timers (long press, waiting for a second tap) use the main loop's clock.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    void removeAllTargets() { actions_.clear(); }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<View>& view) { view_ = view; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    // This recogniser recognises only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // The centre of the fingers down (of the last ones, once they lifted).
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    // Fingers in the order they landed; a point at the origin past the end.
    Point locationOfTouch(std::size_t index, const View* view) const;

    // --- Fed by the window ---
    // The window hands over the fingers that changed together; by default
    // each goes to the one-touch handler below in turn.
    virtual void touchesBegan(const std::vector<Touch>& touches);
    virtual void touchesMoved(const std::vector<Touch>& touches);
    virtual void touchesEnded(const std::vector<Touch>& touches);
    virtual void touchesCancelled(const std::vector<Touch>& touches);
    virtual void touchBegan(const Touch& touch);
    virtual void touchMoved(const Touch& touch);
    virtual void touchEnded(const Touch& touch);
    virtual void touchCancelled(const Touch& touch);
    // Forgets fingers without judging them (the gesture is already over).
    void dropTouches(const std::vector<Touch>& touches);
    virtual void reset();
    bool isFinished() const;
    bool isRecognizing() const { return state_ == GestureState::Began || state_ == GestureState::Changed || state_ == GestureState::Ended; }
    // Whether this one may start: enabled, the delegate agrees.
    bool shouldBegin();

    // The window makes the others fail when one recognises.
    void fail() { if (state_ == GestureState::Possible) setState(GestureState::Failed); }

protected:
    void setState(GestureState state);
    const Touch& lastTouch() const { return last_; }
    const std::vector<Touch>& touches() const { return touches_; }
    // The finger's state before this change, when it is down.
    const Touch* touchWithIdentifier(int identifier) const;
    // Window coordinates: the centre of the fingers down, of those lifting
    // together while they lift, else where the last ones lifted.
    Point centroid() const;
    double distanceMoved() const;

private:
    void dropTouch(const Touch& touch);
    // Takes the new places of fingers that lift together, so that they are
    // judged by the centre they left from.
    void beginLift(const std::vector<Touch>& touches);
    void fire();
    void dependencyFinished(bool failed);

    std::vector<Action> actions_;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<std::weak_ptr<GestureRecognizer>> waiting_;  // those that wait for our failure
    GestureState state_ = GestureState::Possible;
    std::optional<GestureState> deferred_;
    Touch last_;
    std::vector<Touch> touches_;
    Point lastCentroid_;  // where the fingers were when the last one lifted
    std::optional<Point> lifting_;  // the centre of fingers lifting together
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = std::max(1, taps); }
    // Fingers that go down and up together for each tap (a two-finger tap).
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = std::max(1, touches); }
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;

    // How long a multi-tap waits for the next tap before failing.
    static constexpr double kMultiTapInterval = 0.35;

private:
    int taps_ = 1;
    int touchesRequired_ = 1;
    std::size_t mostTouches_ = 0;  // fingers down at once in this tap
    std::uint64_t failTimer_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void touchCancelled(const Touch& touch) override;
    void reset() override;

private:
    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
    std::uint64_t timer_ = 0;
};

// Follows the centre of the fingers; fingers landing or lifting midway do not
// make the translation jump.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second over the last move.
    Point velocityInView(const View* view) const;
    // How many fingers may pan: fewer wait, more make it fail.
    int minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(int touches) { minimumTouches_ = std::max(1, touches); }
    int maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(int touches) { maximumTouches_ = std::max(1, touches); }
    void touchBegan(const Touch& touch) override;
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;
    void touchCancelled(const Touch& touch) override;
    void reset() override;

protected:
    virtual bool mayBeginAt(const Touch&) const { return true; }

private:
    Point origin_;  // window point the translation counts from
    Point base_;
    Point velocity_;
    int minimumTouches_ = 1;
    int maximumTouches_ = std::numeric_limits<int>::max();
};

// Two fingers moving apart or together. The scale is the fingers' distance
// over their distance when the second one landed; it begins once that
// distance changed by kBeginDistance and ends when a finger lifts.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return scale_; }
    // Makes the present distance read as `scale` (screens reset it to 1 to
    // take the change step by step).
    void setScale(double scale);
    // Scale per second over the last change.
    double velocity() const { return velocity_; }
    void touchBegan(const Touch& touch) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchEnded(const Touch& touch) override;
    void reset() override;

    static constexpr double kBeginDistance = 4;

private:
    double fingerDistance() const;

    double initialDistance_ = 0;
    double scale_ = 1;
    double velocity_ = 0;
    double changedAt_ = 0;
};

// A pan that starts at the left edge of the screen (swipe back).
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;

protected:
    bool mayBeginAt(const Touch& touch) const override { return touch.startWindowLocation.x <= 20; }
};

namespace SwipeDirection {
constexpr unsigned Right = 1, Left = 2, Up = 4, Down = 8;
}

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    void touchMoved(const Touch& touch) override;
    void touchEnded(const Touch& touch) override;

private:
    bool matches(const Touch& touch, double minimum) const;
    unsigned direction_ = SwipeDirection::Right;
};

} // namespace platform
