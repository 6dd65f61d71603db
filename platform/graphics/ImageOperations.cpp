/*
 * Makes new pictures from existing ones through Cairo and compresses them to JPEG with TurboJPEG.
 * The resizing, framing and tinting functions pass a drawing callback to one helper that checks
 * the size, creates a transparent canvas at the source's scale and runs the callback on it.
 * Thumbnails and shadows chain several such steps and pass on the null of a step that fails. Only
 * the blur writes pixels directly, on a canvas no caller has received yet, so pictures already
 * handed out stay unchanged. The byte-limited JPEG search tries qualities first and then shrinks
 * the picture.
 */
#include "platform/graphics/ImageOperations.h"

#include <cairo/cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {

namespace imageops {

constexpr double kPi = 3.14159265358979323846;

// The sides are checked before the product, so the multiplication cannot overflow. Both limits
// matter: 8192 by 8192 is exactly the pixel limit and passes, while 32767 by 32767 passes the side
// test and fails on pixels.
bool acceptablePixels(long long w, long long h)
{
    return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && w * h <= kMaxBitmapPixels;
}

// Draws the source into a fresh transparent image of the given pixels; the
// callback sets up the context (transform, clip) before the paint.
template <typename Setup>
std::shared_ptr<Image> drawInto(const Image& source, int w, int h, Setup setup)
{
    // Image::create would raise a side below 1 to 1, so an empty size has to be refused here to
    // give nullptr.
    if (!acceptablePixels(w, h))
        return nullptr;
    auto out = Image::create(w, h, source.scale());
    if (!out)
        return nullptr;
    cairo_t* cr = cairo_create(out->cairoSurface());
    setup(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out->cairoSurface());
    return out;
}

// The offset is in target pixels and the factors are target pixels per source pixel. The rectangle
// is in source pixels because it follows the scaling; it also bounds the fill, since padding would
// otherwise smear the edge pixels over the rest of the canvas.
void paintSource(cairo_t* cr, const Image& source, double x, double y, double sx, double sy)
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, source.cairoSurface(), 0, 0);
    // Pad, so a resampled picture's edges do not fade into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, source.pixelWidth(), source.pixelHeight());
    cairo_fill(cr);
    cairo_restore(cr);
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    cairo_new_path(cr);
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Each arc starts where the straight side from the previous one ends, and Cairo draws that
    // side itself. Starting at the top right and going clockwise leaves the top edge for the
    // closing line.
    cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// One pass of a box blur of radius r over every channel of premultiplied
// pixels, along rows (step 1) or columns (step = row length in pixels).
void boxBlurPass(std::uint32_t* pixels, int count, int lines, std::size_t step, std::size_t lineStep, int r,
    std::vector<std::uint32_t>& scratch)
{
    scratch.resize(std::size_t(count));
    const int window = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        std::uint32_t* base = pixels + std::size_t(line) * lineStep;
        // Works from a copy of the line, because the results overwrite pixels whose old values
        // must still be subtracted when they leave the window.
        for (int i = 0; i < count; ++i)
            scratch[std::size_t(i)] = base[std::size_t(i) * step];
        int sum[4] = {};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= count)
                return;
            std::uint32_t px = scratch[std::size_t(i)];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * int((px >> (8 * c)) & 0xff);
        };
        // Fills the window around pixel 0. After each pixel one value leaves and one enters, so
        // the cost does not grow with r: with r = 1, moving from pixel 5 to 6 drops 4 and adds 7.
        // Positions off the line add nothing but still count in the divisor, so edges fade to
        // clear.
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < count; ++i) {
            std::uint32_t px = 0;
            // Half the window is added to round to nearest: a sum of 5 over 3 pixels gives (5 + 1)
            // / 3 = 2. All channels round alike, so no colour ends up above its alpha.
            for (int c = 0; c < 4; ++c)
                px |= std::uint32_t(std::clamp((sum[c] + window / 2) / window, 0, 255)) << (8 * c);
            base[std::size_t(i) * step] = px;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// Changes the image in place, so it may only be given one that has not been handed out. A
// deviation of 10 gives radius 10 and a variance of 3 * 440 / 12 = 110 against the wanted 100; one
// below about 0.87 rounds to radius 0 and leaves the pixels as they are.
void blur(Image& image, double sigmaPixels)
{
    // Three box passes approach a Gaussian: each adds (w² - 1) / 12 to the
    // variance, w = 2r + 1.
    int r = int(std::lround((std::sqrt(4 * sigmaPixels * sigmaPixels + 1) - 1) / 2));
    if (r <= 0)
        return;
    cairo_surface_t* s = image.cairoSurface();
    cairo_surface_flush(s);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(s)) / 4;
    const int w = image.pixelWidth(), h = image.pixelHeight();
    std::vector<std::uint32_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        // Rows first, then columns: the second call swaps count with lines and step with line
        // step, so the same code walks down the picture.
        boxBlurPass(data, w, h, 1, stride, r, scratch);
        boxBlurPass(data, h, w, stride, 1, r, scratch);
    }
    // Cairo has to be told that its pixels were changed behind its back, or it may go on using
    // what it cached.
    cairo_surface_mark_dirty(s);
}

