#pragma once
#include "platform/graphics/Geometry.h"

namespace platform {

// The facts of the screen the views are laid out for. A 4.7-inch phone in
// portrait until the device facts provide them.
class MainScreen {
public:
    static Rect bounds() { return Rect(0, 0, 375, 667); }
    static double scale() { return 2; }
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kNavigationBarHeight = 44;
};

} // namespace platform
