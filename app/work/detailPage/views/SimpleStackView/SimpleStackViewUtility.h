#pragma once
#include "work/detailPage/views/SimpleStackView/StackStuff.h"

#include <memory>
#include <vector>

namespace platform {
class View;
}
class SimpleStackView;

// Reading a stack's triple (inset, view, inset).
double qzssLeft(const StackStuff& triple);
double qzssTop(const StackStuff& triple);
std::shared_ptr<platform::View> qzssMid(const StackStuff& triple);
double qzssRight(const StackStuff& triple);
double qzssBottom(const StackStuff& triple);

// The sum of two spacings.
inline double qzssAdd(double a, double b)
{
    return a + b;
}

// Puts 0 in front when the list does not begin with a number (or is empty),
// then appends 0 when it does not end with one.
void qzAddZeroPaddingsIfNeeded(std::vector<StackStuff>& list);

// The outermost stack among the view and its ancestors (the view counts).
std::shared_ptr<SimpleStackView> qzTopmostStackView(const platform::View& view);
