#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>

namespace platform {

class Canvas;
class View;

// Draws a view tree as the screen would show it: shadow, background, corner
// clipping, the view's own content, subviews, border; hidden and fully
// transparent views are skipped.
class ViewRenderer {
public:
    // scale <= 0 uses the screen's scale.
    static std::shared_ptr<Image> render(const View& view, double scale = 0);
    static bool writePng(const View& view, const std::string& path, double scale = 0);
    static void draw(const View& view, Canvas& canvas);
    // A whole frame of `view` into a canvas of its size kept from frame to
    // frame, as a display draws: every pixel is replaced, and a backdrop
    // (an opaque background, or a window's first subview dimming all of
    // it) is the one fill the frame starts with instead of a clear and a
    // blend over it.
    static void drawFrame(const View& view, Canvas& canvas);
    // Draws again only what lies in `region` (the view's own coordinates,
    // whole device pixels): the region is cleared and the subtrees that
    // cannot reach it are left out.
    static void drawRegion(const View& view, Canvas& canvas, const Rect& region);
};

} // namespace platform
