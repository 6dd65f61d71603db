#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace {

// Whether a subview can be left out of a region's drawing: it and all it
// draws lie inside its frame (no shadow, no scale, its subviews clipped or
// none), and the frame, with a margin for smoothed edges, misses the region.
bool outsideRegion(const View& v, const Rect& region)
{
    if (v.shadowOpacity() > 0 || !v.transform().isIdentity())
        return false;
    if (!v.subviews().empty() && !v.clipsToBounds())
        return false;
    return !v.frame().insetBy(-2, -2).intersects(region);
}

// How deep a cover is looked for under a view's background: a screen's
// opaque content sits a few plain containers down.
constexpr int kCoverDepth = 4;

// Whether `v` paints an opaque fill over every device pixel that `area` can
// touch, drawn as drawTree draws it at full alpha. `origin` places the
// coordinates v's frame is in within the canvas's current ones; `area` is in
// the canvas's current coordinates.
bool paintsOver(const View& v, Point origin, const Rect& area, const Canvas& canvas, int depth)
{
    if (v.isHidden() || v.alpha() < 1 || !v.transform().isIdentity())
        return false;
    const Rect frame = v.frame().offsetBy(origin.x, origin.y);
    if (v.cornerRadius() <= 0 && v.backgroundColor().a >= 1 && canvas.coversPixels(frame, area))
        return true;
    if (depth <= 0 || v.subviews().empty())
        return false;
    // A clip would cut the subviews' fill at the view's edges.
    if (v.clipsToBounds() && (v.cornerRadius() > 0 || !canvas.coversPixels(frame, area)))
        return false;
    const Point inner { frame.x() - v.bounds().x(), frame.y() - v.bounds().y() };
    const auto& subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (paintsOver(**it, inner, area, canvas, depth - 1))
            return true;
    }
    return false;
}

// Whether a subview will paint over the whole of the view's bounds `b`
// (current coordinates), so that the view's own background never shows.
bool backgroundCovered(const View& v, const Rect& b, const Canvas& canvas)
{
    if (canvas.alpha() < 1 || v.subviews().empty())
        return false;
    if (v.clipsToBounds() && v.cornerRadius() > 0)
        return false;
    const Point inner { -v.bounds().x(), -v.bounds().y() };
    const auto& subs = v.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (paintsOver(**it, inner, b, canvas, kCoverDepth - 1))
            return true;
    }
    return false;
}

// At most this many parts of a background are filled one by one; more
// (a checkerboard of covers) and the whole is filled.
constexpr std::size_t kMostBackgroundParts = 12;

// `piece` less `hole`, as up to four rects (the hole's edges lie on whole
// device pixels, so no pixel is split between two parts).
void subtract(const Rect& piece, const Rect& hole, std::vector<Rect>& out)
{
    const Rect cut = piece.intersection(hole);
    if (cut.isEmpty() || cut.width() <= 0 || cut.height() <= 0) {
        out.push_back(piece);
        return;
    }
    auto add = [&](double x0, double y0, double x1, double y1) {
        if (x1 > x0 && y1 > y0)
            out.emplace_back(x0, y0, x1 - x0, y1 - y0);
    };
    add(piece.minX(), piece.minY(), piece.maxX(), cut.minY());
    add(piece.minX(), cut.maxY(), piece.maxX(), piece.maxY());
    add(piece.minX(), cut.minY(), cut.minX(), cut.maxY());
    add(cut.maxX(), cut.minY(), piece.maxX(), cut.maxY());
}

