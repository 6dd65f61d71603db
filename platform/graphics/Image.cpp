/*
 * Turns PNG and JPEG bytes into Cairo ARGB32 bitmaps held by Image, and turns those back into
 * encoded data, files, scaled or cropped copies and single colours. Input is recognised by its
 * first bytes, checked for size from its header, decoded to a surface and passed to adoptSurface,
 * which takes over the caller's reference even when it fails. Images that differ only in insets or
 * the template flag share one surface by reference count, while scaledTo and croppedTo draw into a
 * new one. Halved copies are built on demand under a lock. Failure shows as null or an empty
 * string.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegHeader.h"

#include <cairo/cairo.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform {

namespace {

// Cairo's own ceiling per side; beyond a total of 64 M pixels (256 MB) a
// decode or canvas is refused rather than exhausting memory.

bool acceptableSize(long long w, long long h) { return w >= 0 && h >= 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && w * h <= kMaxBitmapPixels; }

// NaN, infinity, zero and negative scales all become 1, so later multiplications by the scale stay
// meaningful.
double sanitizedScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1; }

// Cairo reports failure through an error surface rather than a null pointer; this turns it into
// null so callers need a single test. The pixels of a new surface start transparent.
cairo_surface_t* newSurface(int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// The read position in the encoded bytes between Cairo's calls to readChunk. The view does not own
// the data, which must outlive the decode.
struct ReadCursor {
    std::string_view data;
    std::size_t offset = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length)
{
    auto* cursor = static_cast<ReadCursor*>(closure);
    // The offset never passes the size, so the subtraction cannot wrap. Cairo wants the full
    // length or an error, hence a short remainder is refused rather than copied in part.
    if (cursor->data.size() - cursor->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, cursor->data.data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

bool looksLikePng(std::string_view b) { return b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }
bool looksLikeJpeg(std::string_view b) { return b.size() >= 3 && b.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3); }

// Reads the dimensions straight from the header so that an oversized picture is turned away before
// Cairo allocates memory for it.
bool pngDimensionsAcceptable(std::string_view b)
{
    // IHDR follows the signature: length(4) "IHDR" width(4) height(4), big-endian.
    if (b.size() < 24 || b.substr(12, 4) != "IHDR")
        return false;
    // Each byte goes through uint8_t first because char may be signed, and a byte of 0x80 or more
    // would otherwise extend its sign over the higher bytes. Bytes 00 00 01 2C give 300.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16)
            | (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
    };
    return acceptableSize(be32(16), be32(20));
}

cairo_surface_t* decodePng(std::string_view bytes)
{
    if (!pngDimensionsAcceptable(bytes))
        return nullptr;
    ReadCursor cursor { bytes, 0 };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readChunk, &cursor);
    // Even a failed read returns a surface object, which has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Cairo hands back RGB24 for opaque images; keep one format throughout.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        cairo_surface_t* argb = newSurface(w, h);
        // Painting the opaque source over transparent pixels sets alpha to 255 throughout. If no
        // surface could be made, the original is still released and null is returned.
        if (argb) {
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_surface_destroy(s);
        s = argb;
    }
    return s;
}

// A decoder warning is tolerated when the data still ends with the
// end-of-image marker (cameras add stray bytes); a file cut short is refused.
bool endsWithEndOfImage(std::string_view b)
{
    std::size_t at = b.rfind(std::string_view("\xFF\xD9", 2));
    return at != std::string_view::npos && at >= b.size() / 2 && b.size() - at <= 4096;
}

// What a JPEG of w x h pixels is decoded to for a picture of `need`
// fitted (or filled) into it: the decoder's smallest reduction (1/2, 1/4,
// 1/8, in its own rounding) still at least that large; the full size when
// nothing is asked.
struct JpegTarget {
    // Pixels, not points; decodeJpeg uses them as the size of both the surface and the decoder's
    // output.
    int width;
    int height;
};

// Needs w and h above zero, as it divides by them. For a 4000 x 3000 JPEG and a need of 500 x 500,
// fitting takes the smaller factor, 0.125, and 1/8 gives 500 x 375. Filling takes the larger,
// about 0.167, for which 1/8 is too small, so 1/4 gives 1000 x 750.
JpegTarget jpegTarget(int w, int h, const std::optional<Image::Cover>& need)
{
    if (!need || need->width <= 0 || need->height <= 0)
        return { w, h };
    const double fx = double(need->width) / w, fy = double(need->height) / h;
    const double factor = need->fill ? std::max(fx, fy) : std::min(fx, fy);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // Starting from the full size means that a need larger than the picture, which no reduction
    // meets, decodes it unreduced.
    JpegTarget best { w, h };
    for (int i = 0; factors && i < count; ++i) {
        const auto& f = factors[i];
        // The decoder also offers enlargements; those are passed over, as are reductions below the
        // wanted factor.
        if (f.num > f.denom || double(f.num) / f.denom < factor)
            continue;
        const int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
        if (sw >= std::ceil(w * factor) && sh >= std::ceil(h * factor) && sw < best.width)
            best = { sw, sh };
    }
    return best;
}

// Reads the header, picks the target size and decodes directly into the surface's memory. The
// decoder handle is released on each path after it is created, and the surface is either returned
// or destroyed.
cairo_surface_t* decodeJpeg(std::string_view bytes, const std::optional<Image::Cover>& need = std::nullopt)
{
    tjhandle tj = tjInitDecompress();
    if (!tj)
        return nullptr;
    cairo_surface_t* result = nullptr;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    auto size = static_cast<unsigned long>(bytes.size());
    if (tjDecompressHeader3(tj, data, size, &w, &h, &subsampling, &colorspace) == 0 && w > 0 && h > 0
        && acceptableSize(w, h)) {
        // The decoder reduces to the size it is given.
        const JpegTarget target = jpegTarget(w, h, need);
        w = target.width;
        h = target.height;
        cairo_surface_t* s = newSurface(w, h);
        if (s) {
            // Cairo requires a flush before its pixels are written from outside, and mark_dirty
            // afterwards so that it does not rely on what it knew of them before.
            cairo_surface_flush(s);
            // Cairo's ARGB32 is native-endian 0xAARRGGBB; opaque JPEG pixels
            // need no premultiplication.
            int format = (std::endian::native == std::endian::little) ? TJPF_BGRA : TJPF_ARGB;
            int rc = tjDecompress2(tj, data, size, cairo_image_surface_get_data(s), w,
                cairo_image_surface_get_stride(s), h, format, 0);
            bool ok = rc == 0 || (tjGetErrorCode(tj) == TJERR_WARNING && endsWithEndOfImage(bytes));
            if (ok) {
                cairo_surface_mark_dirty(s);
                result = s;
            } else {
                cairo_surface_destroy(s);
            }
        }
    }
    tjDestroy(tj);
    return result;
}

// Divides the colour channels by alpha to undo premultiplication: 0x80400000 has alpha 128 and red
// 64, giving red 0.5 at alpha about 0.502. The limit of 1 covers a channel stored larger than its
// alpha.
Color unpremultiplied(std::uint32_t px)
{
    double a = ((px >> 24) & 0xff) / 255.0;
    // Without alpha there is no colour to recover, and the division below would be by zero.
    if (a <= 0)
        return Color::clear();
    auto ch = [&](int shift) { return std::min(1.0, ((px >> shift) & 0xff) / 255.0 / a); };
    return { ch(16), ch(8), ch(0), a };
}

} // namespace

// Takes over one reference to the surface, which the destructor drops. Callers must pass a valid
// image surface, since nothing is checked here.
Image::Image(cairo_surface_t* surface, double scale) : surface_(surface), scale_(sanitizedScale(scale))
{
    // Atomic because images may be created on several threads at once. Numbers start at 1, and
    // images sharing a surface still get different ones.
    static std::atomic<std::uint64_t> lastIdentity { 0 };
    identity_ = ++lastIdentity;
    pixelWidth_ = cairo_image_surface_get_width(surface);
    pixelHeight_ = cairo_image_surface_get_height(surface);
}

// This drops references only: a surface shared with a template or resizable image lives on until
// the last holder lets go. The halved surfaces belong to this image alone.
Image::~Image()
{
    for (auto* reduced : reduced_)
        cairo_surface_destroy(reduced);
    cairo_surface_destroy(surface_);
}

// Level 1 is half size, level 2 a quarter and so on, each made from the one before and kept. The
// result stays owned by the image, so callers must not destroy it or use it after the image is
// gone.
cairo_surface_t* Image::reducedSurface(int levels) const
{
    if (levels <= 0)
        return surface_;
    // Held while the levels are built, so two threads asking at once do not build the same level
    // twice or disturb the vector.
    std::lock_guard hold(reducedLock_);
    while (int(reduced_.size()) < levels) {
        cairo_surface_t* from = reduced_.empty() ? surface_ : reduced_.back();
        const int fw = cairo_image_surface_get_width(from), fh = cairo_image_surface_get_height(from);
        // A single pixel cannot be halved further, so a deeper level gets the last one there is.
        if (fw <= 1 && fh <= 1)
            return from;
        // Odd sides round up: 5 x 3 becomes 3 x 2, then 2 x 1, then 1 x 1.
        const int w = std::max(1, (fw + 1) / 2), h = std::max(1, (fh + 1) / 2);
        cairo_surface_t* to = newSurface(w, h);
        // Out of memory, the caller gets the smallest level available, which is larger than asked
        // for but shows the same picture.
        if (!to)
            return from;
        cairo_t* cr = cairo_create(to);
        // The ratio comes from the rounded sizes, so the whole source exactly fills the target: 5
        // to 3 pixels scales by 0.6, not 0.5.
        cairo_scale(cr, double(w) / fw, double(h) / fh);
        cairo_set_source_surface(cr, from, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(to);
        reduced_.push_back(to);
    }
    return reduced_[std::size_t(levels) - 1];
}

std::shared_ptr<Image> Image::templateImage() const
{
    // The pixels never change once handed out, so both images share them.
    auto shared = adoptSurface(cairo_surface_reference(surface_), scale_);
    if (shared) {
        shared->capInsets_ = capInsets_;
        shared->template_ = true;
    }
    return shared;
}

// Owns the surface from the moment of the call: a surface in error or of another type is destroyed
// here, so callers must not release it after a null result. Only image surfaces pass, because the
// rest of the class reads pixels directly.
std::shared_ptr<Image> Image::adoptSurface(cairo_surface_t* surface, double scale)
{
    if (!surface)
        return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    return std::shared_ptr<Image>(new Image(surface, scale));
}

std::shared_ptr<Image> Image::create(int pixelWidth, int pixelHeight, double scale)
{
    // Sizes of zero or less become one pixel, so an image made here has at least one pixel to draw
    // on.
    int w = std::max(pixelWidth, 1), h = std::max(pixelHeight, 1);
    if (!acceptableSize(w, h))
        return nullptr;
    return adoptSurface(newSurface(w, h), scale);
}

// Rounds up so that a partly covered pixel still gets room: 10.2 points at scale 2 are 20.4, so 21
// pixels.
int bitmapPixels(double points, double scale)
{
    if (!std::isfinite(points) || points <= 0)
        return 0;
    // The small subtraction absorbs floating-point error: a product that lands a hair above 7
    // stays 7 instead of becoming 8. The limit is applied before the cast, as a huge double does
    // not fit an int.
    return int(std::min(std::ceil(points * scale - 1e-9), double(kMaxBitmapSide)));
}

std::shared_ptr<Image> Image::solid(Size size, Color color, double scale)
{
    scale = sanitizedScale(scale);
    int w = bitmapPixels(size.width, scale), h = bitmapPixels(size.height, scale);
    // An empty or non-finite size yields a square of about one point instead of no image: 2 x 2
    // pixels at scale 2.
    if (w == 0 || h == 0)
        w = h = int(std::ceil(scale));
    auto image = create(w, h, scale);
    if (!image)
        return nullptr;
    cairo_t* cr = cairo_create(image->surface_);
    // SOURCE replaces the pixels, alpha included, instead of blending with what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface_);
    return image;
}

// Parses the header without decoding any pixels. Sizes that decodeJpeg would refuse give nothing
// here as well.
std::optional<std::pair<int, int>> jpegPixelSize(std::string_view bytes)
{
    if (bytes.size() < 3 || bytes.substr(0, 3) != std::string_view("\xFF\xD8\xFF", 3))
        return std::nullopt;
    tjhandle tj = tjInitDecompress();
    if (!tj)
        return std::nullopt;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    std::optional<std::pair<int, int>> size;
    if (tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(bytes.data()),
            static_cast<unsigned long>(bytes.size()), &w, &h, &subsampling, &colorspace)
            == 0
        && w > 0 && h > 0 && acceptableSize(w, h))
        size = std::make_pair(w, h);
    tjDestroy(tj);
    return size;
}

std::shared_ptr<Image> Image::fromData(std::string_view bytes, double scale)
{
    cairo_surface_t* s = nullptr;
    if (looksLikePng(bytes))
        s = decodePng(bytes);
    else if (looksLikeJpeg(bytes))
        s = decodeJpeg(bytes);
    return s ? adoptSurface(s, scale) : nullptr;
}

// Only JPEG can be decoded at a reduced size; other data takes the ordinary path at full size and
// ignores the need. Both paths give scale 1.
std::shared_ptr<Image> Image::fromData(std::string_view bytes, const Cover& need)
{
    if (looksLikeJpeg(bytes) && !looksLikePng(bytes)) {
        cairo_surface_t* s = decodeJpeg(bytes, need);
        return s ? adoptSurface(s, 1) : nullptr;
    }
    return fromData(bytes);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    double scale = 1;
    std::string stem = name.substr(0, name.find_last_of('.'));
    if (stem.ends_with("@2x"))
        scale = 2;
    else if (stem.ends_with("@3x"))
        scale = 3;
    return fromData(buffer.str(), scale);
}

std::string Image::pngData() const
{
    std::string out;
    if (pixelWidth_ == 0 || pixelHeight_ == 0)
        return out;
    // Screenshots are written constantly by tests and tools: encode with the
    // fastest zlib level and one cheap row filter rather than Cairo's default.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row(std::size_t(pixelWidth_) * 4);
    // libpng reports errors by jumping back here, so a failure at any later step releases its
    // structures and returns an empty string instead of a truncated PNG.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    // Encoded bytes are appended to the string as libpng produces them. The flush callback has
    // nothing to do, but passing one keeps libpng from using its default, which expects a file.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(pixelWidth_), png_uint_32(pixelHeight_), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < pixelHeight_; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < pixelWidth_; ++x) {
            // Cairo keeps premultiplied native-endian ARGB; PNG wants straight RGBA.
            std::uint32_t px = src[x];
            unsigned a = px >> 24;
            unsigned char* o = row.data() + 4 * x;
            // Opaque pixels are already straight, and alpha 0 must not reach the division.
            if (a == 255 || a == 0) {
                o[0] = (px >> 16) & 0xff;
                o[1] = (px >> 8) & 0xff;
                o[2] = px & 0xff;
            } else {
                // Adding half of alpha rounds to nearest: channel 64 at alpha 128 is (16320 + 64)
                // / 128 = 128.
                o[0] = static_cast<unsigned char>((((px >> 16) & 0xff) * 255 + a / 2) / a);
                o[1] = static_cast<unsigned char>((((px >> 8) & 0xff) * 255 + a / 2) / a);
                o[2] = static_cast<unsigned char>(((px & 0xff) * 255 + a / 2) / a);
            }
            o[3] = static_cast<unsigned char>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// JPEG has no alpha, so the image is flattened before compression. Any failure in the encoder
// gives an empty string.
std::string Image::jpegData(double quality) const
{
    if (pixelWidth_ == 0 || pixelHeight_ == 0)
        return {};
    // Quality runs from 0 to 1 and maps to 1 to 100: 0.8 becomes 80 and 0 becomes 1, the encoder's
    // lowest. NaN or infinity falls back to 60.
    int q = std::isfinite(quality) ? int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)) : 60;
    q = std::clamp(q, 1, 100);
    // Flatten onto white in a 32-bit RGBX buffer, which TurboJPEG reads directly.
    std::vector<unsigned char> rgb(std::size_t(pixelWidth_) * pixelHeight_ * 3);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < pixelHeight_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        unsigned char* out = rgb.data() + std::size_t(y) * pixelWidth_ * 3;
        for (int x = 0; x < pixelWidth_; ++x) {
            std::uint32_t px = row[x];
            unsigned a = px >> 24;
            // Premultiplied over white: c + (1 - a).
            out[3 * x] = static_cast<unsigned char>(std::min(255u, ((px >> 16) & 0xff) + 255 - a));
            // Black at alpha 128 becomes 0 + 255 - 128 = 127, a mid grey. The limit keeps a
            // channel larger than its alpha from wrapping around.
            out[3 * x + 1] = static_cast<unsigned char>(std::min(255u, ((px >> 8) & 0xff) + 255 - a));
            out[3 * x + 2] = static_cast<unsigned char>(std::min(255u, (px & 0xff) + 255 - a));
        }
    }
    tjhandle tj = tjInitCompress();
    if (!tj)
        return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    std::string result;
    if (tjCompress2(tj, rgb.data(), pixelWidth_, pixelWidth_ * 3, pixelHeight_, TJPF_RGB, &jpeg, &size, TJSAMP_420, q,
            TJFLAG_ACCURATEDCT)
        == 0)
        result.assign(reinterpret_cast<const char*>(jpeg), size);
    // The encoder allocated this buffer itself, so it must be freed with its own function; a null
    // pointer left by a failure is accepted.
    tjFree(jpeg);
    tjDestroy(tj);
    return result;
}

bool Image::writePng(const std::string& path) const
{
    std::string png = pngData();
    // Checked before the file is opened, since opening truncates: a failed encode leaves an
    // existing file as it was.
    if (png.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), std::streamsize(png.size()));
    // Flushing first brings out write errors, such as a full disk, that would otherwise still sit
    // in the buffer when the result is returned.
    return bool(out.flush());
}

// The size is in points and is met exactly, without keeping proportions: 20 x 10 points at scale 2
// give 40 x 20 pixels. The result keeps the scale but not the cap insets or template flag.
std::shared_ptr<Image> Image::scaledTo(Size size) const
{
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.isEmpty())
        return nullptr;
    double w = std::round(size.width * scale_), h = std::round(size.height * scale_);
    // A size that rounds to no pixels is refused here, because create() would raise it to one.
    if (w < 1 || h < 1 || !acceptableSize((long long)w, (long long)h))
        return nullptr;
    auto image = create(int(w), int(h), scale_);
    if (!image)
        return nullptr;
    cairo_t* cr = cairo_create(image->surface_);
    // Uses the rounded pixel sizes, so the picture reaches the last row and column of the target.
    cairo_scale(cr, w / std::max(1, pixelWidth_), h / std::max(1, pixelHeight_));
    cairo_set_source_surface(cr, surface_, 0, 0);
    // Pad, so edge pixels are not blended with transparency when enlarging.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface_);
    return image;
}

// Takes the rect in points and cuts it to the image; a rect that lies outside gives null.
std::shared_ptr<Image> Image::croppedTo(Rect rect) const
{
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return nullptr;
    // Edges are rounded rather than the width, so crops sharing an edge neither overlap nor leave
    // a gap. At scale 2, x 1.3 and width 2 run from 2.6 to 6.6, which become pixels 3 to 7.
    double x0 = std::max(0.0, std::round(rect.minX() * scale_)), y0 = std::max(0.0, std::round(rect.minY() * scale_));
    double x1 = std::min(double(pixelWidth_), std::round(rect.maxX() * scale_));
    double y1 = std::min(double(pixelHeight_), std::round(rect.maxY() * scale_));
    if (x1 <= x0 || y1 <= y0)
        return nullptr;
    auto image = create(int(x1 - x0), int(y1 - y0), scale_);
    if (!image)
        return nullptr;
    cairo_t* cr = cairo_create(image->surface_);
    // Shifting the source by whole pixels puts x0, y0 at the target's corner, so the pixels are
    // copied without resampling.
    cairo_set_source_surface(cr, surface_, -x0, -y0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface_);
    return image;
}

std::shared_ptr<Image> Image::resizableImage(EdgeInsets capInsets) const
{
    // Negative, zero and non-finite insets become 0, so readers of the insets need not check for
    // them.
    auto usable = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    // The extra reference lets both images hold the same pixels, and each destructor drops its
    // own.
    auto image = std::shared_ptr<Image>(new Image(cairo_surface_reference(surface_), scale_));
    image->capInsets_ = { usable(capInsets.top), usable(capInsets.left), usable(capInsets.bottom),
        usable(capInsets.right) };
    return image;
}

// Coordinates are pixels, not points, counted from the top left. Outside the image the answer is
// the clear colour, so callers may probe past the edges.
Color Image::colorAt(int pixelX, int pixelY) const
{
    if (pixelX < 0 || pixelY < 0 || pixelX >= pixelWidth_ || pixelY >= pixelHeight_)
        return Color::clear();
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    return unpremultiplied(reinterpret_cast<const std::uint32_t*>(data + std::size_t(pixelY) * stride)[pixelX]);
}

} // namespace platform
