/*
 * Paints a filled rounded rectangle with an optional border over a clear, non-opaque background.
 */
#include "RoundRectView.h"

#include "platform/graphics/Canvas.h"

RoundRectView::RoundRectView(platform::Rect frame) : View(frame)
{
    setBackgroundColor(platform::Color::clear());
    setOpaque(false);
}

void RoundRectView::drawContent(platform::Canvas& canvas) const
{
    const platform::Rect box = bounds();
    canvas.save();
    // Keeps fill and stroke inside the rounded outline; restore lifts the clip again.
    canvas.clipRoundedRect(box, radius_);
    canvas.fillRoundedRect(box, radius_, interColor_);
    if (border_ > 0)
        canvas.strokeRoundedRect(box, radius_, outerColor_, border_);
    canvas.restore();
}
