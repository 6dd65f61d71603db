/*
 * Hands the position of the first touch to the stored block and ignores any further touches.
 */
#include "SDK/customViews/AssistantView.h"

void AssistantView::touchesBegan(const std::vector<platform::Touch>& touches)
{
    if (touches.empty() || !touchEvent_)
        return;
    const platform::Touch& touch = touches.front();
    auto owner = touch.view.lock();
    platform::Point p = touch.locationIn(owner ? owner.get() : this);
    // Copied so that the block may replace itself through setTouchEvent while it runs.
    auto block = touchEvent_;
    block(p.x, p.y);
}
