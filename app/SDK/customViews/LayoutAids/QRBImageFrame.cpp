/*
 * Works out where an image view's picture lies from the view's frame and the image's size, and
 * separately gives a button one image and title for several states.
 */
#include "QRBImageFrame.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>

namespace qrb {

platform::Rect imageFrame(const platform::ImageView& view)
{
    const platform::Rect frame = view.frame();
    const auto image = view.image();
    if (!image)
        return frame;
    double w = image->size().width, h = image->size().height;
    const double W = frame.width(), H = frame.height();
    // Only a picture smaller than the view both ways keeps its size.
    if (!(w < W && h < H) && W > 0 && H > 0) {
        // The larger ratio decides, so both sides fit: a 200 x 100 picture in a 100 x 100 view has
        // factor 2 and becomes 100 x 50. The factor is at least 1 here, so nothing is enlarged.
        const double factor = std::max(w / W, h / H);
        w /= factor;
        h /= factor;
    }
    const platform::Point c = view.center();
    const float x = float(c.x) - float(w) / 2;
    const float y = float(c.y) - float(h) / 2;
    // Only the origin is rounded; the size may stay fractional.
    return platform::Rect(std::round(x), std::round(y), w, h);
}

void setImageWithTitle(platform::Button& button, const std::shared_ptr<platform::Image>& image,
                       const std::string& title)
{
    using namespace platform::ControlState;
    for (unsigned state : { Normal, Highlighted, Selected }) {
        button.setImage(image, state);
        button.setTitle(title, state);
    }
    button.setImageEdgeInsets({ 5, 5, 5, 15 });
    button.setTitleEdgeInsets({ 0, 0, 0, 0 });
}

} // namespace qrb
