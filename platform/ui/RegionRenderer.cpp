/*
 * Holds a canvas between calls and paints either the whole view tree or given rectangles into it.
 * The canvas is made by the first full draw and replaced by each later one, so its size matches
 * the root's at that time. image() gives null until something has been drawn.
 */
#include "platform/ui/RegionRenderer.h"

#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {

RegionRenderer::RegionRenderer(double scale)
    : scale_(scale > 0 ? scale : MainScreen::scale())
{
}

RegionRenderer::~RegionRenderer() = default;

void RegionRenderer::drawAll(const View& root)
{
    size_ = root.bounds().size;
    canvas_ = std::make_unique<Canvas>(size_, scale_);
    ViewRenderer::draw(root, *canvas_);
}

void RegionRenderer::drawRegions(const View& root, const std::vector<Rect>& regions)
{
    // Old pixels are no use at another size, so the regions are dropped in favour of a full draw.
    if (!canvas_ || !(root.bounds().size == size_)) {
        drawAll(root);
        return;
    }
    const Rect whole { 0, 0, size_.width, size_.height };
    for (const auto& region : regions) {
        // Out to whole device pixels, so that the edge of the region is
        // neither blended nor left half drawn.
        const Rect inside = region.intersection(whole);
        if (inside.isEmpty())
            continue;
        // At scale 2, a region from 10.3 to 20.2 covers pixels 20.6 to 40.4 and is widened to 20
        // to 41, which is 10 to 20.5 in points.
        const double x0 = std::floor(inside.minX() * scale_) / scale_;
        const double y0 = std::floor(inside.minY() * scale_) / scale_;
        const double x1 = std::ceil(inside.maxX() * scale_) / scale_;
        const double y1 = std::ceil(inside.maxY() * scale_) / scale_;
        ViewRenderer::drawRegion(root, *canvas_, { x0, y0, x1 - x0, y1 - y0 });
    }
}

std::shared_ptr<Image> RegionRenderer::image() const
{
    return canvas_ ? canvas_->makeImage() : nullptr;
}

} // namespace platform
