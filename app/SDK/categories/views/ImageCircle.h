#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"

namespace platform {
class Image;
}

// Round avatars. Main thread; nullptr where nothing can be drawn.

// At screen scale, a circle as wide as the smaller of the image's sides plus
// two borders: a ring of the border colour (white when none) around the
// image scaled into the circle.
std::shared_ptr<platform::Image> circleImageWithImage(const std::shared_ptr<platform::Image>& image, double borderWidth,
    std::optional<platform::Color> borderColor);

// The placeholder avatar of a department: on a dark slate disc inside a ring
// of the border colour, the first character of the name that is no space
// (or "部"), white, centred. The image is not used. Below 16 points either
// way there is nothing.
std::shared_ptr<platform::Image> circleImageWithImage(const std::shared_ptr<platform::Image>& image,
    const std::string& departName, double borderWidth, std::optional<platform::Color> borderColor, double width,
    double height);
