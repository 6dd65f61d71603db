#pragma once
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <memory>

namespace platform {
class View;
class ViewController;
}

// The project module's own colours, each made once for the process.
const platform::Color& KVDGreen();  // "1AB394"
const platform::Color& QRBBlue();   // 2888E5

// The project module's look: its screens paint the shared navigation bar
// green while they show and blue again as they leave, and its task cards
// carry a faint shadow.
class KVDUI {
public:
    // Offset (0, 3), black at 0.05, blur 2; the view stops clipping so the
    // shadow shows. Every style gives the same shadow.
    static void shadowIt(platform::View& view, unsigned style, platform::Size viewSize);
    // The screen's bar in the colour, and (from system 7) its root view's tint.
    static void color(platform::Color color, platform::ViewController& me);
    static void blueIt(platform::ViewController& me) { color(QRBBlue(), me); }
    static void greenIt(platform::ViewController& me) { color(KVDGreen(), me); }
    // The gradient bar becomes one flat colour; any other bar takes it as its
    // tint. A screen outside a navigation controller is left alone.
    static void colorizeBarForViewController(platform::ViewController& me, platform::Color color);
};
