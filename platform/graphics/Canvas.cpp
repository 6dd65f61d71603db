#include "platform/graphics/Canvas.h"

#include <cairo/cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <optional>
#include <vector>
#include <unordered_map>

#include "platform/graphics/TextEngine.h"

namespace platform {

namespace {

// Control-point distance that makes four cubic curves a circle.
constexpr double kCircleKappa = 0.5522847498307936;
// Cairo's good filter reads more than the nearest pixels only below this.
constexpr double kLeastUnfilteredScale = 0.75;

bool finite(double v) { return std::isfinite(v); }
bool finite(Point p) { return finite(p.x) && finite(p.y); }
bool finite(const Rect& r) { return finite(r.x()) && finite(r.y()) && finite(r.width()) && finite(r.height()); }
bool drawable(const Rect& r) { return finite(r) && r.width() > 0 && r.height() > 0; }

double usableRadius(const Rect& r, double radius)
{
    if (!finite(radius) || radius <= 0)
        return 0;
    return std::min(radius, std::min(r.width(), r.height()) / 2);
}

struct PixelRect {
    int x, y, width, height;
    bool operator==(const PixelRect&) const = default;
};

// The parts of stretched pictures (a chat bubble's corners, edges and
// middle), kept for the process, each in a surface of its own, and along an axis
// it is drawn smaller than its pixels (the caps of a picture of three pixels
// a point on a screen of two) already at the size it is drawn: drawing them
// then only copies or stretches, where the filter over every source pixel
// of each part cost a chat room a millisecond a bubble. Copies end where
// the part ends, so its padded edges sample only its own pixels, as a view
// into the picture would. Keyed by the picture's identity, never reused, so
// a freed picture's parts are only pushed out. Shared by every thread (the
// copies never change once made), so a worker drawing a picture ahead of
// its first screen readies its parts for the main thread.
class StretchPartCopies {
public:
    static constexpr std::size_t kMostParts = 144;
    static constexpr std::size_t kMostBytes = 8u << 20;
    // A part above this is drawn from the picture itself.
    static constexpr std::size_t kMostBytesOfOne = 1u << 20;

    // Never destroyed: a worker may still draw while the process ends.
    static StretchPartCopies& shared()
    {
        static auto* copies = new StretchPartCopies;
        return *copies;
    }

    // The part's pixels at `width` x `height`, a reference the caller
    // releases; nullptr when they cannot be made or are too large to keep.
    cairo_surface_t* part(const Image& image, const PixelRect& from, int width, int height)
    {
        const Key key { image.identity(), from, width, height };
        const std::size_t bytes = bytesOf(key);
        if (bytes > kMostBytesOfOne)
            return nullptr;
        {
            std::lock_guard hold(lock_);
            for (auto& e : entries_)
                if (e.key == key) {
                    e.used = ++tick_;
                    return cairo_surface_reference(e.surface);
                }
        }
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(copy);
            return nullptr;
        }
        cairo_surface_t* view = cairo_surface_create_for_rectangle(image.cairoSurface(), from.x, from.y, from.width, from.height);
        cairo_t* cr = cairo_create(copy);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_scale(cr, double(width) / from.width, double(height) / from.height);
        cairo_set_source_surface(cr, view, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(view);
        cairo_surface_flush(copy);
        // Two threads may have made the same part: the second copy is kept
        // as well and pushed out in time, both equal.
        std::lock_guard hold(lock_);
        while (!entries_.empty() && (entries_.size() >= kMostParts || bytes_ + bytes > kMostBytes)) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
            bytes_ -= bytesOf(oldest->key);
            cairo_surface_destroy(oldest->surface);
            entries_.erase(oldest);
        }
        entries_.push_back({ key, copy, ++tick_ });
        bytes_ += bytes;
        return cairo_surface_reference(copy);
    }

private:
    struct Key {
        std::uint64_t identity;
        PixelRect from;
        int width, height;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        cairo_surface_t* surface;
        std::uint64_t used;
    };
    static std::size_t bytesOf(const Key& key) { return std::size_t(key.width) * std::size_t(key.height) * 4; }

