/*
 * Builds constraints between one or two views and attaches them to the view that holds them.
 * Activation picks that holder and hands it the constraint; later changes of constant or priority
 * go through relayout, which marks the holder and its superview for layout. The views and the
 * holder are reached by locking weak references, so a constraint keeps none of them alive.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<LayoutConstraint> LayoutConstraint::create(const std::shared_ptr<View>& first,
    LayoutAttribute firstAttribute, LayoutRelation relation, const std::shared_ptr<View>& second,
    LayoutAttribute secondAttribute, double multiplier, double constant)
{
    std::shared_ptr<LayoutConstraint> c(new LayoutConstraint);
    c->first_ = first;
    c->firstAttribute_ = firstAttribute;
    c->relation_ = relation;
    c->second_ = second;
    // Settled here because second_ can expire later, and a null lock alone would not tell a view
    // that has gone from one never given.
    c->hasSecond_ = second != nullptr && secondAttribute != LayoutAttribute::NotAnAttribute;
    c->secondAttribute_ = c->hasSecond_ ? secondAttribute : LayoutAttribute::NotAnAttribute;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::create(const std::shared_ptr<View>& first,
    LayoutAttribute attribute, LayoutRelation relation, double constant)
{
    return create(first, attribute, relation, nullptr, LayoutAttribute::NotAnAttribute, 1, constant);
}

void LayoutConstraint::setConstant(double constant)
{
    constant_ = constant;
    relayout();
}

void LayoutConstraint::setPriority(float priority)
{
    if (priority_ == priority)
        return;
    priority_ = priority;
    relayout();
}

void LayoutConstraint::relayout() const
{
    // A view's constraints on itself are solved when its superview lays
    // out, so both have to run again.
    if (auto h = holder_.lock()) {
        h->setNeedsLayout();
        if (auto parent = h->superview())
            parent->setNeedsLayout();
    }
}

void LayoutConstraint::setActive(bool active)
{
    if (!active) {
        // A constraint without a holder has nothing to be removed from, so deactivating twice does
        // no harm.
        if (auto h = holder_.lock())
            h->removeConstraint(this);
        return;
    }
    // shared_from_this needs a shared_ptr owner, which create provides.
    activate({ shared_from_this() });
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs)
{
    for (auto& c : cs) {
        if (!c || c->isActive())
            continue;
        auto a = c->first_.lock();
        auto b = c->second_.lock();
        std::shared_ptr<View> target;
        if (a && b) {
            // Climbs from the first view to the nearest ancestor that also contains the second;
            // for two siblings that is their shared superview. Views in separate trees find none,
            // and the constraint stays inactive.
            for (auto v = a; v; v = v->superview())
                if (b->isDescendantOf(v.get())) {
                    target = v;
                    break;
                }
        } else {
            // With a single view the constraint is held by that view itself.
            target = a ? a : b;
        }
        if (target)
            target->addConstraint(c);
    }
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs)
{
    for (auto& c : cs)
        if (c)
            c->setActive(false);
}

} // namespace platform
