/*
 * Stacks views downwards inside a scroll view. Separators and grey lines are plain views that go
 * through addView too, so one place decides position, width and content size.
 */
#include "SDK/customViews/LinearScrollView.h"

#include "platform/foundation/Screen.h"

#include <algorithm>
#include <cmath>

LinearScrollView::LinearScrollView(platform::Rect frame)
    : ScrollView(frame)
{
}

void LinearScrollView::addView(const std::shared_ptr<platform::View>& view, int left, int right)
{
    if (!view)
        return;
    double bottom = 0;
    // Bottoms are read from the current frames, so an earlier view resized since it was added
    // counts with its new height.
    for (auto& appended : views_)
        bottom = std::max(bottom, appended->frame().maxY());
    // Cut to a whole point: a bottom of 40.5 gives 40.
    double y = std::trunc(bottom);
    views_.push_back(view);
    view->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    addSubview(view);
    double width = std::trunc(frame().width() - right - left);
    view->setFrame(platform::Rect(left, y, width, view->frame().height()));
    view->setHidden(false);
    setContentSize({ frame().maxX(), view->frame().maxY() });
}

void LinearScrollView::addSep(int height, platform::Color color)
{
    addSep(height, 0, 0, color);
}

void LinearScrollView::addSep(int height, double leftMargin, double rightMargin, platform::Color color)
{
    // Just the height matters here; addView sets the position and width.
    auto strip = std::make_shared<platform::View>(platform::Rect(0, 0, 0, height));
    strip->setBackgroundColor(color);
    // The casts drop fractions, so a margin of 15.5 becomes 15.
    addView(strip, int(leftMargin), int(rightMargin));
}

void LinearScrollView::addGreyLine()
{
    addGreyLineLeft(0, 0);
}

void LinearScrollView::addGreyLineLeft(double left, double right)
{
    auto line = std::make_shared<platform::View>(platform::Rect(0, 0, 0, 1 / platform::Screen::main().scale()));
    line->setBackgroundColor(platform::Color::black().withAlpha(0.1));
    addView(line, int(left), int(right));
}

void LinearScrollView::removeAllSubView()
{
    // Subviews that did not come through addView stay.
    for (auto& view : views_)
        view->removeFromSuperview();
    views_.clear();
    setContentSize({ frame().maxX(), 0 });
}