    std::mutex lock_;
    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    std::uint64_t tick_ = 0;
};

// Draws a stretchable image in nine parts: the corners keep their size, the
// edges stretch along one axis and the middle along both. Caps wider than
// the rect shrink in proportion.
void drawStretchedImage(cairo_t* cr, const Image& image, const Rect& rect, double alpha)
{
    const EdgeInsets& caps = image.capInsets();
    const Size own = image.size();
    const double s = image.scale();
    auto fit = [](double a, double b, double room) {
        double total = a + b;
        return total > room && total > 0 ? room / total : 1.0;
    };
    const double fx = std::min(fit(caps.left, caps.right, own.width), fit(caps.left, caps.right, rect.width()));
    const double fy = std::min(fit(caps.top, caps.bottom, own.height), fit(caps.top, caps.bottom, rect.height()));
    const double left = caps.left * fx, right = caps.right * fx, top = caps.top * fy, bottom = caps.bottom * fy;
    const double srcX[4] = { 0, left, own.width - right, own.width };
    const double srcY[4] = { 0, top, own.height - bottom, own.height };
    double dstX[4] = { rect.x(), rect.x() + left, rect.maxX() - right, rect.maxX() };
    double dstY[4] = { rect.y(), rect.y() + top, rect.maxY() - bottom, rect.maxY() };
    // Where two parts meet between device pixels, each covers only a share
    // of the shared pixel and the two shares together leave it lighter: a
    // faint seam. So the inner edges fall on whole device pixels.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0) {
        auto snap = [](double v, double mul, double off) { return (std::round(v * mul + off) - off) / mul; };
        for (double* edges : { dstX, dstY }) {
            const bool across = edges == dstX;
            const double mul = across ? m.xx : m.yy, off = across ? m.x0 : m.y0;
            edges[1] = std::clamp(snap(edges[1], mul, off), edges[0], edges[3]);
            edges[2] = std::clamp(snap(edges[2], mul, off), edges[1], edges[3]);
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const double sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
            const double dw = dstX[col + 1] - dstX[col], dh = dstY[row + 1] - dstY[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
                continue;
            // Each part samples only its own pixels, so a stretched middle
            // does not blend in the caps' colours at its ends.
            const double px = std::round(srcX[col] * s), py = std::round(srcY[row] * s);
            const double pw = std::round(srcX[col + 1] * s) - px, ph = std::round(srcY[row + 1] * s) - py;
            if (pw < 1 || ph < 1)
                continue;
            // Along an axis drawn smaller than its pixels onto a whole
            // number of device pixels, the part is taken at that size.
            auto deviceSize = [](double points, double mul, double pixels) {
                const double size = points * std::abs(mul);
                const double whole = std::round(size);
                return size < pixels * kLeastUnfilteredScale && whole >= 1 && std::abs(size - whole) < 1e-6 ? whole : pixels;
            };
            const bool aligned = m.xy == 0 && m.yx == 0;
            double tw = aligned ? deviceSize(dw, m.xx, pw) : pw, th = aligned ? deviceSize(dh, m.yy, ph) : ph;
            cairo_surface_t* part = StretchPartCopies::shared().part(image, { int(px), int(py), int(pw), int(ph) }, int(tw), int(th));
            if (!part) {
                part = cairo_surface_create_for_rectangle(image.cairoSurface(), px, py, pw, ph);
                tw = pw;
                th = ph;
            }
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, dstX[col], dstY[row], dw, dh);
            cairo_clip(cr);
            cairo_translate(cr, dstX[col], dstY[row]);
            cairo_scale(cr, dw / tw, dh / th);
            cairo_set_source_surface(cr, part, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
            cairo_surface_destroy(part);
        }
    }
}

// Scaled copies of pictures, kept per thread (a canvas may draw off the main
// thread): a screen drawn again draws its icons from them instead of
// filtering the picture again. Cairo's scaled pixels depend on where the
// picture lands, so a copy is kept under the picture's identity and the
// exact placement it was scaled for, and made only for a placement seen
// before (a list scrolling past does not pay for copies it never reuses).
// Bounded in count and bytes; the picture itself is not held, so one freed
// lives on only as its copies until they are pushed out.
class ScaledImageCopies {
public:
    struct Key {
        std::uint64_t identity;
        int levels;
        double xx, yy, x0, y0;
        int width, height;
        bool operator==(const Key&) const = default;
    };
    static constexpr std::size_t kMostBytes = 8u << 20;
    // A copy above this is not kept: it would push out all the others.
    static constexpr std::size_t kMostBytesOfOne = 1u << 20;
    static constexpr std::size_t kMostSeen = 256;

    ~ScaledImageCopies() { setMostKept(0); }

    static ScaledImageCopies& local()
    {
        thread_local ScaledImageCopies copies;
        return copies;
    }

    bool keeping() const { return mostKept_ > 0; }

    cairo_surface_t* find(const Key& key)
    {
        for (auto& e : entries_) {
            if (e.key == key) {
                e.used = ++tick_;
                return e.surface;
            }
        }
        return nullptr;
    }

    // Whether the placement was drawn before; remembered when not.
    bool seenBefore(const Key& key)
    {
        if (std::find(seen_.begin(), seen_.end(), key) != seen_.end())
            return true;
        if (seen_.size() >= kMostSeen)
            seen_.erase(seen_.begin());
        seen_.push_back(key);
        return false;
    }

    // Takes the copy over.
    void keep(const Key& key, cairo_surface_t* copy)
    {
        const std::size_t bytes = bytesOf(key);
        while (!entries_.empty() && (entries_.size() >= mostKept_ || bytes_ + bytes > kMostBytes))
            dropLeastUsed();
        entries_.push_back({ key, copy, ++tick_ });
        bytes_ += bytes;
        seen_.erase(std::remove(seen_.begin(), seen_.end(), key), seen_.end());
    }

    std::size_t kept() const { return entries_.size(); }

    void setMostKept(std::size_t count)
    {
        mostKept_ = count;
        while (entries_.size() > mostKept_)
            dropLeastUsed();
        if (count == 0)
            seen_.clear();
    }

    static std::size_t bytesOf(const Key& key) { return std::size_t(key.width) * std::size_t(key.height) * 4; }

private:
    struct Entry {
        Key key;
        cairo_surface_t* surface;
        std::uint64_t used;
    };

    void dropLeastUsed()
    {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
        bytes_ -= bytesOf(oldest->key);
        cairo_surface_destroy(oldest->surface);
        entries_.erase(oldest);
    }

