/*
 * Paints a round tick whose shape scales with the view's bounds, in layers that must keep their
 * order: ring, body, tick.
 */
#include "media/picker/PVCheckmarkView.h"

#include "platform/graphics/Canvas.h"

using namespace platform;

PVCheckmarkView::PVCheckmarkView(Rect frame) : View(frame)
{
    setBackgroundColor(Color::clear());
    setShadowColor(Color::rgb(128, 128, 128));
    setShadowOffset({ 0, 0 });
    setShadowOpacity(0.6);
    setShadowRadius(2);
}

void PVCheckmarkView::drawContent(Canvas& canvas) const
{
    const Rect b = bounds();
    const double w = b.size.width;
    const double h = b.size.height;
    canvas.fillEllipse({ 0, 0, w, h }, borderColor);
    canvas.fillEllipse(Rect { 0, 0, w, h }.insetBy(borderWidth, borderWidth), bodyColor);
    // The points are fractions of the size: at 24 by 24 the tick runs (6, 12), (10, 16), (18, 8).
    Path tick;
    tick.moveTo({ w / 4, h / 2 });
    tick.lineTo({ w * 5 / 12, h * 2 / 3 });
    tick.lineTo({ w * 3 / 4, h / 3 });
    canvas.strokePath(tick, checkmarkColor, checkmarkLineWidth);
}
