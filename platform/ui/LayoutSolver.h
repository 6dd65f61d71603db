#pragma once
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <string>

namespace platform {

class View;

// Solves the constraints screens depend on: equalities and inequalities
// between edges, sizes and centres, each at its priority, plus every view's
// intrinsic size held by its content hugging and compression resistance.
//
// Required constraints (priority 1000) always hold when they can together;
// optional ones are met as well as possible, strictly in priority order: a
// lower priority never gets its way at the cost of a higher one. Equal
// priorities that disagree settle on the same answer every time. Required
// constraints that cannot all hold are reported once per pass, with the
// views they name, and the later ones are broken.
//
// Each axis is solved on its own, horizontal first, so that a multi-line
// text's height follows the width it was given; a constraint tying a height
// to a width sees the solved width. A position or size that nothing decides
// keeps its frame; one held only by a bound sits on the bound.
//
// Every pass that includes a broken constraint reports it: a view's own
// constraints are part of its superview's pass and of its own.
class LayoutSolver {
public:
    // Places the subviews of `view` that do not translate their autoresizing
    // mask (and theirs, through such views), from the constraints held by
    // the view, by them and by the view's ancestors that name them.
    static void layout(View& view);
    // The smallest size of `view` that its inner constraints allow; a
    // positive target width is kept, the height comes as near the target
    // height as the content lets it.
    static Size fittingSize(const View& view, Size target);

    // The last report of required constraints that could not all hold, and
    // how many passes reported one since the process started.
    static const std::string& lastConflictReport();
    static std::size_t conflictReportCount();
};

} // namespace platform
