#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

struct _cairo;
struct _cairo_path;

namespace platform {

// An outline in points, recorded and replayed onto a canvas.
class Path {
public:
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point control1, Point control2, Point end);
    // Angles in radians, clockwise from the positive x axis (y grows downward).
    void arc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius);
    void addEllipse(const Rect& rect);
    void close();

    bool isEmpty() const { return ops_.empty(); }

private:
    friend class Canvas;
    enum class Op { Move, Line, Curve, ArcCw, ArcCcw, Close };
    struct Element {
        Op op;
        double v[6] = {};
    };
    std::vector<Element> ops_;
};

// Drawing onto a bitmap through Cairo. Coordinates are points with y
// downward; the canvas maps them to pixels at its scale. A canvas starts
// transparent. Every call accepts any input: empty rects, zero-size canvases
// and NaNs draw nothing rather than fail. Not copyable; one thread at a time.
class Canvas {
public:
    // Paints the placeholder (inline image) of an attributed text in its rect.
    using PlaceholderPainter = std::function<void(Canvas&, const std::string& tag, const Rect& rect)>;

    Canvas(Size points, double scale = 1);
    // A canvas whose pixels start as `background` (a clear colour starts
    // transparent): a screen with a backdrop, opaque or a see-through
    // dimming, is filled once rather than cleared and then filled.
    Canvas(Size points, double scale, Color background);
    // Draws onto a copy of the image's pixels; makeImage() returns the result.
    explicit Canvas(const Image& image);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Size size() const { return size_; }
    double scale() const { return scale_; }

    // State: transform, clip, alpha.
    void save();
    void restore();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void setAlpha(double alpha); // multiplies every later drawing; saved/restored
    double alpha() const;
    void clipRect(const Rect& rect);
    void clipRoundedRect(const Rect& rect, double radius);
    void clipPath(const Path& path, bool evenOdd = false);
    // Whether an opaque fill of `solid` replaces every device pixel that a
    // drawing confined to `area` can touch (both in the current
    // coordinates): what would lie under `area` need not be drawn. False
    // under a rotation or skew, and whenever the answer is not certain.
    bool coversPixels(const Rect& solid, const Rect& area) const;
    // The whole device pixels inside `rect`, as a rect in the current
    // coordinates: what an opaque fill of `rect` paints unblended. Nothing
    // under a rotation or skew, or when no whole pixel lies inside.
    std::optional<Rect> wholePixelsInside(const Rect& rect) const;
    // Whether the clip leaves a fill of `rect` (current coordinates) as it
    // would be unclipped: the rect clips so far either meet exactly at its
    // edges or leave every device pixel it touches whole. False while a
    // rounded or path clip applies and under a rotation or skew. Only then
    // do its parts filled one by one (fillRectPart) show the same pixels.
    bool clipLeavesFillWhole(const Rect& rect) const;

    // Shapes.
    void clear(Color color = Color::clear()); // replaces every pixel inside the clip
    void fillRect(const Rect& rect, Color color);
    // Fills `part` of `whole` (both in the current coordinates), whose edges
    // inside `whole` lie on whole device pixels, so that the parts of a
    // whole filled one by one show the pixels that fillRect(whole) shows:
    // the edges shared with `whole` land where that fill puts them, to the
    // fraction of a pixel the rasteriser keeps.
    void fillRectPart(const Rect& whole, const Rect& part, Color color);
    void strokeRect(const Rect& rect, Color color, double width = 1);
    void fillRoundedRect(const Rect& rect, double radius, Color color);
    void strokeRoundedRect(const Rect& rect, double radius, Color color, double width = 1);
    void fillEllipse(const Rect& rect, Color color);
    void fillPath(const Path& path, Color color, bool evenOdd = false);
    void strokePath(const Path& path, Color color, double width = 1, const std::vector<double>& dash = {});
    void drawLine(Point from, Point to, Color color, double width = 1);

    // Images, scaled to fill the rect. A picture drawn scaled at the same
    // place and size again (an icon of a screen drawn again) comes from the
    // scaled copy kept from before: the same pixels as scaling afresh.
    void drawImage(const Image& image, const Rect& rect);
    // The scaled copies kept on the calling thread: how many there are, and
    // at most how many are kept (0 keeps none and forgets those kept).
    static std::size_t scaledImagesKept();
    static void setMostScaledImagesKept(std::size_t count);
    // The image's shape (its alpha) filled with the colour.
    void drawImageTinted(const Image& image, const Rect& rect, Color color);

    // Text laid out in the rect's width from its top; lines below the rect's
    // height (when it is > 0) are not drawn, and truncation applies to the
    // last line that shows.
    void drawText(std::string_view text, const Rect& rect, const Font& font, Color color,
        TextAlignment alignment = TextAlignment::Natural, int maxLines = 0,
        LineBreakMode mode = LineBreakMode::WordWrap);
    void drawAttributed(const AttributedString& text, const Rect& rect, int maxLines = 0,
        LineBreakMode mode = LineBreakMode::WordWrap, const PlaceholderPainter& painter = {});
    // Natural keeps the alignment of the text's first run.
    void drawAttributed(const AttributedString& text, const Rect& rect, int maxLines, LineBreakMode mode,
        const PlaceholderPainter& painter, TextAlignment alignment);
    // A layout built beforehand (for hit-testing) drawn with its top-left at origin.
    void drawLayout(const TextLayout& layout, Point origin, const PlaceholderPainter& painter = {});

    // The pixels drawn so far, as a new image at the canvas's scale.
    std::shared_ptr<Image> makeImage() const;
    // The same pixels handed over without a copy, for a canvas that is done:
    // it draws nothing afterwards.
    std::shared_ptr<Image> takeImage() &&;
    bool writePng(const std::string& path) const;
    // The pixels drawn so far, read in place (premultiplied ARGB, rows
    // `stride` pixels apart): what a display kept from frame to frame sends
    // on without copying. Valid until the canvas draws again.
    struct Pixels {
        const std::uint32_t* data = nullptr;
        std::size_t stride = 0;
        int width = 0;
        int height = 0;
    };
    Pixels pixels() const;

private:
    // A box in 1/256 of a device pixel, as Cairo keeps paths and clips.
    struct FixedBox {
        double left, top, right, bottom;
    };

    void replay(const Path& path);
    void setColor(Color color);
    void paintCurrent(bool fill, bool evenOdd);
    // Where Cairo puts the edges of a rect's path, in 1/256 of a device
    // pixel; nothing under a rotation or skew.
    std::optional<FixedBox> fixedEdges(const Rect& rect) const;
    // drawImage through a kept scaled copy; false when none can serve.
    bool drawKeptScaledImage(const Image& image, int levels, _cairo_surface* source, const Rect& rect);

    _cairo_surface* surface_ = nullptr;
    _cairo* cr_ = nullptr;
    Size size_;
    double scale_ = 1;
    struct SavedState {
        double alpha;
        FixedBox clipBox;
        bool shapedClip;
    };
    std::vector<SavedState> saved_;
    double alpha_ = 1;
    // The rect clips so far, in device pixels as Cairo keeps them (1/256
    // of a pixel); Cairo itself tells only extents rounded out to whole
    // pixels.
    FixedBox clipBox_ { -1e12, -1e12, 1e12, 1e12 };
    // A rounded or path clip applies.
    bool shapedClip_ = false;
};

} // namespace platform
