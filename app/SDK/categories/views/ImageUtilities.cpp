/*
 * Makes plain-colour images and derives new bitmaps from existing ones: with a shadow, with a
 * cleared edge or cropped to a thumbnail. Sizes pass canMakeBitmap before a bitmap is created, and
 * a refusal yields nullptr. Shadow and thumbnail canvases have scale 1 and are measured in pixels.
 */
#include "SDK/categories/views/ImageUtilities.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

using platform::Canvas;
using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

std::shared_ptr<Image> imageWithColor(Color color, const Rect& rect)
{
    Size size = rect.size;
    // Only a size of zero both ways becomes 1 by 1; with a single zero side it goes on to
    // canMakeBitmap as it is.
    if (size.width == 0 && size.height == 0)
        size = { 1, 1 };
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !platform::canMakeBitmap(size, 1))
        return nullptr;
    Canvas canvas(size, 1);
    // The canvas has the rect's size but the fill keeps the rect's origin, so a rect at (2, 0)
    // leaves the first two columns unpainted. An empty rect would paint nothing, hence the
    // full-canvas fill.
    canvas.fillRect(rect.isEmpty() ? Rect({}, size) : rect, color);
    return canvas.makeImage();
}

std::shared_ptr<Image> imageWithColorBoundsRadius(Color color, Size size, double radius)
{
    if (!std::isfinite(radius))
        return nullptr;
    // Two corners plus one point between them: a radius of 4 gives 9 by 9.
    if (size.width == 0 && size.height == 0)
        size = { 2 * radius + 1, 2 * radius + 1 };
    const double scale = platform::Screen::main().scale();
    if (!platform::canMakeBitmap(size, scale))
        return nullptr;
    Canvas canvas(size, scale);
    canvas.fillRoundedRect(Rect({}, size), radius, color);
    return canvas.makeImage();
}

std::shared_ptr<Image> imageWithColorAndBoundsRadius(Color color, Size size, double radius)
{
    auto image = imageWithColorBoundsRadius(color, size, radius);
    if (!image)
        return nullptr;
    // Insets of the radius keep the corners out of the stretching; of a 9 by 9 image with radius
    // 4, only the middle point stretches.
    const double inset = std::max(0.0, radius);
    return image->resizableImage({ inset, inset, inset, inset });
}

std::shared_ptr<Image> imageWithShadow(const std::shared_ptr<Image>& image, std::optional<Color> shadowColor,
    Size offset, double blur)
{
    if (!image)
        return nullptr;
    // Without offset or blur the caller gets the same image object back, whatever the shadow
    // colour. NaN compares unequal to 0 and so reaches the check below.
    if (offset.width == 0 && offset.height == 0 && blur == 0)
        return image;
    if (!std::isfinite(offset.width) || !std::isfinite(offset.height) || !std::isfinite(blur) || blur < 0)
        return nullptr;
    // One pixel a point: the receiver's pixels are the canvas's units.
    const double w = image->pixelWidth(), h = image->pixelHeight();
    const double dx = offset.width, dy = offset.height;
    const Size canvasSize { w + std::max(std::abs(dx), 2 * blur), h + std::max(std::abs(dy), 2 * blur) };
    if (!platform::canMakeBitmap(canvasSize, 1))
        return nullptr;
    auto onePerPoint = image->scale() == 1 ? image : platform::imageAtScale(*image, 1);
    if (!onePerPoint)
        return nullptr;
    // Positions are given bottom-up; the canvas runs top-down.
    const double x = std::max(blur, dx > 0 ? 0 : -dx);
    const double yFromBottom = std::max(blur, dy > 0 ? 0 : -dy);
    // For a 20 by 20 image with offset (4, 3) and no blur, the canvas is 24 by 23, yFromBottom is
    // 0 and y is 3. The shadow, before its margin, lands at (4, 0): a positive height casts it
    // upward.
    const double y = canvasSize.height - yFromBottom - h;
    Canvas canvas(canvasSize, 1);
    auto shadow = platform::shadowImage(*onePerPoint, shadowColor.value_or(Color::black()), blur);
    if (shadow) {
        const double margin = platform::shadowMargin(blur);
        canvas.drawImage(*shadow, { x + dx - margin, y - dy - margin, w + 2 * margin, h + 2 * margin });
    }
    canvas.drawImage(*onePerPoint, { x, y, w, h });
    return canvas.makeImage();
}

std::shared_ptr<Image> antiAlias(const std::shared_ptr<Image>& image)
{
    if (!image)
        return nullptr;
    const Size size = image->size();
    if (!platform::canMakeBitmap(size, image->scale()))
        return nullptr;
    Canvas canvas(size, image->scale());
    // Cropping to the inset rect and drawing into that same rect keeps the content in place and
    // unscaled, while an edge one point wide stays unpainted.
    const Rect inner = Rect({}, size).insetBy(1, 1);
    if (auto cropped = image->croppedTo(inner))
        canvas.drawImage(*cropped, inner);
    return canvas.makeImage();
}

std::shared_ptr<Image> thumbnailImage(const std::shared_ptr<Image>& image, Size target)
{
    if (!image)
        return nullptr;
    const double k = platform::Screen::main().scale();
    const Size pixels { target.width * k, target.height * k };
    if (!platform::canMakeBitmap(pixels, 1))
        return nullptr;
    Canvas canvas(pixels, 1);
    const Size own = image->size();
    if (own == target) {
        canvas.drawImage(*image, Rect({}, pixels));
        return canvas.makeImage();
    }
    const double widthFactor = pixels.width / own.width, heightFactor = pixels.height / own.height;
    // The larger factor makes the image cover both axes. A 200 by 100 image for a 50 by 50 target
    // at screen scale 2 has factors 0.5 and 1, so it is drawn 200 by 100 on 100 by 100 pixels with
    // x at -50, losing equal parts left and right.
    const double f = std::max(widthFactor, heightFactor);
    const double drawnW = own.width * f, drawnH = own.height * f;
    // The overflowing axis is the one whose factor lost.
    const double x = widthFactor < heightFactor ? (pixels.width - drawnW) / 2 : 0;
    const double y = heightFactor < widthFactor ? (pixels.height - drawnH) / 2 : 0;
    canvas.drawImage(*image, { x, y, drawnW, drawnH });
    return canvas.makeImage();
}

std::shared_ptr<Image> circleMaskBorderColor(std::optional<Color> color, Size size)
{
    const double scale = platform::Screen::main().scale();
    if (!platform::canMakeBitmap(size, scale))
        return nullptr;
    // The circle this once meant to cut was never drawn: the product shows a
    // plain rectangle of the colour, and so do we.
    return Image::solid(size, color.value_or(Color::whiteColor()), scale);
}