    std::vector<Entry> entries_;
    std::vector<Key> seen_;
    std::size_t bytes_ = 0;
    std::size_t mostKept_ = 64;
    std::uint64_t tick_ = 0;
};

// The whole device pixel `v` lies on, if it lies on one.
std::optional<double> wholeDevicePixel(double v)
{
    const double r = std::round(v);
    if (!std::isfinite(v) || std::abs(v - r) > 1e-9)
        return std::nullopt;
    return r;
}

// The picture's pixels (or a reduction of them) scaled into the rect.
void paintScaledImage(cairo_t* cr, cairo_surface_t* source, const Rect& rect, double alpha)
{
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, rect.x(), rect.y());
    cairo_scale(cr, rect.width() / cairo_image_surface_get_width(source), rect.height() / cairo_image_surface_get_height(source));
    cairo_set_source_surface(cr, source, 0, 0);
    // Pad, so a scaled image's edges are not blended with transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

} // namespace

// MARK: Path

void Path::moveTo(Point p)
{
    if (finite(p))
        ops_.push_back({ Op::Move, { p.x, p.y } });
}

void Path::lineTo(Point p)
{
    if (finite(p))
        ops_.push_back({ Op::Line, { p.x, p.y } });
}

void Path::curveTo(Point c1, Point c2, Point end)
{
    if (finite(c1) && finite(c2) && finite(end))
        ops_.push_back({ Op::Curve, { c1.x, c1.y, c2.x, c2.y, end.x, end.y } });
}

void Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (finite(center) && finite(radius) && radius >= 0 && finite(startAngle) && finite(endAngle))
        ops_.push_back({ clockwise ? Op::ArcCw : Op::ArcCcw, { center.x, center.y, radius, startAngle, endAngle } });
}

void Path::addRect(const Rect& r)
{
    if (!finite(r))
        return;
    moveTo(r.origin);
    lineTo({ r.maxX(), r.minY() });
    lineTo({ r.maxX(), r.maxY() });
    lineTo({ r.minX(), r.maxY() });
    close();
}

void Path::addRoundedRect(const Rect& r, double radius)
{
    if (!finite(r))
        return;
    double rad = usableRadius(r, radius);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    constexpr double pi = M_PI;
    moveTo({ r.minX() + rad, r.minY() });
    arc({ r.maxX() - rad, r.minY() + rad }, rad, -pi / 2, 0);
    arc({ r.maxX() - rad, r.maxY() - rad }, rad, 0, pi / 2);
    arc({ r.minX() + rad, r.maxY() - rad }, rad, pi / 2, pi);
    arc({ r.minX() + rad, r.minY() + rad }, rad, pi, 3 * pi / 2);
    close();
}

void Path::addEllipse(const Rect& r)
{
    if (!finite(r))
        return;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    double kx = rx * kCircleKappa, ky = ry * kCircleKappa;
    moveTo({ cx + rx, cy });
    curveTo({ cx + rx, cy + ky }, { cx + kx, cy + ry }, { cx, cy + ry });
    curveTo({ cx - kx, cy + ry }, { cx - rx, cy + ky }, { cx - rx, cy });
    curveTo({ cx - rx, cy - ky }, { cx - kx, cy - ry }, { cx, cy - ry });
    curveTo({ cx + kx, cy - ry }, { cx + rx, cy - ky }, { cx + rx, cy });
    close();
}

void Path::close()
{
    if (!ops_.empty())
        ops_.push_back({ Op::Close, {} });
}

namespace {

struct MappedPixels {
    void* base;
    std::size_t length;
};

void unmapPixels(MappedPixels* mapping)
{
    munmap(mapping->base, mapping->length);
    delete mapping;
}

// The pages of the bitmap let go last, kept for the next one of that size:
// a screen drawn again into a new bitmap finds them already there rather
// than having them faulted in and zeroed anew.
std::mutex keptPixelsLock;
MappedPixels* keptPixels = nullptr;

void releasePixels(void* data)
{
    auto* mapping = static_cast<MappedPixels*>(data);
    {
        std::lock_guard hold(keptPixelsLock);
        std::swap(keptPixels, mapping);
    }
    if (mapping)
        unmapPixels(mapping);
}

MappedPixels* takeKeptPixels(std::size_t length)
{
    std::lock_guard hold(keptPixelsLock);
    if (!keptPixels || keptPixels->length != length)
        return nullptr;
    return std::exchange(keptPixels, nullptr);
}

// A bitmap of a screen's size or more lives in pages mapped for it alone, in
// huge pages where the system gives them on request: taken 4 KiB at a time,
// a phone screen's bitmap faulted in a thousand pages at its first drawing,
// which cost a launch's first frame more than the drawing did. `zeroed`
// when the bitmap must start transparent. Nothing for a smaller bitmap or
// when no mapping is had: Cairo allocates it then.
cairo_surface_t* mappedSurface(int w, int h, bool zeroed)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    if (w <= 0 || h <= 0 || stride <= 0)
        return nullptr;
    const std::size_t bytes = std::size_t(stride) * std::size_t(h);
    if (bytes < kHugePage)
        return nullptr;
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // A huge page more, to start on a huge page's boundary.
    const std::size_t length = whole + kHugePage;
    MappedPixels* mapping = takeKeptPixels(length);
    const bool reused = mapping != nullptr;
    if (!mapping) {
        void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        mapping = new MappedPixels { base, length };
    }
    auto* pixels = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<std::uintptr_t>(mapping->base) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1));
    if (!reused) {
        // Only advice: without huge pages the bitmap works the same.
        madvise(pixels, whole, MADV_HUGEPAGE);
    } else if (zeroed) {
        // Fresh pages come zeroed; kept ones hold the last drawing.
        std::memset(pixels, 0, bytes);
    }
    static cairo_user_data_key_t mapped;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface, &mapped, mapping, releasePixels) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmapPixels(mapping);
        return nullptr;
    }
    return surface;
}

} // namespace

