#pragma once
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
}

// Images that screens draw in code instead of shipping: solid backgrounds,
// rounded one-colour button backs, drop shadows and thumbnails. Each call
// draws a new image and leaves its arguments alone; a size that is no
// number, negative or beyond the largest bitmap gives nullptr. Main thread.

// At scale 1, a canvas of the rectangle's size with the rectangle (at its own
// origin) filled; a zero rectangle gives 1 by 1 of the colour.
std::shared_ptr<platform::Image> imageWithColor(platform::Color color, const platform::Rect& rect);

// At screen scale, a clear canvas of the size filled with a rounded rectangle
// of the colour; a zero size gives a square of 2 × radius + 1.
std::shared_ptr<platform::Image> imageWithColorBoundsRadius(platform::Color color, platform::Size size,
    double radius);
// The same, stretchable with the radius as its fixed inset on every side, so
// that it can back buttons of any size.
std::shared_ptr<platform::Image> imageWithColorAndBoundsRadius(platform::Color color, platform::Size size,
    double radius);

// The image with a drop shadow on a canvas grown to hold it, one pixel a
// point; the offset's y grows upward, as shadows are given. Offset and blur
// all 0 give the image itself. The shadow is black when no colour is given.
std::shared_ptr<platform::Image> imageWithShadow(const std::shared_ptr<platform::Image>& image,
    std::optional<platform::Color> shadowColor, platform::Size offset, double blur);

// A copy whose outermost point is clear, so that its edges stay smooth when
// it is shown rotated.
std::shared_ptr<platform::Image> antiAlias(const std::shared_ptr<platform::Image>& image);

// The image scaled to cover the target size at screen scale and cropped to
// it, its overflow cut evenly; the result carries the screen's pixels as
// points (scale 1).
std::shared_ptr<platform::Image> thumbnailImage(const std::shared_ptr<platform::Image>& image, platform::Size target);

// At screen scale, the size filled with the colour (white when none).
std::shared_ptr<platform::Image> circleMaskBorderColor(std::optional<platform::Color> color, platform::Size size);
