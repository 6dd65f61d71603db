#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Window;

// Turns a desktop's mouse, wheel and keys into what the phone's screen and
// keyboard give its windows: touches go to the topmost window shown under
// the pointer that takes them (else the key window), keys to the key
// window's first responder. The left button is one finger: press, move
// and release are its touch's begin, moves and end, so taps, long presses,
// swipes and drags reach the same recognisers as on the phone; with Ctrl held
// at the press a second finger mirrors the first about the window's centre,
// for pinching. The wheel scrolls the scroll view under the pointer; typed
// text and the editing keys go to the first responder; a click on an item
// of the shown edit menu is that item's; Escape closes a menu popped up over
// the screen, else it is the back gesture. Points are screen points, times the main loop's clock. Main
// thread only.
class InputTranslator {
public:
    enum class Key { Backspace, Return, Escape };

    // Moves reach the fingers at most once a frame, as a phone samples them:
    // a drag's velocity is what it moved in the frame.
    static constexpr double kMoveInterval = 1.0 / 60;
    // A finger held still this long before it lifts ends a drag without a flick.
    static constexpr double kStillBeforeLift = 2.0 / 60;
    // A press this near the last lift, soon enough, is the next tap of a multi-tap.
    static constexpr double kMultiTapDistance = 20;
    // Points the wheel scrolls per notch.
    static constexpr double kWheelStep = 40;

    // The one window to drive; the screen's windows when none is given.
    explicit InputTranslator(std::function<std::shared_ptr<Window>()> window = nullptr);
    ~InputTranslator();
    InputTranslator(const InputTranslator&) = delete;
    InputTranslator& operator=(const InputTranslator&) = delete;

    // --- The pointer ---
    void pointerDown(Point point, bool secondFinger = false);
    void pointerMoved(Point point);
    void pointerUp(Point point);
    // The pointer went elsewhere (the window lost the focus): the fingers
    // down are cancelled.
    void pointerCancelled();
    bool isPressing() const { return pressing_; }

    // Scrolls the innermost scroll view under the point that can move that
    // way, within its content: dy > 0 shows what is further down. False when
    // none moved.
    bool wheel(Point point, double dx, double dy);

    // --- Keys: false when nothing took them ---
    // Committed text (typed or from an input method) for the first responder.
    bool text(std::string_view utf8);
    bool key(Key key);

private:
    std::shared_ptr<Window> keyWindow() const;
    // The window that takes a touch at the screen point.
    std::shared_ptr<Window> windowAt(Point point) const;
    // The item of the shown edit menu at the screen point.
    std::optional<std::string> menuItemAt(Point point) const;
    void send(Touch::Phase phase, Point point);
    void deliverMove();
    bool goBack();

    std::function<std::shared_ptr<Window>()> window_;
    std::weak_ptr<Window> pressed_;  // the window the fingers went down on
    bool pressing_ = false;
    std::optional<std::string> menuPress_;  // the menu item the pointer went down on
    bool twoFingers_ = false;
    bool movedSincePress_ = false;
    Point latest_;     // where the pointer is
    Point delivered_;  // where the fingers were last told to be
    double deliveredAt_ = 0;
    double movedAt_ = 0;
    int tapCount_ = 0;
    Point liftedAt_;
    double liftTime_ = -1e9;
};

} // namespace platform
