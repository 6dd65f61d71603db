/*
 * Paints a background by stepping over the bounds in picture-sized tiles; a new picture asks for a
 * redraw.
 */
#include "platform/ui/PatternView.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace platform {

PatternView::PatternView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void PatternView::setPattern(std::shared_ptr<Image> pattern)
{
    pattern_ = std::move(pattern);
    setNeedsDisplay();
}

void PatternView::drawContent(Canvas& canvas) const
{
    if (!pattern_)
        return;
    const Size tile = pattern_->size();
    const Rect box = bounds();
    // Tiles under a point would be a picture's worth of work each for nothing.
    if (tile.width < 1 || tile.height < 1)
        return;
    canvas.save();
    canvas.clipRect(box);
    // The last column and row may overrun: a width of 100 with 30 wide tiles draws at 0, 30, 60
    // and 90, and the clip cuts the part past 100.
    for (double y = 0; y < box.size.height; y += tile.height)
        for (double x = 0; x < box.size.width; x += tile.width)
            canvas.drawImage(*pattern_, Rect(x, y, tile.width, tile.height));
    canvas.restore();
}

} // namespace platform
