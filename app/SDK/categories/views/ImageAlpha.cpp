/*
 * Recolours an icon into a single-colour shape and lays it over its own shadow on a slightly
 * larger bitmap. The two-argument form forwards to the full one, which checks its input, tints the
 * shape, and draws the shadow first and the shape last, so that the shape covers it.
 */
#include "SDK/categories/views/ImageAlpha.h"

#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

using platform::Color;
using platform::Image;
using platform::Size;

namespace image_alpha {
// The canvas is this much larger than the icon, each way.
constexpr double kMaskMargin = 10;
}

std::shared_ptr<Image> maskWithColor(const std::shared_ptr<Image>& image, Color color)
{
    return maskWithColor(image, color, Color::black(), { 0, 0 }, 0);
}

std::shared_ptr<Image> maskWithColor(const std::shared_ptr<Image>& image, Color color, Color shadowColor,
    Size shadowOffset, double shadowBlur)
{
    if (!image || !std::isfinite(shadowOffset.width) || !std::isfinite(shadowOffset.height)
        || !std::isfinite(shadowBlur) || shadowBlur < 0)
        return nullptr;
    const Size own = image->size();
    const Size canvasSize { own.width + image_alpha::kMaskMargin, own.height + image_alpha::kMaskMargin };
    if (!platform::canMakeBitmap(canvasSize, 1))
        return nullptr;
    // Half the margin falls on each side: a 20 by 20 icon gets a 30 by 30 canvas and starts at (5,
    // 5).
    const double x = std::ceil((canvasSize.width - own.width) / 2);
    const double y = std::ceil((canvasSize.height - own.height) / 2);
    auto shape = platform::filledWithColor(*image, color);
    if (!shape)
        return nullptr;
    platform::Canvas canvas(canvasSize, 1);
    // The shadow falls from the coloured shape as a whole, as from one
    // transparency layer: a translucent colour casts a fainter shadow.
    if (!shadowColor.isClear()) {
        if (auto shadow = platform::shadowImage(*shape, shadowColor, shadowBlur)) {
            // The shadow is drawn larger than the shape by this margin on every side, so its
            // origin moves back by the same amount to stay centred on the offset position.
            const double margin = platform::shadowMargin(shadowBlur);
            canvas.drawImage(*shadow, { x + shadowOffset.width - margin, y + shadowOffset.height - margin,
                                          own.width + 2 * margin, own.height + 2 * margin });
        }
    }
    canvas.drawImage(*shape, { x, y, own.width, own.height });
    return canvas.makeImage();
}
