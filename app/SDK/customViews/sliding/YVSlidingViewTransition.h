#pragma once
namespace platform {
class View;
}

// Drives the pages' looks while the user slides between them.
class YVSlidingViewTransition {
public:
    virtual ~YVSlidingViewTransition() = default;
    // Progress from 0 to 1; direction 1 towards the next page, 0 towards the
    // previous one. The source is absent once scrolling has settled, the
    // destination when no page lies that way.
    virtual void updateSourceView(platform::View* sourceView, platform::View* destinationView, double progress,
                                  int direction) = 0;
};
