/*
 * Builds rounded-rectangle outlines, one to clip a picture and one appended to a caller's path.
 * Both limit the radius through usableRadius, then trace from the middle of a side through four
 * quarter arcs back to the start.
 */
#include "SDK/categories/views/ImageRoundedCorner.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"

using platform::Image;

namespace image_rounded {
constexpr double kPi = 3.14159265358979323846;

double usableRadius(double radius, double width, double height)
{
    if (!std::isfinite(radius) || radius <= 0)
        return 0;
    // Beyond half the shorter side neighbouring arcs would overlap; for 100 by 40, a radius of 30
    // becomes 20.
    return std::min(radius, std::min(width, height) / 2);
}
} // namespace image_rounded

std::shared_ptr<Image> imageWithRadius(const std::shared_ptr<Image>& image, double radius, double width,
    double height)
{
    if (!image || !platform::canMakeBitmap({ width, height }, 1))
        return nullptr;
    const double r = image_rounded::usableRadius(radius, width, height);
    constexpr double pi = image_rounded::kPi;
    // From the middle of the right edge round the four corners.
    platform::Path clip;
    clip.moveTo({ width, height / 2 });
    // With y growing downward, angle 0 points right and pi / 2 points down, so this arc turns from
    // the right edge into the bottom edge.
    clip.arc({ width - r, height - r }, r, 0, pi / 2);
    clip.arc({ r, height - r }, r, pi / 2, pi);
    clip.arc({ r, r }, r, pi, 3 * pi / 2);
    clip.arc({ width - r, r }, r, 3 * pi / 2, 2 * pi);
    clip.close();
    platform::Canvas canvas({ width, height }, 1);
    canvas.clipPath(clip);
    canvas.drawImage(*image, platform::Rect({}, image->size()));
    return canvas.makeImage();
}

void rectangleInPath(platform::Path& path, double width, double height, double radius, double offset)
{
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(offset))
        return;
    // A 100 by 40 rectangle with offset 2 runs from (2, 2) to (98, 38), which caps the radius at
    // 18. An offset that leaves no area adds nothing to the path.
    const double left = offset, top = offset, right = width - offset, bottom = height - offset;
    if (right <= left || bottom <= top)
        return;
    const double r = image_rounded::usableRadius(radius, right - left, bottom - top);
    constexpr double pi = image_rounded::kPi;
    path.moveTo({ left, (top + bottom) / 2 });
    path.arc({ left + r, top + r }, r, pi, 3 * pi / 2);
    path.arc({ right - r, top + r }, r, 3 * pi / 2, 2 * pi);
    path.arc({ right - r, bottom - r }, r, 0, pi / 2);
    path.arc({ left + r, bottom - r }, r, pi / 2, pi);
    path.close();
}
