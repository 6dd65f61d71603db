/*
 * Draws an ellipse one point inside the bounds on a clear background; setStrokeColorWithFillColor,
 * which setColor also uses, stores both colours and requests a redraw.
 */
#include "work/calendar/KRCalendar/KRCircleView.h"

#include "platform/graphics/Canvas.h"

KRCircleView::KRCircleView() { setBackgroundColor(platform::Color::clear()); }

void KRCircleView::setStrokeColorWithFillColor(platform::Color stroke, platform::Color fill)
{
    strokeColor_ = stroke;
    fillColor_ = fill;
    setNeedsDisplay();
}

void KRCircleView::drawContent(platform::Canvas& canvas) const
{
    const auto b = bounds();
    canvas.fillEllipse(platform::Rect(1, 1, b.width() - 2, b.height() - 2), fillColor_);
}
