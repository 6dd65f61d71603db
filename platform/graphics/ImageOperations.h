#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

// Pixel operations on images: alpha, borders, rounded corners, resizing,
// tinting, shadows and JPEG compression to a size. Sizes are in pixels and
// results keep the image's scale. Every operation returns a new image and
// answers a size that is not positive, not a number or larger than the
// platform's largest bitmap (kMaxBitmapSide, kMaxBitmapPixels) with nullptr
// (or an empty text), never with an oversized allocation.

// Whether a canvas of the size in points at the scale can be made: both
// sides positive numbers and the pixels within the platform's limits.
bool canMakeBitmap(Size points, double scale);

// The same pixels read at another scale (a 2x picture of 20 pixels becomes
// 20 points at scale 1); nullptr for a scale that is no positive number.
std::shared_ptr<Image> imageAtScale(const Image& image, double scale);

// Whether any pixel is less than fully opaque.
bool hasAlpha(const Image& image);

// The image unscaled inside a clear frame `borderPixels` wide (so it grows by
// twice that each way); a frame of 0 gives a copy.
std::shared_ptr<Image> transparentBorderImage(const Image& image, int borderPixels);

// The same size, the picture clipped to a rectangle inset by `borderPixels`
// whose corners are rounded to `cornerPixels`; outside it is clear.
std::shared_ptr<Image> roundedCornerImage(const Image& image, int cornerPixels, int borderPixels);

// Resampled to exactly the size given.
std::shared_ptr<Image> resizedImage(const Image& image, int pixelWidth, int pixelHeight);

enum class ResizeFit {
    AspectFit,  // the whole picture inside the bounds
    AspectFill, // the bounds covered; the picture may overflow one side
};
// Scaled with its aspect kept so that it fits inside or covers the bounds.
std::shared_ptr<Image> resizedImageWithFit(const Image& image, ResizeFit fit, int boundsWidth, int boundsHeight);

// A square of `side` pixels covered by the picture (its middle kept), then
// framed by a clear border and rounded at the corners; the result is side
// plus twice the border on each side.
std::shared_ptr<Image> thumbnailImage(const Image& image, int side, int borderPixels, int cornerPixels);

// The image's shape (its alpha) in one colour: an icon tinted.
std::shared_ptr<Image> filledWithColor(const Image& image, Color color);

// Points a shadow of the blur reaches beyond the shape on every side.
double shadowMargin(double blur);
// The image's shape in the colour, softened by `blur` points (roughly twice
// the Gaussian deviation, as shadows are given), on a canvas grown by
// shadowMargin(blur) points on every side so the softening is not cut off.
std::shared_ptr<Image> shadowImage(const Image& image, Color color, double blur);

// The best JPEG of the image that takes at most `maxBytes`: the highest
// quality from 0.9 down to 0.3 that fits, and when even 0.3 does not, the
// picture made smaller until it fits. Empty when nothing fits (a budget
// below the size of a tiny JPEG).
std::string jpegDataWithinBytes(const Image& image, std::size_t maxBytes);

} // namespace platform