// MARK: Canvas

Canvas::Canvas(Size points, double scale) : size_(points), scale_(finite(scale) && scale > 0 ? scale : 1)
{
    int w = bitmapPixels(points.width, scale_), h = bitmapPixels(points.height, scale_);
    if (double(w) * h > double(kMaxBitmapPixels))
        w = h = 0;
    if (w == 0 || h == 0)
        size_ = {};
    surface_ = mappedSurface(w, h, true);
    if (!surface_)
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale_, scale_);
}

Canvas::Canvas(Size points, double scale, Color background) : size_(points), scale_(finite(scale) && scale > 0 ? scale : 1)
{
    int w = bitmapPixels(points.width, scale_), h = bitmapPixels(points.height, scale_);
    if (double(w) * h > double(kMaxBitmapPixels))
        w = h = 0;
    if (w == 0 || h == 0)
        size_ = {};
    const bool filled = background.a > 0 && finite(background.a) && finite(background.r) && finite(background.g)
        && finite(background.b);
    if (filled)
        surface_ = mappedSurface(w, h, false);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    if (!surface_ && filled && w > 0 && h > 0 && stride > 0) {
        // Left unzeroed: the paint below writes every pixel, and the zeroing
        // of a screen-sized bitmap costs as much as the paint itself.
        if (auto* pixels = static_cast<unsigned char*>(std::malloc(std::size_t(stride) * std::size_t(h)))) {
            static cairo_user_data_key_t ownedPixels;
            surface_ = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, stride);
            if (cairo_surface_set_user_data(surface_, &ownedPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(surface_);
                std::free(pixels);
                surface_ = nullptr;
            }
        }
    }
    if (!surface_) {
        // Zeroed: transparent.
        if (!filled)
            surface_ = mappedSurface(w, h, true);
        if (!surface_)
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr_ = cairo_create(surface_);
        cairo_scale(cr_, scale_, scale_);
        return;
    }
    cr_ = cairo_create(surface_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    setColor(background);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_scale(cr_, scale_, scale_);
}

Canvas::Canvas(const Image& image) : size_(image.size()), scale_(image.scale())
{
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight());
    cr_ = cairo_create(surface_);
    cairo_set_source_surface(cr_, image.cairoSurface(), 0, 0);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_scale(cr_, scale_, scale_);
}

Canvas::~Canvas()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::save()
{
    cairo_save(cr_);
    saved_.push_back({ alpha_, clipBox_, shapedClip_ });
}

void Canvas::restore()
{
    if (saved_.empty())
        return; // unbalanced restore: Cairo would enter a sticky error state
    cairo_restore(cr_);
    alpha_ = saved_.back().alpha;
    clipBox_ = saved_.back().clipBox;
    shapedClip_ = saved_.back().shapedClip;
    saved_.pop_back();
}

void Canvas::translate(double dx, double dy)
{
    if (finite(dx) && finite(dy))
        cairo_translate(cr_, dx, dy);
}

void Canvas::scale(double sx, double sy)
{
    // A zero or non-finite factor would make the matrix singular, which stops
    // every later drawing call on this canvas.
    if (finite(sx) && finite(sy) && sx != 0 && sy != 0)
        cairo_scale(cr_, sx, sy);
}

void Canvas::setAlpha(double alpha) { alpha_ = finite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1; }

double Canvas::alpha() const { return alpha_; }

void Canvas::clipRect(const Rect& rect)
{
    if (!finite(rect))
        return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
    const auto box = fixedEdges(rect);
    if (!box) {
        shapedClip_ = true;
        return;
    }
    clipBox_ = { std::max(clipBox_.left, box->left), std::max(clipBox_.top, box->top), std::min(clipBox_.right, box->right),
        std::min(clipBox_.bottom, box->bottom) };
}

bool Canvas::clipLeavesFillWhole(const Rect& rect) const
{
    const auto fill = fixedEdges(rect);
    if (shapedClip_ || !fill || !drawable(rect))
        return false;
    const FixedBox& clip = clipBox_;
    if (clip.left == fill->left && clip.top == fill->top && clip.right == fill->right && clip.bottom == fill->bottom)
        return true;
    // Every pixel the fill touches lies wholly inside the clip.
    return std::ceil(clip.left / 256) <= std::floor(fill->left / 256) && std::ceil(clip.top / 256) <= std::floor(fill->top / 256)
        && std::floor(clip.right / 256) >= std::ceil(fill->right / 256) && std::floor(clip.bottom / 256) >= std::ceil(fill->bottom / 256);
}

std::optional<Canvas::FixedBox> Canvas::fixedEdges(const Rect& rect) const
{
    if (!finite(rect))
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy != 0 || m.yx != 0)
        return std::nullopt;
    // The path is the origin and then the sides, each rounded on its own
    // (to nearest, ties to even, as Cairo rounds).
    auto fixed = [](double device) { return std::nearbyint(device * 256); };
    const double x = fixed(rect.x() * m.xx + m.x0), y = fixed(rect.y() * m.yy + m.y0);
    const double x2 = x + fixed(rect.width() * m.xx), y2 = y + fixed(rect.height() * m.yy);
    return FixedBox { std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2) };
}

