#pragma once
#include <memory>

namespace platform {
class GestureRecognizer;
class View;
class ViewController;
}

// A screen that shows a child screen's view over a tappable dimming view in
// a view of its own; the child slides up from the bottom edge to rest on it
// or in the middle, and back down when dismissed. A presenting screen that
// wants to hear of the moments and of taps on the dimming view also derives
// from MaskViewControllerHooks. Main thread only.

class MaskViewControllerHooks {
public:
    virtual ~MaskViewControllerHooks() = default;
    virtual void maskViewControllerWillAppearAnimated(bool) { }
    virtual void maskViewControllerDidAppearAnimated(bool) { }
    virtual void maskViewControllerWillDisappearAnimated(bool) { }
    virtual void maskViewControllerDidDisappearAnimated(bool) { }
    virtual void maskBackgroundViewTapped(platform::GestureRecognizer&) { }
};

constexpr double kMaskViewControllerShowSeconds = 0.3;
constexpr double kMaskViewControllerHideSeconds = 0.2;
constexpr double kMaskViewControllerDimAlpha = 0.6;

// Nothing when the child is absent.
void presentMaskViewController(platform::ViewController& presenter,
    const std::shared_ptr<platform::ViewController>& child, bool withMask, const std::shared_ptr<platform::View>& onView,
    bool isCenter, bool animated);
// Nothing when no child is shown; a child's own child goes first, at once.
void dismissMaskViewControllerAnimated(platform::ViewController& presenter, bool animated);

// The links kept between the two screens until the dismissal clears them.
std::shared_ptr<platform::ViewController> maskViewController(const platform::ViewController& screen);
std::shared_ptr<platform::ViewController> maskBaseViewController(const platform::ViewController& screen);
std::shared_ptr<platform::View> maskBackgroundView(const platform::ViewController& screen);
