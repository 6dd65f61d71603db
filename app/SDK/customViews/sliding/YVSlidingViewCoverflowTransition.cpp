/*
 * Imitates a cover flow with flat transforms. Each update works out a turn and an opacity for the
 * leaving and the arriving page from the progress, converts the turn into a horizontal squeeze and
 * sets both on the view. No state is kept between updates, so a page's look depends only on the
 * latest progress and direction.
 */
#include "SDK/customViews/sliding/YVSlidingViewCoverflowTransition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/View.h"

namespace {

constexpr double kCoverflowTurn = std::numbers::pi / 9;  // 20 degrees

void applyTurn(platform::View& view, const YVSlidingViewCoverflowTransition::Turn& turn)
{
    const double factor =
        YVSlidingViewCoverflowTransition::projectedWidthFactor(turn.radians, view.bounds().size.width);
    view.setTransform(platform::AffineTransform::makeScale(factor, 1));
    view.setAlpha(turn.alpha);
}

} // namespace

YVSlidingViewCoverflowTransition::Turn YVSlidingViewCoverflowTransition::sourceTurn(double progress, int direction)
{
    // Halfway towards the next page the source is turned 10 degrees at opacity 0.8; at the end it
    // is at 20 degrees and 0.6.
    const double angle = progress * kCoverflowTurn;
    return { direction == 1 ? angle : -angle, 1 - 0.4 * progress };
}

YVSlidingViewCoverflowTransition::Turn YVSlidingViewCoverflowTransition::destinationTurn(double progress,
                                                                                         int direction)
{
    // Runs the source's course backwards with the opposite sign. At progress 1 the angle is 0 and
    // the opacity 1, so a settled page is back to full width.
    const double angle = (1 - progress) * kCoverflowTurn;
    return { direction == 1 ? -angle : angle, 0.6 + 0.4 * progress };
}

double YVSlidingViewCoverflowTransition::projectedWidthFactor(double radians, double pageWidth)
{
    if (pageWidth <= 0)
        return 1;
    // The page's two edges at ±w/2 turned by the angle, each projected with
    // w' = 1 - perspective·z: the nearer edge grows, the farther one shrinks.
    const double half = pageWidth / 2;
    // A 375-point page at 20 degrees has x about 176 and z about 64, so its edges land near 159
    // and -197 and the factor is about 0.95. The opposite angle swaps the edges and gives the same
    // factor.
    const double x = half * std::cos(radians);
    const double z = half * std::sin(radians);
    const double right = x / (1 - kPerspective * z);
    const double left = -x / (1 + kPerspective * z);
    return std::clamp((right - left) / pageWidth, 0.0, 2.0);
}

void YVSlidingViewCoverflowTransition::updateSourceView(platform::View* sourceView, platform::View* destinationView,
                                                        double progress, int direction)
{
    if (sourceView)
        applyTurn(*sourceView, sourceTurn(progress, direction));
    if (destinationView)
        applyTurn(*destinationView, destinationTurn(progress, direction));
}
