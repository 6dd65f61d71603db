#pragma once
#include "platform/foundation/Screen.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// The screen the views are laid out for, from the device facts (settable in
// tests), plus the bar heights of the platform.
class MainScreen {
public:
    static Rect bounds() { return Rect(0, 0, Screen::main().width(), Screen::main().height()); }
    static double scale() { return Screen::main().scale(); }
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kNavigationBarHeight = 44;
};

} // namespace platform