// Flattens the pixels onto white once, then encodes at any quality: the
// search for a size tries several on the same picture.
class JpegEncoder {
public:
    explicit JpegEncoder(const Image& image) : w_(image.pixelWidth()), h_(image.pixelHeight())
    {
        cairo_surface_t* s = image.cairoSurface();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        rgb_.resize(std::size_t(w_) * std::size_t(h_) * 3);
        for (int y = 0; y < h_; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
            unsigned char* out = rgb_.data() + std::size_t(y) * std::size_t(w_) * 3;
            for (int x = 0; x < w_; ++x) {
                const std::uint32_t px = row[x];
                // Half-transparent black has alpha 128 and colour 0, so 127 is added and it
                // becomes mid grey; a fully clear pixel becomes 255, white.
                const unsigned clear = 255 - (px >> 24);
                // Premultiplied over white: c + (1 - a).
                out[3 * x] = static_cast<unsigned char>(std::min(255u, ((px >> 16) & 0xff) + clear));
                out[3 * x + 1] = static_cast<unsigned char>(std::min(255u, ((px >> 8) & 0xff) + clear));
                out[3 * x + 2] = static_cast<unsigned char>(std::min(255u, (px & 0xff) + clear));
            }
        }
        tj_ = tjInitCompress();
    }
    ~JpegEncoder()
    {
        if (tj_)
            tjDestroy(tj_);
    }
    // The destructor frees the compressor handle, so a copy would free it twice.
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Quality 1 to 100; empty when the encoder fails.
    std::string encode(int quality)
    {
        if (!tj_ || w_ <= 0 || h_ <= 0)
            return {};
        // A null buffer makes TurboJPEG allocate one itself. It must go back through tjFree,
        // whether or not compression succeeded, after the bytes are copied out.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        std::string result;
        if (tjCompress2(tj_, rgb_.data(), w_, w_ * 3, h_, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT)
            == 0)
            result.assign(reinterpret_cast<const char*>(jpeg), size);
        tjFree(jpeg);
        return result;
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> rgb_;
    tjhandle tj_ = nullptr;
};

} // namespace imageops

bool canMakeBitmap(Size points, double scale)
{
    if (!std::isfinite(points.width) || !std::isfinite(points.height) || !std::isfinite(scale) || scale <= 0)
        return false;
    // Compared before converting, because bitmapPixels caps its result at the largest side: 40000
    // points at scale 1 would come back as 32767 and could pass.
    if (points.width <= 0 || points.height <= 0 || points.width * scale > kMaxBitmapSide
        || points.height * scale > kMaxBitmapSide)
        return false;
    return imageops::acceptablePixels(bitmapPixels(points.width, scale), bitmapPixels(points.height, scale));
}

std::shared_ptr<Image> imageAtScale(const Image& image, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return nullptr;
    // No pixels are copied. The new image takes over one reference to the surface, so an extra one
    // is taken here and the source keeps its own.
    return Image::adoptSurface(cairo_surface_reference(image.cairoSurface()), scale);
}

