#pragma once
#include "platform/graphics/Geometry.h"

#include <memory>
#include <vector>

namespace platform {
class LayoutConstraint;
class View;
}

// The common auto-layout constraints, built and added in one call. Every
// constraint relates with "equal" and multiplier 1. The receiver (`self`) is
// the view that holds what is added.

using QZConstraint = std::shared_ptr<platform::LayoutConstraint>;
using QZViewPtr = std::shared_ptr<platform::View>;

// lower.top = upper.bottom + spacing
QZConstraint qzConstraintForVerticallyStickUpperView(const QZViewPtr& upper, const QZViewPtr& lower, double spacing);
void qzVerticallyStickUpperView(const QZViewPtr& self, const QZViewPtr& upper, const QZViewPtr& lower, double spacing);
// right.leading = left.trailing + spacing
QZConstraint qzConstraintForHorizontallyStickUpperView(const QZViewPtr& left, const QZViewPtr& right, double spacing);
void qzHorizontallyStickLeftView(const QZViewPtr& self, const QZViewPtr& left, const QZViewPtr& right, double spacing);
void qzHorizontallyStickLeftView(const QZViewPtr& self, const QZViewPtr& left, const QZViewPtr& right, double spacing,
    float priority);

QZConstraint qzConstraintForWidth(const QZViewPtr& self, double width);
QZConstraint qzConstraintForHeight(const QZViewPtr& self, double height);
void qzAddWidthConstraint(const QZViewPtr& self, double width);
void qzAddHeightConstraint(const QZViewPtr& self, double height);

// view.top = self.top, view.leading = self.leading, view.trailing =
// self.trailing, view.bottom = self.bottom: the chosen ones, in that order.
std::vector<QZConstraint> qzConstraintForStickViewToBorder(const QZViewPtr& self, const QZViewPtr& view,
    bool top, bool left, bool bottom, bool right);
void qzStickViewToBorder(const QZViewPtr& self, const QZViewPtr& view, bool top, bool left, bool bottom, bool right);
void qzRemoveAllConstraints(platform::View& self);

// The smallest size the view's constraints allow, after its constraints are
// brought up to date.
platform::Size qzAutoLayoutContentSize(platform::View& self);
double qzAutoLayoutWidth(platform::View& self);
double qzAutoLayoutHeight(platform::View& self);
