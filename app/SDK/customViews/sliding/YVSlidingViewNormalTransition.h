#pragma once
#include "SDK/customViews/sliding/YVSlidingViewTransition.h"

// Leaves the pages as they are.
class YVSlidingViewNormalTransition : public YVSlidingViewTransition {
public:
    void updateSourceView(platform::View*, platform::View*, double, int) override { }
};