bool Canvas::coversPixels(const Rect& solid, const Rect& area) const
{
    if (!finite(solid) || !finite(area) || area.width() <= 0 || area.height() <= 0)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
        return false;
    auto device = [&](const Rect& r) {
        return Rect(r.x() * m.xx + m.x0, r.y() * m.yy + m.y0, r.width() * m.xx, r.height() * m.yy);
    };
    const Rect s = device(solid), a = device(area);
    // Only the pixels wholly inside `solid` take its colour unblended; the
    // area may touch every pixel it reaches in part. The slack absorbs the
    // rounding of exact pixel edges through the matrix.
    constexpr double slack = 1e-6;
    const double sx0 = std::ceil(s.minX() - slack), sy0 = std::ceil(s.minY() - slack);
    const double sx1 = std::floor(s.maxX() + slack), sy1 = std::floor(s.maxY() + slack);
    const double ax0 = std::floor(a.minX() + slack), ay0 = std::floor(a.minY() + slack);
    const double ax1 = std::ceil(a.maxX() - slack), ay1 = std::ceil(a.maxY() - slack);
    return sx0 <= ax0 && sy0 <= ay0 && sx1 >= ax1 && sy1 >= ay1;
}

std::optional<Rect> Canvas::wholePixelsInside(const Rect& rect) const
{
    if (!drawable(rect))
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
        return std::nullopt;
    constexpr double slack = 1e-6;
    const double x0 = std::ceil(rect.minX() * m.xx + m.x0 - slack), y0 = std::ceil(rect.minY() * m.yy + m.y0 - slack);
    const double x1 = std::floor(rect.maxX() * m.xx + m.x0 + slack), y1 = std::floor(rect.maxY() * m.yy + m.y0 + slack);
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    const double left = (x0 - m.x0) / m.xx, top = (y0 - m.y0) / m.yy;
    return Rect(left, top, (x1 - m.x0) / m.xx - left, (y1 - m.y0) / m.yy - top);
}

void Canvas::clipRoundedRect(const Rect& rect, double radius)
{
    Path path;
    path.addRoundedRect(rect, radius);
    clipPath(path);
}

