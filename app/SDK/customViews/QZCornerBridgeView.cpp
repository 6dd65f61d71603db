/*
 * Paints each band as a rounded rectangle twice the radius high and centred on the edge, so
 * clipping keeps only its inner half.
 */
#include "SDK/customViews/QZCornerBridgeView.h"

#include "platform/graphics/Canvas.h"

QZCornerBridgeView::QZCornerBridgeView(platform::Rect frame)
    : View(frame)
{
    setBackgroundColor(platform::Color::clear());
    setClipsToBounds(true);
}

platform::Color QZCornerBridgeView::color() const
{
    if (!color_)
        color_ = platform::Color::whiteColor();
    return *color_;
}

void QZCornerBridgeView::drawContent(platform::Canvas& canvas) const
{
    const double r = bridgeCornerRadius_;
    const double w = bounds().width(), h = bounds().height();
    // With radius 8 it spans -8 to 8, of which 0 to 8 shows.
    if (mode_ & kTopBand)
        canvas.fillRoundedRect(platform::Rect(0, -r, w, 2 * r), r, color());
    if (mode_ & kBottomBand)
        canvas.fillRoundedRect(platform::Rect(0, h - r, w, 2 * r), r, color());
}
