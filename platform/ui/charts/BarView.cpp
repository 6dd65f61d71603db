/*
 * Draws one chart bar whose fill eases to a new grade. setGrade stores the final grade and starts
 * the animation; drawContent asks it for the share shown at that moment and fillRect turns that
 * share into a rectangle. So grade_ and the picture differ while the animation runs.
 */
#include "platform/ui/charts/BarView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/Canvas.h"

namespace platform {

BarView::BarView(Rect frame)
    : View(frame)
{
    setClipsToBounds(true);
    setOpaque(false);
}

void BarView::setGrade(double grade)
{
    // Handled before the clamp, since NaN passes through std::clamp unchanged.
    if (!std::isfinite(grade))
        grade = std::isinf(grade) && grade > 0 ? 1 : 0;
    grade = std::clamp(grade, 0.0, 1.0);
    // A change midway starts from the share on screen, so the fill doesn't jump back.
    const double from = graded_ ? animation_.presentationValue() : 0;
    const double duration = graded_ ? kGradeDuration : kFirstGradeDuration;
    graded_ = true;
    grade_ = grade;
    animation_.start(from, grade, duration);
}

void BarView::setBarRadius(double radius)
{
    setCornerRadius(radius);
}

Rect BarView::fillRect(double share) const
{
    const Rect b = bounds();
    share = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    if (horizontal_)
        return { b.x(), b.y(), b.width() * share, b.height() };
    // y grows downwards, so the fill is shifted to stand on the bottom edge: height 40 and share
    // 0.25 give h 10, placed 30 below the top.
    const double h = b.height() * share;
    return { b.x(), b.y() + b.height() - h, b.width(), h };
}

void BarView::drawContent(Canvas& canvas) const
{
    const Rect fill = fillRect(shownGrade());
    if (fill.width() <= 0 || fill.height() <= 0)
        return;
    if (gradientStart_) {
        // A two-step blend from the start colour to the fill: enough for a
        // bar a few points wide.
        const Color end = barColor();
        const Color mid { (gradientStart_->r + end.r) / 2, (gradientStart_->g + end.g) / 2,
            (gradientStart_->b + end.b) / 2, (gradientStart_->a + end.a) / 2 };
        canvas.fillRect(fill, mid);
        // Painted over the far half of the fill, leaving mid visible in the half where the bar
        // starts.
        const Rect half = horizontal_ ? Rect { fill.x() + fill.width() / 2, fill.y(), fill.width() / 2, fill.height() }
                                      : Rect { fill.x(), fill.y(), fill.width(), fill.height() / 2 };
        canvas.fillRect(half, end);
        return;
    }
    canvas.fillRect(fill, barColor());
}

void BarView::describe(std::string& line) const
{
    View::describe(line);
    char buf[48];
    std::snprintf(buf, sizeof buf, " grade=%.3g", grade_);
    line += buf;
}

} // namespace platform
