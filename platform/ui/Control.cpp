/*
 * Turns the touches of one press into control events and keeps the enabled, selected and
 * highlighted flags. touchesBegan starts tracking, and the later touch calls do nothing unless it
 * is on; a lift or a cancel ends it. Events leave through sendActionsForControlEvents, which runs
 * the callbacks whose mask shares a bit with them. Flag changes reach subclasses through
 * stateChanged().
 */
#include "platform/ui/Control.h"

#include "platform/ui/GestureRecognizer.h"

namespace platform {

Control::Control(Rect frame)
    : View(frame)
{
}

Control::~Control() = default;

Control::ActionId Control::addTarget(unsigned events, Action action)
{
    // Ids count up and are not reused within a control, so an old id cannot remove a later target.
    ActionId id = nextId_++;
    targets_.push_back({ id, events, std::move(action) });
    return id;
}

void Control::removeTarget(ActionId id)
{
    std::erase_if(targets_, [&](auto& t) { return t.id == id; });
}

void Control::removeAllTargets() { targets_.clear(); }

bool Control::hasActions(unsigned events) const
{
    return std::any_of(targets_.begin(), targets_.end(), [&](auto& t) { return (t.events & events) != 0; });
}

void Control::sendActionsForControlEvents(unsigned events)
{
    // Keeps the control alive for the whole loop, since each action gets a reference to it. This
    // needs a control already owned by a shared_ptr, so it cannot run in a constructor.
    auto keep = shared_from_this();
    // Copied: an action may add or remove targets (or release the control).
    auto targets = targets_;
    // A target runs once per call however many of its bits match. One removed by an earlier action
    // in the same round still runs, as the copy holds it.
    for (auto& t : targets)
        if ((t.events & events) && t.action)
            t.action(*this);
}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Cleared directly and not through setHighlighted(), so that stateChanged() runs once for both
    // changes.
    if (!enabled)
        highlighted_ = false;
    stateChanged();
}

void Control::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateChanged();
}

unsigned Control::state() const
{
    // The bits add up: disabled and selected together give 2 | 4 = 6.
    unsigned s = ControlState::Normal;
    if (highlighted_) s |= ControlState::Highlighted;
    if (!enabled_) s |= ControlState::Disabled;
    if (selected_) s |= ControlState::Selected;
    return s;
}

bool Control::touchInside(const Touch& t) const
{
    // Fingers are broad: a touch that drifts a little outside still counts.
    return bounds().insetBy(-70, -70).contains(t.locationIn(this));
}

void Control::touchesBegan(const std::vector<Touch>& touches)
{
    if (!enabled_ || touches.empty())
        return;
    tracking_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(touches[0].tapCount > 1 ? (ControlEvent::TouchDown | ControlEvent::TouchDownRepeat)
                                                        : ControlEvent::TouchDown);
}

void Control::touchesMoved(const std::vector<Touch>& touches)
{
    if (!tracking_ || touches.empty())
        return;
    bool inside = touchInside(touches[0]);
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::touchesEnded(const std::vector<Touch>& touches)
{
    if (!tracking_ || touches.empty())
        return;
    tracking_ = false;
    setHighlighted(false);
    if (touchInside(touches[0])) {
        // tapped() may drop the last outside reference, and the control is still needed for the
        // send that follows.
        auto keep = shared_from_this();
        tapped(touches[0]);
        sendActionsForControlEvents(ControlEvent::TouchUpInside | ControlEvent::PrimaryActionTriggered);
    } else {
        sendActionsForControlEvents(ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const std::vector<Touch>&)
{
    if (!tracking_)
        return;
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

// Refuses just a one-tap recogniser attached to another view. An ancestor's double tap or pan, and
// a tap recogniser on the control itself, may begin.
bool Control::gestureRecognizerShouldBegin(const GestureRecognizer& r) const
{
    if (auto* tap = dynamic_cast<const TapGestureRecognizer*>(&r))
        return tap->numberOfTapsRequired() != 1 || tap->view().get() == this;
    return true;
}

void Control::describe(std::string& line) const
{
    View::describe(line);
    if (!enabled_)
        line += " disabled";
    if (selected_)
        line += " selected";
    if (highlighted_)
        line += " highlighted";
}

} // namespace platform
