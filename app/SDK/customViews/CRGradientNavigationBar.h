#pragma once
#include "platform/ui/NavigationBar.h"

#include <vector>

// The navigation bar of the app's screen stacks: a top-to-bottom gradient of
// its colours. A bar without colours of its own takes those of the shared
// appearance, which the app sets once for every gradient bar of the process.
// Main thread.
class CRGradientNavigationBar : public platform::NavigationBar {
public:
    explicit CRGradientNavigationBar(platform::Rect frame = {});

    // The shared appearance: read by every bar without its own colours.
    static const std::vector<platform::Color>& appearanceGradientColors();
    static void setAppearanceGradientColors(std::vector<platform::Color> colors);

    // Its own colours when it has any, else the appearance's.
    const std::vector<platform::Color>& effectiveGradientColors() const;

    // The gradient's top colour, so that the strip under the status bar
    // continues the bar; the plain tint when there is no gradient.
    platform::Color barTintColor() const override;
    // How much of the gradient shows (1 all, 0 none): a screen whose own
    // header runs under the bar fades it out.
    double gradientOpacity() const { return gradientOpacity_; }
    void setGradientOpacity(double opacity);
    void drawContent(platform::Canvas& canvas) const override;

private:
    double gradientOpacity_ = 1;
};
