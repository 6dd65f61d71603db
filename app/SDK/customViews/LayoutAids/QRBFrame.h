#pragma once
#include "platform/ui/View.h"

// Frame arithmetic that layout code reads better as single words: the edges
// of a view's frame, and moves or stretches that put one edge at a value.
namespace qrb {

double x(const platform::View& view);
double y(const platform::View& view);
double maxX(const platform::View& view);
double maxY(const platform::View& view);
// Moves the origin; the size stays.
void setX(platform::View& view, double x);
void setY(platform::View& view, double y);
// Moves the view so that its right (bottom) edge lies at the value.
void setMaxXByShift(platform::View& view, double value);
void setMaxYByShift(platform::View& view, double value);
// Resizes the view so that its right (bottom) edge lies at the value.
void setMaxXByStretch(platform::View& view, double value);
void setMaxYByStretch(platform::View& view, double value);

} // namespace qrb
