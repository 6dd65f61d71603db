/*
 * Defines the event and state bits and the view that reports presses with them. Each named event
 * is one bit, so a registration can listen for several and a single send can carry several.
 * Subclasses join in through stateChanged() and tapped(), while owners register callbacks and set
 * the flags. The target list and flags have no lock, so calls must not overlap between threads.
 */
#pragma once
#include "platform/ui/View.h"

#include <cstdint>

namespace platform {

namespace ControlEvent {
constexpr unsigned TouchDown = 1u << 0;
constexpr unsigned TouchDownRepeat = 1u << 1;
constexpr unsigned TouchDragInside = 1u << 2;
constexpr unsigned TouchDragOutside = 1u << 3;
constexpr unsigned TouchUpInside = 1u << 6;
constexpr unsigned TouchUpOutside = 1u << 7;
constexpr unsigned TouchCancel = 1u << 8;
constexpr unsigned ValueChanged = 1u << 12;
constexpr unsigned PrimaryActionTriggered = 1u << 13;
constexpr unsigned EditingDidBegin = 1u << 16;
constexpr unsigned EditingChanged = 1u << 17;
constexpr unsigned EditingDidEnd = 1u << 18;
constexpr unsigned EditingDidEndOnExit = 1u << 19;
// Bits 0 to 11, so TouchCancel is covered but ValueChanged (bit 12) and PrimaryActionTriggered
// (bit 13) are not.
constexpr unsigned AllTouchEvents = 0x00000FFFu;
constexpr unsigned AllEditingEvents = 0x000F0000u;
constexpr unsigned AllEvents = 0xFFFFFFFFu;
}

namespace ControlState {
// Normal is the absence of the other bits, so test for it with ==; masking with it gives 0 every
// time.
constexpr unsigned Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4;
}

// A view that turns touches into target/action events. Actions are plain
// callbacks registered per event mask.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using ActionId = std::uint64_t;

    explicit Control(Rect frame = {});
    ~Control() override;

    // Keep the returned id to remove this one callback later; std::function objects cannot be
    // compared with each other.
    ActionId addTarget(unsigned events, Action action);
    void removeTarget(ActionId id);
    void removeAllTargets();
    // One shared bit is enough, and a target registered with an empty action counts too.
    bool hasActions(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Stays true while the finger is dragged outside, when the highlight is already off.
    bool isTracking() const { return tracking_; }
    unsigned state() const;

    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void touchesCancelled(const std::vector<Touch>& touches) override;
    // A single tap is the control's own: recognisers of ancestors that want
    // one do not take it away.
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;

protected:
    // Runs after a flag has its new value; setting a flag to the value it already has does not
    // call it.
    virtual void stateChanged() { }
    // Called for a tap that ends inside, before TouchUpInside goes out.
    virtual void tapped(const Touch&) { }
    void describe(std::string& line) const override;
    bool touchInside(const Touch& touch) const;

private:
    struct Target {
        ActionId id;
        unsigned events;
        Action action;
    };
    std::vector<Target> targets_;
    ActionId nextId_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
};

} // namespace platform
