/*
 * Strokes a dashed ring inset by 1.1 on each side, half the line width of 2.2, so the outer edge
 * of the stroke just meets the bounds.
 */
#include "media/picker/PVSlomoIconView.h"

#include "platform/graphics/Canvas.h"

using namespace platform;

PVSlomoIconView::PVSlomoIconView(Rect frame) : View(frame)
{
    setBackgroundColor(Color::clear());
}

void PVSlomoIconView::drawContent(Canvas& canvas) const
{
    const Rect b = bounds();
    Path ring;
    ring.addEllipse(Rect { 0, 0, b.size.width, b.size.height }.insetBy(1.1, 1.1));
    canvas.strokePath(ring, iconColor, 2.2, { 0.75, 0.75 });
}