// The parts of the view's bounds `b` (current coordinates) that its
// subviews leave showing, for its background fill: each subview that paints
// an opaque fill takes out the whole device pixels it shares with `b`, and
// the pixels left are filled exactly as a fill of all of `b` fills them. A
// screen's nested opaque containers would otherwise fill the whole screen
// once each.
std::vector<Rect> backgroundParts(const View& v, const Rect& b, const Canvas& canvas)
{
    std::vector<Rect> parts { b };
    if (canvas.alpha() < 1 || v.subviews().empty())
        return parts;
    if (backgroundCovered(v, b, canvas))
        return {};
    // Where b's outer edges fall between device pixels (a grid of rows with
    // a half-point line below them), the holes stay on whole pixels inside
    // b: the parts then meet on whole pixels and keep b's own outer edges,
    // so each partial edge pixel is blended by one part exactly as one fill
    // of the whole blends it. That holds only while the clip leaves the
    // fill alone: a clip edge inside one of b's pixels has Cairo rasterise
    // the whole fill another way, and a smoothed clip edge over a hole would
    // blend the subview over what lies below instead of over the background.
    std::optional<Rect> holesWithin;
    if (!canvas.coversPixels(b, b)) {
        if (!canvas.clipLeavesFillWhole(b))
            return parts;
        holesWithin = canvas.wholePixelsInside(b);
        if (!holesWithin)
            return parts;
    }
    const Point inner { -v.bounds().x(), -v.bounds().y() };
    const Rect reach = b.insetBy(-1, -1);
    std::vector<Rect> next;
    for (const auto& sub : v.subviews()) {
        const View& s = *sub;
        if (!s.frame().offsetBy(inner.x, inner.y).intersects(reach))
            continue;
        if (s.isHidden() || s.alpha() < 1 || !s.transform().isIdentity() || s.cornerRadius() > 0
            || s.backgroundColor().a < 1)
            continue;
        Rect frame = s.frame().offsetBy(inner.x, inner.y);
        if (holesWithin && (frame = frame.intersection(*holesWithin)).isEmpty())
            continue;
        const auto solid = canvas.wholePixelsInside(frame);
        if (!solid)
            continue;
        next.clear();
        for (const Rect& part : parts)
            subtract(part, *solid, next);
        if (next.size() > kMostBackgroundParts)
            return { b };
        parts.swap(next);
        if (parts.empty())
            break;
    }
    return parts;
}

// Whether `v`'s background, drawn at `origin`, fills exactly the whole
// bitmap of `size` points, edge pixels included, so that a canvas can start
// with it.
bool fillsBitmap(const View& v, Point origin, Size size, double scale)
{
    if (v.isHidden() || v.alpha() < 1 || v.cornerRadius() > 0 || v.shadowOpacity() > 0 || v.backgroundColor().isClear())
        return false;
    auto whole = [&](double points) {
        const double pixels = points * scale;
        return std::isfinite(pixels) && pixels >= 1 && std::abs(pixels - std::round(pixels)) < 1e-6
            && bitmapPixels(points, scale) == int(std::round(pixels));
    };
    return origin.x == 0 && origin.y == 0 && whole(size.width) && whole(size.height)
        && v.bounds().width() == size.width && v.bounds().height() == size.height;
}

// The view whose background the canvas starts with, when one fills it:
// the root's own, when opaque; or, under a root that draws nothing of its
// own (a window), the first subview that fills the whole root, as a sheet's
// see-through dimming does: one fill then, rather than a cleared bitmap
// blended over.
const View* backdropView(const View& root, double scale)
{
    const Size size = root.bounds().size;
    if (root.backgroundColor().a >= 1)
        return fillsBitmap(root, {}, size, scale) ? &root : nullptr;
    if (!root.backgroundColor().isClear() || root.isHidden() || root.alpha() < 1 || root.cornerRadius() > 0
        || root.shadowOpacity() > 0 || !dynamic_cast<const Window*>(&root) || root.subviews().empty())
        return nullptr;
    const View& first = *root.subviews().front();
    if (!first.transform().isIdentity())
        return nullptr;
    const Point origin { first.frame().x() - root.bounds().x(), first.frame().y() - root.bounds().y() };
    if (first.frame().width() != first.bounds().width() || first.frame().height() != first.bounds().height())
        return nullptr;
    return fillsBitmap(first, origin, size, scale) ? &first : nullptr;
}