bool hasAlpha(const Image& image)
{
    cairo_surface_t* s = image.cairoSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.pixelHeight(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < image.pixelWidth(); ++x)
            if ((row[x] >> 24) != 0xff)
                return true;
    }
    return false;
}

std::shared_ptr<Image> transparentBorderImage(const Image& image, int borderPixels)
{
    if (borderPixels < 0)
        return nullptr;
    // Computed in long long so that a huge border cannot overflow int; the check then has to come
    // before the casts back.
    const long long w = image.pixelWidth() + 2LL * borderPixels, h = image.pixelHeight() + 2LL * borderPixels;
    if (!imageops::acceptablePixels(w, h))
        return nullptr;
    return imageops::drawInto(image, int(w), int(h), [&](cairo_t* cr) {
        cairo_set_source_surface(cr, image.cairoSurface(), borderPixels, borderPixels);
        cairo_paint(cr);
    });
}

std::shared_ptr<Image> roundedCornerImage(const Image& image, int cornerPixels, int borderPixels)
{
    if (cornerPixels < 0 || borderPixels < 0)
        return nullptr;
    const int w = image.pixelWidth(), h = image.pixelHeight();
    return imageops::drawInto(image, w, h, [&](cairo_t* cr) {
        // The picture is not moved or scaled, so the border hides its outer pixels instead of
        // adding to its size.
        imageops::roundedRectPath(cr, borderPixels, borderPixels, w - 2.0 * borderPixels, h - 2.0 * borderPixels,
            cornerPixels);
        cairo_clip(cr);
        cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
        cairo_paint(cr);
    });
}

std::shared_ptr<Image> resizedImage(const Image& image, int pixelWidth, int pixelHeight)
{
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return nullptr;
    const double sx = double(pixelWidth) / image.pixelWidth(), sy = double(pixelHeight) / image.pixelHeight();
    return imageops::drawInto(image, pixelWidth, pixelHeight,
        [&](cairo_t* cr) { imageops::paintSource(cr, image, 0, 0, sx, sy); });
}

