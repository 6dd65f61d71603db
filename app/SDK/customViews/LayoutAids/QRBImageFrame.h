#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {
class Button;
class Image;
class ImageView;
}

namespace qrb {

// Where the picture of an image view lies, in the coordinates of the view's
// superview: shrunk to fit when it is not smaller than the view both ways,
// else at its own size; centred on the view, its origin rounded to whole points.
// The view's frame when it shows no picture.
platform::Rect imageFrame(const platform::ImageView& view);

// A button that shows the image left of the title in the normal, highlighted
// and selected states (image insets 5, 5, 5, 15; title insets 0).
void setImageWithTitle(platform::Button& button, const std::shared_ptr<platform::Image>& image,
                       const std::string& title);

} // namespace qrb
