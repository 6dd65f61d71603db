#pragma once
#include <memory>

namespace platform {
class Image;
class Path;
}

// Rounded pictures cut from a larger one. Main thread.

// At scale 1, a width by height canvas showing the image at its own size
// from the top-left corner, clipped to the canvas with corners rounded to
// the radius. nullptr for no image or a size that cannot be drawn.
std::shared_ptr<platform::Image> imageWithRadius(const std::shared_ptr<platform::Image>& image, double radius,
    double width, double height);

// Adds to the path the outline of the width by height rectangle inset by
// the offset on every side, its corners rounded to the radius: from the left
// edge clockwise with a quarter arc at each corner.
void rectangleInPath(platform::Path& path, double width, double height, double radius, double offset);