std::shared_ptr<Image> resizedImageWithFit(const Image& image, ResizeFit fit, int boundsWidth, int boundsHeight)
{
    if (!imageops::acceptablePixels(boundsWidth, boundsHeight) || image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return nullptr;
    const double horizontal = double(boundsWidth) / image.pixelWidth();
    const double vertical = double(boundsHeight) / image.pixelHeight();
    // A 400 by 200 picture in 100 by 100 bounds has ratios 0.25 and 0.5: fitting gives 100 by 50,
    // filling 200 by 100.
    const double ratio = fit == ResizeFit::AspectFill ? std::max(horizontal, vertical) : std::min(horizontal, vertical);
    const double w = std::max(1.0, std::round(image.pixelWidth() * ratio));
    const double h = std::max(1.0, std::round(image.pixelHeight() * ratio));
    // Filling can far exceed the bounds: a 10000 by 1 strip filling 100 by 100 would be a million
    // pixels wide.
    if (!imageops::acceptablePixels((long long)w, (long long)h))
        return nullptr;
    return resizedImage(image, int(w), int(h));
}

std::shared_ptr<Image> thumbnailImage(const Image& image, int side, int borderPixels, int cornerPixels)
{
    if (borderPixels < 0 || cornerPixels < 0)
        return nullptr;
    auto covering = resizedImageWithFit(image, ResizeFit::AspectFill, side, side);
    if (!covering)
        return nullptr;
    // Whole-pixel offsets keep the copy from being resampled a second time.
    const double x = std::round((covering->pixelWidth() - side) / 2.0);
    const double y = std::round((covering->pixelHeight() - side) / 2.0);
    auto square = imageops::drawInto(*covering, side, side, [&](cairo_t* cr) {
        cairo_set_source_surface(cr, covering->cairoSurface(), -x, -y);
        cairo_paint(cr);
    });
    if (!square)
        return nullptr;
    // The border comes first because the rounding insets its clip by the same amount. With side 50
    // and border 5 the canvas is 60 and the clip runs from 5 to 55, right on the picture's edge.
    auto framed = borderPixels > 0 ? transparentBorderImage(*square, borderPixels) : square;
    if (!framed || (borderPixels == 0 && cornerPixels == 0))
        return framed;
    return roundedCornerImage(*framed, cornerPixels, borderPixels);
}

std::shared_ptr<Image> filledWithColor(const Image& image, Color color)
{
    return imageops::drawInto(image, image.pixelWidth(), image.pixelHeight(), [&](cairo_t* cr) {
        auto c = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
        cairo_set_source_rgba(cr, c(color.r), c(color.g), c(color.b), c(color.a));
        // The picture serves only as a mask: its alpha multiplies the colour's alpha and its own
        // colours are dropped.
        cairo_mask_surface(cr, image.cairoSurface(), 0, 0);
    });
}

double shadowMargin(double blur)
{
    if (!std::isfinite(blur) || blur <= 0)
        return 0;
    // The blur's deviation is half of `blur`, so this reaches three deviations: 5 points give 7.5,
    // rounded up to 8.
    return std::ceil(1.5 * blur);
}

std::shared_ptr<Image> shadowImage(const Image& image, Color color, double blur)
{
    if (!std::isfinite(blur) || blur < 0 || blur > kMaxBitmapSide)
        return nullptr;
    const double scale = image.scale();
    const long long margin = std::llround(shadowMargin(blur) * scale);
    const long long w = image.pixelWidth() + 2 * margin, h = image.pixelHeight() + 2 * margin;
    if (!imageops::acceptablePixels(w, h))
        return nullptr;
    auto shape = filledWithColor(image, color);
    if (!shape)
        return nullptr;
    auto out = imageops::drawInto(image, int(w), int(h), [&](cairo_t* cr) {
        cairo_set_source_surface(cr, shape->cairoSurface(), double(margin), double(margin));
        cairo_paint(cr);
    });
    // Points become pixels here: blur 4 at scale 2 is a deviation of 4 pixels and radius 4, whose
    // three passes reach 12 pixels, exactly the margin of 6 points.
    if (out)
        imageops::blur(*out, blur / 2 * scale);
    return out;
}

std::string jpegDataWithinBytes(const Image& image, std::size_t maxBytes)
{
    constexpr int kHighest = 90, kLowest = 30;
    if (maxBytes == 0)
        return {};
    std::shared_ptr<Image> smaller;
    const Image* current = &image;
    // Each round either fits by quality or shrinks the picture towards the
    // budget; a budget no JPEG can meet ends at one pixel.
    for (int round = 0; round < 32; ++round) {
        imageops::JpegEncoder encoder(*current);
        std::string best = encoder.encode(kHighest);
        if (best.empty())
            return {};
        if (best.size() <= maxBytes)
            return best;
        std::string lowest = encoder.encode(kLowest);
        if (lowest.size() <= maxBytes) {
            best = std::move(lowest);
            // `fits` is a quality known to fit, with its bytes in `best`, and `fails` one known to
            // be too big. Halving the gap from 30 to 90 takes at most six more encodings, assuming
            // size grows with quality.
            int fits = kLowest, fails = kHighest;
            while (fails - fits > 1) {
                const int mid = (fits + fails) / 2;
                std::string data = encoder.encode(mid);
                if (data.size() <= maxBytes) {
                    fits = mid;
                    best = std::move(data);
                } else {
                    fails = mid;
                }
            }
            return best;
        }
        if (current->pixelWidth() == 1 && current->pixelHeight() == 1)
            return {};
        // Bytes grow about with the pixels: aim a little under the budget.
        const double factor = std::min(0.9, std::sqrt(double(maxBytes) / double(lowest.size())) * 0.9);
        // With a budget of 10000 bytes and 40000 at the lowest quality, the factor is 0.5 * 0.9 =
        // 0.45, so 1000 pixels become 450. Rounding down makes even a side of 5 lose a pixel each
        // round.
        const int w = std::max(1, int(current->pixelWidth() * factor));
        const int h = std::max(1, int(current->pixelHeight() * factor));
        // The old picture is released only by this assignment, after the resize has finished
        // reading it through `current`.
        smaller = resizedImage(*current, w, h);
        if (!smaller)
            return {};
        current = smaller.get();
    }
    return {};
}

} // namespace platform
