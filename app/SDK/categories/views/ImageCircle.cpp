/*
 * Draws round avatars at screen scale, either from a picture or from the first character of a
 * department name. Both overloads refuse unusable sizes, then paint a full disc in the border
 * colour and cover its middle with the picture or a dark disc, so that the ring is what remains of
 * the first disc.
 */
#include "SDK/categories/views/ImageCircle.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/graphics/TextLayout.h"

using platform::Color;
using platform::Image;
using platform::Rect;

namespace image_circle {
constexpr double kMinimumAvatarSide = 16;
constexpr const char* kDepartmentFallback = "部";

// The first character (one UTF-8 sequence) after the leading spaces.
std::string departmentLetter(const std::string& name)
{
    const auto start = name.find_first_not_of(' ');
    if (start == std::string::npos)
        return kDepartmentFallback;
    const auto lead = static_cast<unsigned char>(name[start]);
    // The lead byte gives the sequence length: 研 starts with 0xE7, so three bytes are taken. Bytes
    // below 0xC0 count as one, and substr stops at the end of a truncated name.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return name.substr(start, length);
}
} // namespace image_circle

std::shared_ptr<Image> circleImageWithImage(const std::shared_ptr<Image>& image, double borderWidth,
    std::optional<Color> borderColor)
{
    if (!image || !std::isfinite(borderWidth))
        return nullptr;
    // A 40 by 60 image with a border of 2 gives min(44, 64) = 44.
    const double side = std::min(image->size().width + 2 * borderWidth, image->size().height + 2 * borderWidth);
    const double scale = platform::Screen::main().scale();
    if (!platform::canMakeBitmap({ side, side }, scale))
        return nullptr;
    platform::Canvas canvas({ side, side }, scale);
    const Rect square(0, 0, side, side);
    canvas.fillEllipse(square, borderColor.value_or(Color::whiteColor()));
    const double inner = side / 2 - borderWidth;
    if (inner > 0) {
        platform::Path circle;
        circle.addEllipse(square.insetBy(borderWidth, borderWidth));
        // The clip must follow the ring's fill, or it would confine the border colour to the inner
        // circle. The picture spans the whole square, so its outermost borderWidth is cut away.
        canvas.clipPath(circle);
        canvas.drawImage(*image, square);
    }
    return canvas.makeImage();
}

std::shared_ptr<Image> circleImageWithImage(const std::shared_ptr<Image>&, const std::string& departName,
    double borderWidth, std::optional<Color> borderColor, double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(borderWidth)
        || width < image_circle::kMinimumAvatarSide || height < image_circle::kMinimumAvatarSide)
        return nullptr;
    const double scale = platform::Screen::main().scale();
    if (!platform::canMakeBitmap({ width, height }, scale))
        return nullptr;
    platform::Canvas canvas({ width, height }, scale);
    const double radius = width / 2;
    canvas.fillEllipse({ 0, 0, width, width }, borderColor.value_or(Color::whiteColor()));
    // With width 40 and border 2, inner is 18 and the dark disc spans 2 to 38. A border as wide as
    // the radius leaves no disc.
    const double inner = radius - borderWidth;
    if (inner > 0)
        canvas.fillEllipse({ radius - inner, radius - inner, 2 * inner, 2 * inner }, Color::rgb(40, 64, 84));
    const auto font = platform::Font::systemFont(height * 0.55);
    const double lineHeight = font.lineHeight();
    canvas.drawText(image_circle::departmentLetter(departName), { 0, (height - lineHeight) / 2, width, lineHeight },
        font, Color::whiteColor(), platform::TextAlignment::Center, 0, platform::LineBreakMode::CharWrap);
    return canvas.makeImage();
}
