#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

struct _cairo_surface;

namespace platform {

// The largest bitmap the platform makes or decodes.
constexpr int kMaxBitmapSide = 32767;
constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

// Whole pixels for a length in points at a scale, at most the largest side;
// 0 for no length or no number.
int bitmapPixels(double points, double scale);

// A bitmap in premultiplied 32-bit ARGB with a scale (pixels per point), held
// by std::shared_ptr and never changed once handed out: every operation that
// produces pixels returns a new image. Decoding failures give nullptr.
class Image {
public:
    // Transparent; dimensions below 1 pixel become 1, a scale <= 0 becomes 1.
    static std::shared_ptr<Image> create(int pixelWidth, int pixelHeight, double scale = 1);
    // Filled with one colour; an empty size gives one point.
    static std::shared_ptr<Image> solid(Size size, Color color, double scale = 1);
    // PNG or JPEG, recognised by signature; nullptr for anything else or
    // truncated/corrupt data.
    static std::shared_ptr<Image> fromData(std::string_view bytes, double scale = 1);
    // A size a picture is made for: `width` x `height` pixels, the picture
    // fitted inside, or filling it when `fill`.
    struct Cover {
        int width = 0;
        int height = 0;
        bool fill = false;
    };
    // Decoded for a picture of that size (scale 1): a JPEG comes out of the
    // decoder already reduced by a half, a quarter or an eighth where that
    // still holds the picture at the size asked, which costs a fraction of
    // decoding every pixel and then shrinking them; other data as fromData.
    static std::shared_ptr<Image> fromData(std::string_view bytes, const Cover& need);
    // Reads the file; "@2x"/"@3x" before the extension sets the scale.
    static std::shared_ptr<Image> fromFile(const std::string& path);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const { return { pixelWidth_ / scale_, pixelHeight_ / scale_ }; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }

    std::string pngData() const;
    // quality 0..1 (clamped); transparent pixels are flattened onto white.
    std::string jpegData(double quality) const;
    bool writePng(const std::string& path) const;

    // Resampled to a size in points at the same scale.
    std::shared_ptr<Image> scaledTo(Size size) const;
    // The part inside a rectangle in points (clamped to the image); nullptr
    // when nothing of the image is inside.
    std::shared_ptr<Image> croppedTo(Rect rect) const;

    // The same pixels, stretchable: drawn into a rect, the insets (points)
    // keep their size and only the middle stretches. Negative or non-finite
    // insets count as 0.
    std::shared_ptr<Image> resizableImage(EdgeInsets capInsets) const;
    const EdgeInsets& capInsets() const { return capInsets_; }

    // The same pixels drawn as a template: image views fill the picture's
    // shape (its alpha) with their tint colour instead of its own colours.
    std::shared_ptr<Image> templateImage() const;
    bool isTemplate() const { return template_; }

    // Un-premultiplied colour of a pixel; clear outside the image.
    Color colorAt(int pixelX, int pixelY) const;

    // Never the same for two images of one run, even when one is made where
    // another was freed: with the pixels never changing, what was drawn
    // from one image can be kept under it.
    std::uint64_t identity() const { return identity_; }

    // The pixels as a Cairo surface, for the drawing layer.
    _cairo_surface* cairoSurface() const { return surface_; }
    // The pixels halved `levels` times (at least 1 pixel a side), made once
    // and kept with the image; 0 gives the own surface. Drawing far smaller
    // than its pixels from a reduction reads a few pixels per output pixel
    // instead of a wide filter over all of them (an avatar of 300 pixels in
    // a 40-point row). The image keeps the surface; for the drawing layer.
    _cairo_surface* reducedSurface(int levels) const;
    // Takes ownership of an image surface (ARGB32); for the drawing layer.
    static std::shared_ptr<Image> adoptSurface(_cairo_surface* surface, double scale);

private:
    Image(_cairo_surface* surface, double scale);

    _cairo_surface* surface_ = nullptr;
    std::uint64_t identity_ = 0;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    double scale_ = 1;
    EdgeInsets capInsets_;
    bool template_ = false;
    mutable std::mutex reducedLock_;
    mutable std::vector<_cairo_surface*> reduced_;
};

} // namespace platform
