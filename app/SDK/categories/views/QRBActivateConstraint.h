#pragma once
#include <memory>

namespace platform {
class LayoutConstraint;
class View;
}

// Installing one constraint on the view that must hold it. Only views nested
// in one another or siblings find a holder; a constraint between views
// further apart (cousins) stays uninstalled, with a warning in the log.

// Adds the constraint to its holding view.
void qrb_activateConstraint(const std::shared_ptr<platform::LayoutConstraint>& constraint);
// Removes the constraint from its holding view.
void qrb_deactivateConstraint(const std::shared_ptr<platform::LayoutConstraint>& constraint);
// The first item when it lies inside the second (or is it), the second; the
// reverse, the first; siblings, their superview; a constraint of one item,
// that item; otherwise none.
std::shared_ptr<platform::View> _qrb_superViewForThisConstraint(const platform::LayoutConstraint& constraint);
