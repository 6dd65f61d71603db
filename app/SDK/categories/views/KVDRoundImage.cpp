/*
 * Draws one-colour grounds on a bitmap canvas, either plain at the screen's scale or rounded at
 * scale 1. The corner image builds on the rounded one and adds the insets that let it stretch.
 */
#include "SDK/categories/views/KVDRoundImage.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

#include <cmath>

std::shared_ptr<platform::Image> kvd_imageWithColor(std::optional<platform::Color> color, platform::Size size)
{
    const double scale = platform::Screen::main().scale();
    if (!color || !platform::canMakeBitmap(size, scale))
        return nullptr;
    platform::Canvas canvas(size, scale);
    canvas.fillRect(platform::Rect({}, size), *color);
    return canvas.makeImage();
}

std::shared_ptr<platform::Image> kvd_imageWithColor(std::optional<platform::Color> color, platform::Size size,
    double cornerRadius)
{
    // The radius is checked here because a size check alone would let a non-finite radius reach
    // the path.
    if (!color || !std::isfinite(cornerRadius) || !platform::canMakeBitmap(size, 1))
        return nullptr;
    platform::Canvas canvas(size, 1);
    platform::Path outline;
    outline.addRoundedRect(platform::Rect({}, size), cornerRadius);
    canvas.fillPath(outline, *color, true);
    return canvas.makeImage();
}

std::shared_ptr<platform::Image> kvd_cornerImageWithColor(std::optional<platform::Color> color, double cornerRadius)
{
    // Three radii leave one radius of middle to stretch: a radius of 5 gives a 15 by 15 image with
    // 5-point caps around a 5 by 5 centre.
    const double side = 3 * cornerRadius;
    auto image = kvd_imageWithColor(color, { side, side }, cornerRadius);
    if (!image)
        return nullptr;
    return image->resizableImage({ cornerRadius, cornerRadius, cornerRadius, cornerRadius });
}
