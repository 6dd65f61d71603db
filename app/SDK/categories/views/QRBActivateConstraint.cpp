/*
 * Adds or removes a layout constraint on a view worked out from the constraint's own items.
 * Nothing remembers the holder: removal works it out afresh, so the views must still stand in the
 * same relation as on activation for the same holder to be found.
 */
#include "SDK/categories/views/QRBActivateConstraint.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

std::shared_ptr<platform::View> _qrb_superViewForThisConstraint(const platform::LayoutConstraint& constraint)
{
    auto a = constraint.firstItem();
    auto b = constraint.hasSecondItem() ? constraint.secondItem() : nullptr;
    if (a && b) {
        if (a->isDescendantOf(b.get()))
            return b;
        if (b->isDescendantOf(a.get()))
            return a;
        auto parent = a->superview();
        if (parent && parent == b->superview())
            return parent;
        return nullptr;
    }
    // A constraint with one item, such as a fixed width, is held by that item; with neither item
    // the result is null and the callers log a warning.
    return a ? a : b;
}

void qrb_activateConstraint(const std::shared_ptr<platform::LayoutConstraint>& constraint)
{
    if (!constraint)
        return;
    if (auto holder = _qrb_superViewForThisConstraint(*constraint))
        holder->addConstraint(constraint);
    else
        platform::Log::warning("layout", "no view can hold the constraint; it stays uninstalled");
}

void qrb_deactivateConstraint(const std::shared_ptr<platform::LayoutConstraint>& constraint)
{
    if (!constraint)
        return;
    if (auto holder = _qrb_superViewForThisConstraint(*constraint))
        holder->removeConstraint(constraint.get());
    else
        platform::Log::warning("layout", "no view holds the constraint to remove");
}
