#pragma once
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>

namespace platform {
class Image;
}

// Rounded one-colour grounds that the project module's cards are drawn on.
// A size that is no number, not positive or beyond the largest bitmap gives
// nullptr. Main thread.

// The size filled with the colour at the screen's scale; nullptr without a
// colour.
std::shared_ptr<platform::Image> kvd_imageWithColor(std::optional<platform::Color> color, platform::Size size);
// At scale 1, a rounded rectangle of the size with the radius filled with
// the colour; the corners outside it stay clear.
std::shared_ptr<platform::Image> kvd_imageWithColor(std::optional<platform::Color> color, platform::Size size,
    double cornerRadius);
// The rounded image of 3r by 3r, stretchable with caps of r on every side,
// so that it backs a card of any size and keeps its corners.
std::shared_ptr<platform::Image> kvd_cornerImageWithColor(std::optional<platform::Color> color, double cornerRadius);
