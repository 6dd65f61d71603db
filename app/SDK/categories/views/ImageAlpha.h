#pragma once
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
}

// Icons recoloured to the theme: the image's opaque shape filled with one
// colour, on a canvas 10 points larger each way with the shape centred.
// Main thread; nullptr for no image.

// With a black shadow of no offset and no blur under the shape.
std::shared_ptr<platform::Image> maskWithColor(const std::shared_ptr<platform::Image>& image, platform::Color color);
// The offset's y grows downward; the blur is in points.
std::shared_ptr<platform::Image> maskWithColor(const std::shared_ptr<platform::Image>& image, platform::Color color,
    platform::Color shadowColor, platform::Size shadowOffset, double shadowBlur);