void Canvas::clipPath(const Path& path, bool evenOdd)
{
    shapedClip_ = true;
    replay(path);
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void Canvas::clear(Color color)
{
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::fillRect(const Rect& rect, Color color)
{
    if (!drawable(rect))
        return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    setColor(color);
    paintCurrent(true, false);
}

void Canvas::fillRectPart(const Rect& whole, const Rect& part, Color color)
{
    if (!drawable(whole) || !drawable(part))
        return;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) {
        fillRect(part, color);
        return;
    }
    // A rect's path is its origin and then its sides, each rounded to 1/256
    // of a pixel on its own: its far edges land at the rounded origin plus
    // the rounded size, which can differ by 1/256 from where a part
    // starting elsewhere would put them, and that shows in the edge pixels.
    const auto edges = fixedEdges(whole);
    if (!edges)
        return;
    const double left = edges->left, top = edges->top, right = edges->right, bottom = edges->bottom;
    // An edge of the part is one of the whole's or lies on a whole pixel.
    auto edge = [&](double points, double scale, double offset, double wholeNear, double wholeFar, double nearEdge, double farEdge) {
        const double device = points * scale + offset;
        if (std::abs(device - (wholeNear * scale + offset)) < 1e-6)
            return nearEdge;
        if (std::abs(device - (wholeFar * scale + offset)) < 1e-6)
            return farEdge;
        return std::abs(device - std::round(device)) < 1e-6 ? std::round(device) * 256 : std::nearbyint(device * 256);
    };
    const double x0 = edge(part.minX(), m.xx, m.x0, whole.minX(), whole.maxX(), left, right);
    const double x1 = edge(part.maxX(), m.xx, m.x0, whole.minX(), whole.maxX(), left, right);
    const double y0 = edge(part.minY(), m.yy, m.y0, whole.minY(), whole.maxY(), top, bottom);
    const double y1 = edge(part.maxY(), m.yy, m.y0, whole.minY(), whole.maxY(), top, bottom);
    if (x1 <= x0 || y1 <= y0)
        return;
    if (x0 == left && y0 == top && x1 == right && y1 == bottom) {
        fillRect(whole, color);
        return;
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x0 / 256, y0 / 256, (x1 - x0) / 256, (y1 - y0) / 256);
    setColor(color);
    paintCurrent(true, false);
    cairo_restore(cr_);
}

void Canvas::strokeRect(const Rect& rect, Color color, double width)
{
    Path path;
    path.addRect(rect);
    strokePath(path, color, width);
}

void Canvas::fillRoundedRect(const Rect& rect, double radius, Color color)
{
    if (!drawable(rect))
        return;
    Path path;
    path.addRoundedRect(rect, radius);
    fillPath(path, color);
}

void Canvas::strokeRoundedRect(const Rect& rect, double radius, Color color, double width)
{
    Path path;
    path.addRoundedRect(rect, radius);
    strokePath(path, color, width);
}

void Canvas::fillEllipse(const Rect& rect, Color color)
{
    if (!drawable(rect))
        return;
    Path path;
    path.addEllipse(rect);
    fillPath(path, color);
}

void Canvas::fillPath(const Path& path, Color color, bool evenOdd)
{
    replay(path);
    setColor(color);
    paintCurrent(true, evenOdd);
}

void Canvas::strokePath(const Path& path, Color color, double width, const std::vector<double>& dash)
{
    if (!finite(width) || width <= 0)
        return;
    replay(path);
    setColor(color);
    cairo_set_line_width(cr_, width);
    bool usableDash = !dash.empty();
    double total = 0;
    for (double d : dash) {
        usableDash = usableDash && finite(d) && d >= 0;
        total += usableDash ? d : 0;
    }
    if (usableDash && total > 0)
        cairo_set_dash(cr_, dash.data(), int(dash.size()), 0);
    paintCurrent(false, false);
    cairo_set_dash(cr_, nullptr, 0, 0);
}

void Canvas::drawLine(Point from, Point to, Color color, double width)
{
    Path path;
    path.moveTo(from);
    path.lineTo(to);
    strokePath(path, color, width);
}

void Canvas::drawImage(const Image& image, const Rect& rect)
{
    if (!drawable(rect) || image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    if (image.capInsets() != EdgeInsets {}) {
        drawStretchedImage(cr_, image, rect, alpha_);
        return;
    }
    // Far smaller than its pixels on the device, the picture is drawn from a
    // kept reduction that is at most a third larger than the target: the
    // filter over every source pixel cost more than the rest of a list's
    // frame.
    int levels = 0;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy == 0 && m.yx == 0) {
        const double ratio = std::min(std::abs(rect.width() * m.xx) / image.pixelWidth(), std::abs(rect.height() * m.yy) / image.pixelHeight());
        while (levels < 12 && ratio * double(1 << levels) < 0.75 && (image.pixelWidth() >> levels) > 1 && (image.pixelHeight() >> levels) > 1)
            ++levels;
    }
    cairo_surface_t* source = image.reducedSurface(levels);
    if (drawKeptScaledImage(image, levels, source, rect))
        return;
    paintScaledImage(cr_, source, rect, alpha_);
}

bool Canvas::drawKeptScaledImage(const Image& image, int levels, cairo_surface_t* source, const Rect& rect)
{
    auto& copies = ScaledImageCopies::local();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (!copies.keeping() || m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
        return false;
    // The device pixels the drawing touches, inside the bitmap and left
    // whole by the clip: Cairo's scaled pixels depend on the area drawn, so
    // the copy holds what a drawing here would show only when that area is
    // the rect's. Edges between pixels are kept in the copy's own pixels
    // (the picture's colour times their coverage), which blend as the
    // drawing blends them only at full alpha.
    const double deviceLeft = rect.minX() * m.xx + m.x0, deviceTop = rect.minY() * m.yy + m.y0;
    const double deviceRight = rect.maxX() * m.xx + m.x0, deviceBottom = rect.maxY() * m.yy + m.y0;
    if (!std::isfinite(deviceLeft) || !std::isfinite(deviceTop) || !std::isfinite(deviceRight) || !std::isfinite(deviceBottom))
        return false;
    const bool whole = wholeDevicePixel(deviceLeft) && wholeDevicePixel(deviceTop) && wholeDevicePixel(deviceRight) && wholeDevicePixel(deviceBottom);
    if (!whole && alpha_ < 1)
        return false;
    constexpr double slack = 1e-9;
    const double x0 = std::floor(deviceLeft + slack), y0 = std::floor(deviceTop + slack);
    const double x1 = std::ceil(deviceRight - slack), y1 = std::ceil(deviceBottom - slack);
    if (x0 < 0 || y0 < 0 || x1 > cairo_image_surface_get_width(surface_) || y1 > cairo_image_surface_get_height(surface_) || x1 - x0 < 1
        || y1 - y0 < 1)
        return false;
    const int left = int(x0), top = int(y0), width = int(x1 - x0), height = int(y1 - y0);
    const int sourceWidth = cairo_image_surface_get_width(source), sourceHeight = cairo_image_surface_get_height(source);
    // Drawn pixel for pixel there is nothing to keep.
    if ((whole && width == sourceWidth && height == sourceHeight) || !clipLeavesFillWhole(rect))
        return false;
    // The placement as the drawing composes it.
    cairo_matrix_t drawn = m;
    cairo_matrix_translate(&drawn, rect.x(), rect.y());
    cairo_matrix_scale(&drawn, rect.width() / sourceWidth, rect.height() / sourceHeight);
    const ScaledImageCopies::Key key { image.identity(), levels, drawn.xx, drawn.yy, drawn.x0, drawn.y0, width, height };
    if (ScaledImageCopies::bytesOf(key) > ScaledImageCopies::kMostBytesOfOne)
        return false;
    cairo_surface_t* copy = copies.find(key);
    if (!copy) {
        if (!copies.seenBefore(key))
            return false;
        // Scaled here, onto these pixels made transparent for the moment,
        // is exactly what a drawing here scales.
        copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(copy);
            return false;
        }
        cairo_surface_flush(surface_);
        cairo_surface_flush(copy);
        unsigned char* pixels = cairo_image_surface_get_data(surface_);
        unsigned char* kept = cairo_image_surface_get_data(copy);
        if (!pixels || !kept) {
            cairo_surface_destroy(copy);
            return false;
        }
        const int stride = cairo_image_surface_get_stride(surface_), keptStride = cairo_image_surface_get_stride(copy);
        const std::size_t rowBytes = std::size_t(width) * 4;
        std::vector<unsigned char> under(rowBytes * std::size_t(height));
        for (int row = 0; row < height; ++row) {
            unsigned char* at = pixels + std::size_t(top + row) * std::size_t(stride) + std::size_t(left) * 4;
            std::memcpy(under.data() + rowBytes * std::size_t(row), at, rowBytes);
            std::memset(at, 0, rowBytes);
        }
        cairo_surface_mark_dirty_rectangle(surface_, left, top, width, height);
        paintScaledImage(cr_, source, rect, 1);
        cairo_surface_flush(surface_);
        for (int row = 0; row < height; ++row) {
            unsigned char* at = pixels + std::size_t(top + row) * std::size_t(stride) + std::size_t(left) * 4;
            std::memcpy(kept + std::size_t(row) * std::size_t(keptStride), at, rowBytes);
            std::memcpy(at, under.data() + rowBytes * std::size_t(row), rowBytes);
        }
        cairo_surface_mark_dirty(copy);
        cairo_surface_mark_dirty_rectangle(surface_, left, top, width, height);
        copies.keep(key, copy);
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_clip(cr_);
    cairo_set_source_surface(cr_, copy, left, top);
    cairo_paint_with_alpha(cr_, alpha_);
    cairo_restore(cr_);
    return true;
}

std::size_t Canvas::scaledImagesKept() { return ScaledImageCopies::local().kept(); }

void Canvas::setMostScaledImagesKept(std::size_t count) { ScaledImageCopies::local().setMostKept(count); }

void Canvas::drawImageTinted(const Image& image, const Rect& rect, Color color)
{
    if (!drawable(rect) || image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
    cairo_translate(cr_, rect.x(), rect.y());
    cairo_scale(cr_, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a * alpha_);
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(image.cairoSurface());
    // Padded as drawImage pads, so the shape's edges keep their full ink.
    cairo_pattern_set_extend(mask, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(mask, CAIRO_FILTER_GOOD);
    cairo_mask(cr_, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr_);
}

namespace {

// Below this a text is laid out whole whatever the clip shows.
constexpr std::size_t kClippedTextBytes = 2048;

// The beginning of a long wrapped text that holds every line the clip can
// show and two more: the lines of a beginning that ends two lines past the
// last one shown break as those of the whole text, so a tall text view
// shows the same pixels without laying out what lies below the screen.
// The whole text when that cannot be told.
std::string_view shownBeginning(std::string_view text, double top, double clipBottom, const Font& font, double width)
{
    const double lineHeight = font.lineHeight();
    if (!(lineHeight > 0) || !(width > 0) || !std::isfinite(clipBottom))
        return text;
    const double wanted = (std::max(0.0, std::ceil((clipBottom - top) / lineHeight)) + 2) * lineHeight;
    // A first guess from two-em characters of three bytes, doubled until
    // the beginning is tall enough.
    std::size_t bytes = std::size_t(std::ceil(wanted / lineHeight) * std::ceil(width / (font.pointSize() * 0.5)) * 3);
    while (bytes < text.size()) {
        std::size_t cut = bytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        const std::string_view beginning = text.substr(0, cut);
        if (measureText(beginning, font, width, 0, LineBreakMode::WordWrap).height >= wanted)
            return beginning;
        bytes *= 2;
    }
    return text;
}

} // namespace

void Canvas::drawText(std::string_view text, const Rect& rect, const Font& font, Color color,
    TextAlignment alignment, int maxLines, LineBreakMode mode)
{
    if (text.empty() || !finite(rect))
        return;
    if (text.size() > kClippedTextBytes && maxLines == 0 && rect.height() <= 0 && mode == LineBreakMode::WordWrap) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
        if (y2 <= rect.y())
            return;
        text = shownBeginning(text, rect.y(), y2, font, rect.width());
    }
    TextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    drawAttributed(AttributedString(text, attributes), rect, maxLines, mode, {}, alignment);
}

void Canvas::drawAttributed(const AttributedString& text, const Rect& rect, int maxLines, LineBreakMode mode,
    const PlaceholderPainter& painter)
{
    drawAttributed(text, rect, maxLines, mode, painter, TextAlignment::Natural);
}

namespace {

// The texts drawn lately, laid out: a list or a card drawn again shows the
// same texts in the same boxes, and laying each out again cost more than
// drawing it. Kept per thread, as the layouts' text engine is. A layout
// depends on the text with its attributes and on the box's size, never on
// where or onto what it is drawn.
class DrawnLayouts {
public:
    static DrawnLayouts& current()
    {
        // The text engine first, so that it outlives the layouts made with it.
        TextEngine::context();
        thread_local DrawnLayouts layouts;
        return layouts;
    }

    std::shared_ptr<const TextLayout> layoutFor(const AttributedString& text, Size box, int maxLines,
        LineBreakMode mode, TextAlignment alignment)
    {
        if (text.text().size() > kLongestKept)
            return laidOut(text, box, maxLines, mode, alignment);
        const std::size_t key = std::hash<std::string> {}(text.text()) ^ (std::hash<double> {}(box.width) * 31)
            ^ (std::hash<double> {}(box.height) * 131) ^ (std::size_t(maxLines) << 8) ^ (std::size_t(mode) << 4)
            ^ std::size_t(alignment);
        const auto [first, last] = kept_.equal_range(key);
        for (auto it = first; it != last; ++it) {
            const Entry& entry = it->second;
            if (entry.box.width == box.width && entry.box.height == box.height && entry.maxLines == maxLines
                && entry.mode == mode && entry.alignment == alignment && sameText(entry.layout->attributedText(), text))
                return entry.layout;
        }
        auto layout = laidOut(text, box, maxLines, mode, alignment);
        if (kept_.size() >= kMostKept)
            kept_.clear();
        kept_.emplace(key, Entry { box, maxLines, mode, alignment, layout });
        return layout;
    }

private:
    static constexpr std::size_t kMostKept = 256;
    // Long texts are rarely drawn twice alike and hold large layouts.
    static constexpr std::size_t kLongestKept = 1024;

    struct Entry {
        Size box;
        int maxLines;
        LineBreakMode mode;
        TextAlignment alignment;
        std::shared_ptr<const TextLayout> layout;
    };

    static bool sameText(const AttributedString& a, const AttributedString& b)
    {
        if (a.text() != b.text() || a.runs().size() != b.runs().size())
            return false;
        for (std::size_t i = 0; i < a.runs().size(); ++i) {
            const auto& x = a.runs()[i];
            const auto& y = b.runs()[i];
            if (x.location != y.location || x.length != y.length || !(x.attributes == y.attributes)
                || x.placeholder != y.placeholder)
                return false;
        }
        return true;
    }

    static std::shared_ptr<const TextLayout> laidOut(const AttributedString& text, Size box, int maxLines,
        LineBreakMode mode, TextAlignment alignment)
    {
        auto layout = std::make_shared<const TextLayout>(text, box.width, maxLines, mode, alignment);
        if (box.height > 0 && layout->size().height > box.height + 0.01) {
            // Only the lines that fit show, and truncation applies to the last of them.
            int fitting = 0;
            for (const Rect& line : layout->lineRects()) {
                if (line.maxY() > box.height + 0.01)
                    break;
                ++fitting;
            }
            fitting = std::max(1, fitting);
            layout = std::make_shared<const TextLayout>(text, box.width, fitting, mode, alignment);
        }
        return layout;
    }

    std::unordered_multimap<std::size_t, Entry> kept_;
};

} // namespace

void Canvas::drawAttributed(const AttributedString& text, const Rect& rect, int maxLines, LineBreakMode mode,
    const PlaceholderPainter& painter, TextAlignment alignment)
{
    if (text.empty() || !finite(rect))
        return;
    const auto layout = DrawnLayouts::current().layoutFor(text, rect.size, maxLines, mode, alignment);
    drawLayout(*layout, rect.origin, painter);
}

void Canvas::drawLayout(const TextLayout& layout, Point origin, const PlaceholderPainter& painter)
{
    if (!finite(origin) || layout.lineCount() == 0 || alpha_ <= 0)
        return;
    bool group = alpha_ < 1;
    if (group)
        cairo_push_group(cr_);
    cairo_new_path(cr_);
    layout.showLines(cr_, origin);
    cairo_new_path(cr_);
    if (painter) {
        for (const auto& box : layout.placeholders())
            painter(*this, box.tag, box.rect.offsetBy(origin.x, origin.y));
    }
    if (group) {
        cairo_pop_group_to_source(cr_);
        cairo_paint_with_alpha(cr_, alpha_);
    }
}

std::shared_ptr<Image> Canvas::makeImage() const
{
    cairo_surface_flush(surface_);
    int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (w > 0 && h > 0) {
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, surface_, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return Image::adoptSurface(copy, scale_);
}

Canvas::Pixels Canvas::pixels() const
{
    cairo_surface_flush(surface_);
    Pixels out;
    out.data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_));
    out.stride = std::size_t(cairo_image_surface_get_stride(surface_)) / 4;
    out.width = cairo_image_surface_get_width(surface_);
    out.height = cairo_image_surface_get_height(surface_);
    return out;
}

std::shared_ptr<Image> Canvas::takeImage() &&
{
    cairo_surface_flush(surface_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    _cairo_surface* pixels = surface_;
    surface_ = nullptr;
    return Image::adoptSurface(pixels, scale_);
}

bool Canvas::writePng(const std::string& path) const
{
    // Encoded from the canvas's own pixels: a screenshot is megabytes, and a
    // copy of them costs more than the encoding.
    cairo_surface_flush(surface_);
    auto image = Image::adoptSurface(cairo_surface_reference(surface_), scale_);
    return image && image->writePng(path);
}

void Canvas::replay(const Path& path)
{
    cairo_new_path(cr_);
    for (const auto& e : path.ops_) {
        const double* v = e.v;
        switch (e.op) {
        case Path::Op::Move:
            cairo_move_to(cr_, v[0], v[1]);
            break;
        case Path::Op::Line:
            cairo_line_to(cr_, v[0], v[1]);
            break;
        case Path::Op::Curve:
            cairo_curve_to(cr_, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Path::Op::ArcCw:
            cairo_arc(cr_, v[0], v[1], v[2], v[3], v[4]);
            break;
        case Path::Op::ArcCcw:
            cairo_arc_negative(cr_, v[0], v[1], v[2], v[3], v[4]);
            break;
        case Path::Op::Close:
            cairo_close_path(cr_);
            break;
        }
    }
}

void Canvas::setColor(Color color)
{
    auto c = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    cairo_set_source_rgba(cr_, c(color.r), c(color.g), c(color.b), c(color.a) * alpha_);
}

void Canvas::paintCurrent(bool fill, bool evenOdd)
{
    if (fill) {
        cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    } else {
        cairo_stroke(cr_);
    }
}

} // namespace platform
