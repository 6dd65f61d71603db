/*
 * Builds equal-relation constraints between views and adds them to a holding view. The
 * qzConstraintFor functions return constraints for the caller to install, while the other builders
 * install them on self and switch off the autoresizing translation where needed. The size
 * functions at the end read the result back by asking for the fitting size.
 */
#include "SDK/categories/views/QZAutoLayout.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

namespace {
// Frames translated from the autoresizing mask would become constraints of their own and conflict
// with the ones added here. A null view is skipped.
void qzStopTranslating(const QZViewPtr& view)
{
    if (view)
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
}
}

QZConstraint qzConstraintForVerticallyStickUpperView(const QZViewPtr& upper, const QZViewPtr& lower, double spacing)
{
    // With the upper view's bottom at 40 and a spacing of 8, the lower view's top lands at 48; a
    // negative spacing makes the two overlap.
    return LayoutConstraint::create(lower, LayoutAttribute::Top, LayoutRelation::Equal, upper, LayoutAttribute::Bottom,
        1, spacing);
}

void qzVerticallyStickUpperView(const QZViewPtr& self, const QZViewPtr& upper, const QZViewPtr& lower, double spacing)
{
    // The holder's own translation is switched off too, so self must get its position from
    // constraints as well and no longer from a frame set by hand.
    qzStopTranslating(self);
    qzStopTranslating(upper);
    qzStopTranslating(lower);
    self->addConstraint(qzConstraintForVerticallyStickUpperView(upper, lower, spacing));
}

QZConstraint qzConstraintForHorizontallyStickUpperView(const QZViewPtr& left, const QZViewPtr& right, double spacing)
{
    return LayoutConstraint::create(right, LayoutAttribute::Leading, LayoutRelation::Equal, left,
        LayoutAttribute::Trailing, 1, spacing);
}

void qzHorizontallyStickLeftView(const QZViewPtr& self, const QZViewPtr& left, const QZViewPtr& right, double spacing)
{
    // Required priority means that the spacing may not give way; callers that need it to yield use
    // the overload with a priority.
    qzHorizontallyStickLeftView(self, left, right, spacing, platform::LayoutPriority::Required);
}

void qzHorizontallyStickLeftView(const QZViewPtr& self, const QZViewPtr& left, const QZViewPtr& right, double spacing,
    float priority)
{
    qzStopTranslating(self);
    qzStopTranslating(left);
    qzStopTranslating(right);
    auto constraint = qzConstraintForHorizontallyStickUpperView(left, right, spacing);
    // Set before the constraint is added, so that the layout never meets it at another priority.
    constraint->setPriority(priority);
    self->addConstraint(constraint);
}

QZConstraint qzConstraintForWidth(const QZViewPtr& self, double width)
{
    // There is no second item, so the width is a plain constant and the constraint can be held by
    // the view itself.
    return LayoutConstraint::create(self, LayoutAttribute::Width, LayoutRelation::Equal, width);
}

QZConstraint qzConstraintForHeight(const QZViewPtr& self, double height)
{
    return LayoutConstraint::create(self, LayoutAttribute::Height, LayoutRelation::Equal, height);
}

void qzAddWidthConstraint(const QZViewPtr& self, double width)
{
    qzStopTranslating(self);
    self->addConstraint(qzConstraintForWidth(self, width));
}

void qzAddHeightConstraint(const QZViewPtr& self, double height)
{
    qzStopTranslating(self);
    self->addConstraint(qzConstraintForHeight(self, height));
}

std::vector<QZConstraint> qzConstraintForStickViewToBorder(const QZViewPtr& self, const QZViewPtr& view,
    bool top, bool left, bool bottom, bool right)
{
    // Only the pinned view leaves autoresizing; self keeps its setting, so a container placed by
    // its frame can be used here. This happens even when no edge is chosen and the result is
    // empty.
    qzStopTranslating(view);
    std::vector<QZConstraint> out;
    auto pin = [&](LayoutAttribute attribute) {
        out.push_back(LayoutConstraint::create(view, attribute, LayoutRelation::Equal, self, attribute));
    };
    if (top)
        pin(LayoutAttribute::Top);
    if (left)
        pin(LayoutAttribute::Leading);
    if (right)
        pin(LayoutAttribute::Trailing);
    if (bottom)
        pin(LayoutAttribute::Bottom);
    return out;
}

void qzStickViewToBorder(const QZViewPtr& self, const QZViewPtr& view, bool top, bool left, bool bottom, bool right)
{
    self->addConstraints(qzConstraintForStickViewToBorder(self, view, top, left, bottom, right));
}

void qzRemoveAllConstraints(platform::View& self)
{
    // Taking the list into a variable first keeps it steady while the view's constraints are
    // removed. Constraints on this view that another view holds, such as its superview, are not in
    // the list and stay.
    auto all = self.constraints();
    self.removeConstraints(all);
}

platform::Size qzAutoLayoutContentSize(platform::View& self)
{
    self.updateConstraintsIfNeeded();
    // The zero target asks for the smallest fitting size, so a wrapping text is not held to any
    // particular width.
    return self.systemLayoutSizeFitting({ 0, 0 });
}

double qzAutoLayoutWidth(platform::View& self)
{
    return qzAutoLayoutContentSize(self).width;
}

// Measures afresh on each call, as the width does; a caller that needs both saves a layout pass by
// taking the size once.
double qzAutoLayoutHeight(platform::View& self)
{
    return qzAutoLayoutContentSize(self).height;
}
