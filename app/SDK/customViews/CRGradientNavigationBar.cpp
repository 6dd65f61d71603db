/*
 * Paints the bar as a stack of thin horizontal bands whose colours are mixed from a list of stops.
 * Drawing and the tint both pick that list through effectiveGradientColors, so they agree on
 * whether there is a gradient, and both scale its alpha by the same opacity. With no stops, both
 * fall back to the base bar.
 */
#include "SDK/customViews/CRGradientNavigationBar.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<platform::Color>& gradientAppearance()
{
    static std::vector<platform::Color> colors;
    return colors;
}

platform::Color crgMix(const platform::Color& a, const platform::Color& b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
}

// The colour at t (0 top, 1 bottom) of stops spread evenly over the height.
platform::Color crgColorAt(const std::vector<platform::Color>& stops, double t)
{
    // A lone stop has no pair to mix, and size() - 2 would wrap round. The list must not be empty;
    // drawContent returns before calling with one.
    if (stops.size() == 1)
        return stops.front();
    double scaled = t * double(stops.size() - 1);
    // The min keeps i + 1 valid at t = 1, where the mix then gives the last stop. With three
    // stops, t = 0.75 scales to 1.5, so i is 1 and the colour lies halfway between stops 1 and 2.
    std::size_t i = std::min(stops.size() - 2, std::size_t(scaled));
    return crgMix(stops[i], stops[i + 1], scaled - double(i));
}

} // namespace

CRGradientNavigationBar::CRGradientNavigationBar(platform::Rect frame)
    : platform::NavigationBar(frame)
{
}

const std::vector<platform::Color>& CRGradientNavigationBar::appearanceGradientColors()
{
    return gradientAppearance();
}

void CRGradientNavigationBar::setAppearanceGradientColors(std::vector<platform::Color> colors)
{
    gradientAppearance() = std::move(colors);
}

const std::vector<platform::Color>& CRGradientNavigationBar::effectiveGradientColors() const
{
    return gradientColors().empty() ? gradientAppearance() : gradientColors();
}

void CRGradientNavigationBar::setGradientOpacity(double opacity)
{
    gradientOpacity_ = std::clamp(opacity, 0.0, 1.0);
    // The bar's own fill fades with it.
    auto fill = platform::NavigationBar::barTintColor();
    fill.a *= gradientOpacity_;
    setBackgroundColor(fill);
    setNeedsDisplay();
}

platform::Color CRGradientNavigationBar::barTintColor() const
{
    const auto& colors = effectiveGradientColors();
    if (colors.empty())
        return platform::NavigationBar::barTintColor();
    auto top = colors.front();
    top.a *= gradientOpacity_;
    return top;
}

void CRGradientNavigationBar::drawContent(platform::Canvas& canvas) const
{
    const auto& colors = effectiveGradientColors();
    const double width = bounds().width(), height = bounds().height();
    if (colors.empty() || height <= 0) {
        platform::NavigationBar::drawContent(canvas);
        return;
    }
    // Half-point bands: finer than a screen pixel at 2x, invisible as steps.
    const int bands = std::max(1, int(std::ceil(height * 2)));
    for (int i = 0; i < bands; ++i) {
        // Both edges are computed from i, so a band ends exactly where the next begins and no
        // rounding adds up.
        double top = height * i / bands, bottom = height * (i + 1) / bands;
        // Sampled at the band's middle: a height of 44 makes 88 bands, the first at t = 0.5 / 88.
        auto color = crgColorAt(colors, (i + 0.5) / bands);
        color.a *= gradientOpacity_;
        canvas.fillRect(platform::Rect(0, top, width, bottom - top), color);
    }
    // Drawn last, so the image covers the gradient, and gradientOpacity_ does not fade it.
    if (auto image = backgroundImage())
        canvas.drawImage(*image, platform::Rect(0, 0, width, height));
}
