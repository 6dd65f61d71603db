/*
 * Paints three concentric discs, largest first so that each smaller one stays visible on top of
 * the one before.
 */
#include "crm/statistics/charts/CrmLineChartCirclePoint.h"

#include "platform/graphics/Canvas.h"

using platform::Color;
using platform::Rect;

CrmLineChartCirclePoint::CrmLineChartCirclePoint(Rect frame)
    : View(frame)
{
    setOpaque(false);
    // Uses the default radius of 7, giving a 14-point square; setOutterRadius does not resize it
    // later.
    setFrame({ frame.x(), frame.y(), 2 * outterRadius_, 2 * outterRadius_ });
}

void CrmLineChartCirclePoint::drawContent(platform::Canvas& canvas) const
{
    const double c = outterRadius_;
    auto disc = [&](double r, Color color) { canvas.fillEllipse({ c - r, c - r, 2 * r, 2 * r }, color); };
    disc(outterRadius_, baseColor_.withAlpha(0.4 * baseColor_.a));
    disc(innerRadius_, baseColor_);
    disc(centerRadius_, Color::whiteColor());
}