// `region` (when given) is in the coordinates the view's frame is in: only
// what meets it is drawn.
// `filled`: the view whose background the canvas already holds.
void drawTree(const View& v, Canvas& canvas, bool isRoot, const Rect* region = nullptr, const View* filled = nullptr)
{
    if (v.isHidden() || v.alpha() <= 0.001)
        return;
    if (region && !isRoot && outsideRegion(v, *region))
        return;
    Rect f = v.frame();
    Rect b(0, 0, f.width(), f.height());
    AffineTransform t = isRoot ? AffineTransform::identity() : v.transform();
    if (!t.isIdentity()) {
        if (t.sx <= 0 || t.sy <= 0)
            return;
        // A scaled view draws its bounds under the scale.
        b = Rect(0, 0, v.bounds().width(), v.bounds().height());
    }
    canvas.save();
    if (!isRoot)
        canvas.translate(f.x(), f.y());
    if (!t.isIdentity())
        canvas.scale(t.sx, t.sy);
    canvas.setAlpha(canvas.alpha() * v.alpha());
    double radius = std::min(v.cornerRadius(), std::min(b.width(), b.height()) / 2);
    if (v.shadowOpacity() > 0 && !v.shadowColor().isClear() && !v.backgroundColor().isClear()) {
        Color sc = v.shadowColor().withAlpha(v.shadowColor().a * v.shadowOpacity());
        Rect sr = b.offsetBy(v.shadowOffset().width, v.shadowOffset().height);
        canvas.fillRoundedRect(sr, radius, sc);
    }
    canvas.save();
    if (v.clipsToBounds()) {
        if (radius > 0)
            canvas.clipRoundedRect(b, radius);
        else
            canvas.clipRect(b);
    }
    // A background that an opaque subview paints over, or that the canvas
    // already holds, is not filled: a screen's nested opaque containers
    // would otherwise fill the whole screen once each.
    if (!v.backgroundColor().isClear() && &v != filled) {
        if (radius > 0) {
            if (!backgroundCovered(v, b, canvas))
                canvas.fillRoundedRect(b, radius, v.backgroundColor());
        } else {
            for (const Rect& part : backgroundParts(v, b, canvas))
                canvas.fillRectPart(b, part, v.backgroundColor());
        }
    }
    v.drawContent(canvas);
    Rect bounds = v.bounds();
    canvas.translate(-bounds.x(), -bounds.y());
    // The region in the subviews' coordinates; none once a scale is involved.
    std::optional<Rect> inner;
    if (region && t.isIdentity())
        inner = region->offsetBy(isRoot ? bounds.x() : bounds.x() - f.x(), isRoot ? bounds.y() : bounds.y() - f.y());
    for (auto& sub : v.subviews())
        drawTree(*sub, canvas, false, inner ? &*inner : nullptr, isRoot ? filled : nullptr);
    canvas.restore();
    if (v.borderWidth() > 0 && !v.borderColor().isClear()) {
        double w = v.borderWidth();
        Rect r = b.insetBy(w / 2, w / 2);
        if (radius > 0)
            canvas.strokeRoundedRect(r, std::max(0.0, radius - w / 2), v.borderColor(), w);
        else
            canvas.strokeRect(r, v.borderColor(), w);
    }
    canvas.restore();
}

} // namespace

namespace {

// The whole view onto a canvas made for it, which starts as its backdrop's
// background when it has one.
std::unique_ptr<Canvas> drawnCanvas(const View& view, double scale)
{
    const View* backdrop = backdropView(view, scale);
    auto canvas = std::make_unique<Canvas>(view.bounds().size, scale, backdrop ? backdrop->backgroundColor() : Color::clear());
    const Rect whole(0, 0, view.bounds().width(), view.bounds().height());
    drawTree(view, *canvas, true, &whole, backdrop);
    return canvas;
}

} // namespace

void ViewRenderer::draw(const View& view, Canvas& canvas)
{
    // What lies wholly outside the view cannot show: long scrolled content
    // (a board's far columns, a table's far rows) is left out as in a
    // region's drawing.
    const Rect whole(0, 0, view.bounds().width(), view.bounds().height());
    drawTree(view, canvas, true, &whole);
}

void ViewRenderer::drawFrame(const View& view, Canvas& canvas)
{
    const View* backdrop = canvas.size() == view.bounds().size ? backdropView(view, canvas.scale()) : nullptr;
    canvas.clear(backdrop ? backdrop->backgroundColor() : Color::clear());
    const Rect whole(0, 0, view.bounds().width(), view.bounds().height());
    drawTree(view, canvas, true, &whole, backdrop);
}

void ViewRenderer::drawRegion(const View& view, Canvas& canvas, const Rect& region)
{
    canvas.save();
    canvas.clipRect(region);
    canvas.clear();
    drawTree(view, canvas, true, &region);
    canvas.restore();
}

std::shared_ptr<Image> ViewRenderer::render(const View& view, double scale)
{
    if (scale <= 0)
        scale = MainScreen::scale();
    return std::move(*drawnCanvas(view, scale)).takeImage();
}

bool ViewRenderer::writePng(const View& view, const std::string& path, double scale)
{
    if (scale <= 0)
        scale = MainScreen::scale();
    return drawnCanvas(view, scale)->writePng(path);
}

} // namespace platform
