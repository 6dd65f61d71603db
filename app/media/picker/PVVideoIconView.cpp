/*
 * Fills a rounded body and a triangle whose tip points left at it, both measured from the bounds:
 * at 14 by 8 the triangle covers x 10 to 14 and the body 0 to 9, leaving a gap of 1.
 */
#include "media/picker/PVVideoIconView.h"

#include "platform/graphics/Canvas.h"

using namespace platform;

PVVideoIconView::PVVideoIconView(Rect frame) : View(frame)
{
    setBackgroundColor(Color::clear());
}

void PVVideoIconView::drawContent(Canvas& canvas) const
{
    const Rect b = bounds();
    const double right = b.size.width;
    const double half = b.size.height / 2;
    Path lens;
    lens.moveTo({ right, 0 });
    lens.lineTo({ right, b.size.height });
    lens.lineTo({ right - half, half });
    lens.close();
    canvas.fillPath(lens, iconColor);
    canvas.fillRoundedRect({ 0, 0, b.size.width - half - 1, b.size.height }, 2, iconColor);
}
