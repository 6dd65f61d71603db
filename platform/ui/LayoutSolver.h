#pragma once
#include "platform/graphics/Geometry.h"

namespace platform {

class View;

// Solves the equality constraints screens depend on (edges, sizes, centres,
// chains of siblings, intrinsic sizes). Inequalities only clamp sizes; lower
// priorities give way to higher ones on the same attribute.
class LayoutSolver {
public:
    // Places the direct subviews of `view` that do not translate their
    // autoresizing mask, from the constraints held by the view and by them.
    static void layout(View& view);
    // The smallest size of `view` that its inner constraints allow; a
    // positive target width is kept.
    static Size fittingSize(const View& view, Size target);
};

} // namespace platform
