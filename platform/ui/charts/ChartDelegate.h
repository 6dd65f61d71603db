#pragma once
#include <cstdint>

#include "platform/graphics/Geometry.h"

namespace platform {

// What the chart views tell about taps. Every message is optional: the
// defaults do nothing. Held weakly by the charts.
class ChartDelegate {
public:
    virtual ~ChartDelegate() = default;

    // Line charts: a touch near a curve, and the category the touch chose.
    virtual void userClickedOnLinePoint(Point /*point*/, std::int64_t /*lineIndex*/) { }
    virtual void userClickedOnLineKeyPoint(Point /*point*/, std::int64_t /*lineIndex*/, std::int64_t /*pointIndex*/) { }
    // Bar charts: the tapped bar, and with the bar's centre.
    virtual void userClickedOnBarAtIndex(std::int64_t /*index*/) { }
    virtual void userClickedOnBarAtIndexAtPoint(std::int64_t /*index*/, Point /*point*/) { }
    // Pie charts: the tapped sector, and a tap in the hole.
    virtual void userClickedOnPieIndexItem(std::int64_t /*index*/) { }
    virtual void didUnselectPieItem() { }
};

} // namespace platform
