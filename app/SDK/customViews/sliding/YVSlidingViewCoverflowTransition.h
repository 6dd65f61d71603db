#pragma once
#include "SDK/customViews/sliding/YVSlidingViewTransition.h"

// Turns the leaving page away about its vertical axis and fades it, while the
// arriving page turns in and brightens, as a cover flow does.
class YVSlidingViewCoverflowTransition : public YVSlidingViewTransition {
public:
    // A page's turn about the vertical axis, seen with the depth term.
    struct Turn {
        double radians = 0;
        double alpha = 1;
    };
    static constexpr double kPerspective = -1.0 / 600;
    static constexpr double kMaxDegrees = 20;

    static Turn sourceTurn(double progress, int direction);
    static Turn destinationTurn(double progress, int direction);
    // The horizontal squeeze a turn shows on a flat screen: the page's width
    // projected through the depth term, as a fraction of its own width.
    static double projectedWidthFactor(double radians, double pageWidth);

    void updateSourceView(platform::View* sourceView, platform::View* destinationView, double progress,
                          int direction) override;
};
