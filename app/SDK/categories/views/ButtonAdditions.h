#pragma once
#include <memory>

#include "platform/graphics/Color.h"

namespace platform {
class Button;
class Image;
}

// One pixel of the colour at scale 1; a button stretches it over its size.
std::shared_ptr<platform::Image> qrbbadd_imageWithColor(platform::Color color);
// The button's background for the state becomes the colour.
void qrb_setBackgroundColor(platform::Button& button, platform::Color color, unsigned state);
