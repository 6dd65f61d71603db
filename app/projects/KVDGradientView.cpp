/*
 * Paints the gradient as a stack of thin bands, each filled with one colour from colorAt.
 */
#include "projects/KVDGradientView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Canvas.h"

// With start 0.2 and end 0.6, y = 0.3 gives k = 0.25, a quarter of the way to the end colour.
// Equal points would divide by zero, so they give a hard edge instead.
platform::Color KVDGradientView::colorAt(double y) const
{
    const double span = endY_ - startY_;
    double k = span == 0 ? (y < startY_ ? 0 : 1) : (y - startY_) / span;
    k = std::clamp(k, 0.0, 1.0);
    auto mix = [k](double a, double b) { return a + (b - a) * k; };
    return { mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b), mix(start_.a, end_.a) };
}

void KVDGradientView::drawContent(platform::Canvas& canvas) const
{
    // One band per half point is finer than the screen shows.
    const double height = bounds().height();
    const double width = bounds().width();
    if (height <= 0 || width <= 0)
        return;
    const int bands = std::max(1, int(std::ceil(height * 2)));
    const double step = height / bands;
    for (int i = 0; i < bands; ++i) {
        const double y = i * step;
        // The colour is taken at the band's middle: at height 100 there are 200 bands of 0.5, and
        // the first uses 0.0025.
        canvas.fillRect({ 0, y, width, step }, colorAt((y + step / 2) / height));
    }
}
