#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/View.h"

#include <optional>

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

// `region` (when given) is in the coordinates the view's frame is in: only
// what meets it is drawn.
void drawTree(const View& v, Canvas& canvas, bool isRoot, const Rect* region = nullptr)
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
    if (!v.backgroundColor().isClear()) {
        if (radius > 0)
            canvas.fillRoundedRect(b, radius, v.backgroundColor());
        else
            canvas.fillRect(b, v.backgroundColor());
    }
    v.drawContent(canvas);
    Rect bounds = v.bounds();
    canvas.translate(-bounds.x(), -bounds.y());
    // The region in the subviews' coordinates; none once a scale is involved.
    std::optional<Rect> inner;
    if (region && t.isIdentity())
        inner = region->offsetBy(isRoot ? bounds.x() : bounds.x() - f.x(), isRoot ? bounds.y() : bounds.y() - f.y());
    for (auto& sub : v.subviews())
        drawTree(*sub, canvas, false, inner ? &*inner : nullptr);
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

void ViewRenderer::draw(const View& view, Canvas& canvas)
{
    // What lies wholly outside the view cannot show: long scrolled content
    // (a board's far columns, a table's far rows) is left out as in a
    // region's drawing.
    const Rect whole(0, 0, view.bounds().width(), view.bounds().height());
    drawTree(view, canvas, true, &whole);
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
    Canvas canvas(view.bounds().size, scale);
    draw(view, canvas);
    return std::move(canvas).takeImage();
}

bool ViewRenderer::writePng(const View& view, const std::string& path, double scale)
{
    if (scale <= 0)
        scale = MainScreen::scale();
    Canvas canvas(view.bounds().size, scale);
    draw(view, canvas);
    return canvas.writePng(path);
}

} // namespace platform
