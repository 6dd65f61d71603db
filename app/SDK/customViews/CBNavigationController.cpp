/*
 * Guards a navigation stack against overlapping transitions. markTransition raises a flag, notes
 * the time and turns the swipe-back gesture off; IsAllowPushPop reads the flag and the time before
 * each push or guarded pop; navigationControllerDidShow lowers the flag and turns the gesture on
 * again. viewDidLoad makes the controller its own delegate, which is how that last call arrives.
 */
#include "SDK/customViews/CBNavigationController.h"

#include "SDK/NetClient/Timing.h"
#include "SDK/customViews/CRGradientNavigationBar.h"

#include <cmath>

std::shared_ptr<CBNavigationController> CBNavigationController::create(const std::shared_ptr<platform::ViewController>& root)
{
    auto nav = std::make_shared<CBNavigationController>();
    if (root)
        nav->setViewControllers({ root }, false);
    return nav;
}

std::shared_ptr<platform::NavigationBar> CBNavigationController::makeNavigationBar(platform::Rect frame)
{
    return std::make_shared<CRGradientNavigationBar>(frame);
}

bool CBNavigationController::IsAllowPushPop() const
{
    if (!bAnimating_)
        return true;
    // A transition marked at 1000 still blocks at 1001.5 and no longer at 1002.5. The absolute
    // value also frees the guard when the clock is set back by more than 2 seconds.
    return std::fabs(currentTimeSeconds() - lastAccessTm_) > kGuardEscapeSeconds;
}

void CBNavigationController::viewDidLoad()
{
    platform::NavigationController::viewDidLoad();
    bAnimating_ = false;
    lastAccessTm_ = 0;
    auto self = std::static_pointer_cast<CBNavigationController>(sharedFromThis());
    if (auto gesture = interactivePopGestureRecognizer()) {
        gesture->setDelegate(std::shared_ptr<platform::GestureRecognizerDelegate>(self));
        setDelegate(std::shared_ptr<platform::NavigationControllerDelegate>(self));
    }
}

void CBNavigationController::markTransition()
{
    bAnimating_ = true;
    lastAccessTm_ = currentTimeSeconds();
    interactivePopGestureRecognizer()->setEnabled(false);
}

void CBNavigationController::pushViewController(const std::shared_ptr<platform::ViewController>& controller, bool animated)
{
    // A screen already in a stack cannot be pushed; it must not hold the
    // guard for a transition that never comes.
    if (!controller || controller->parentViewController() || !IsAllowPushPop())
        return;
    // A push without animation leaves the guard open, so another may follow at once.
    if (animated)
        markTransition();
    if (auto* listener = dynamic_cast<platform::NavigationControllerDelegate*>(controller.get()))
        listener->navigationControllerWillShow(*this, *controller, animated);
    platform::NavigationController::pushViewController(controller, animated);
}

std::vector<std::shared_ptr<platform::ViewController>> CBNavigationController::popToRootViewController(bool animated)
{
    // With a single screen there is nothing to pop, and marking a transition would hold the guard
    // for one that never runs.
    if (!IsAllowPushPop() || viewControllers().size() < 2)
        return {};
    if (animated)
        markTransition();
    // Calls the base class directly: this class's own popToViewController would find the guard
    // just raised and refuse.
    return platform::NavigationController::popToViewController(viewControllers().front().get(), animated);
}

std::vector<std::shared_ptr<platform::ViewController>> CBNavigationController::popToViewController(const platform::ViewController* controller, bool animated)
{
    if (!IsAllowPushPop() || viewControllers().size() < 2)
        return {};
    // Marked even when not animated: the screens below may still be settling.
    markTransition();
    return platform::NavigationController::popToViewController(controller, animated);
}

void CBNavigationController::navigationControllerDidShow(platform::NavigationController&, platform::ViewController&, bool)
{
    bAnimating_ = false;
    interactivePopGestureRecognizer()->setEnabled(true);
}

bool CBNavigationController::gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer)
{
    // Only the swipe-back gesture is judged here; other recognizers that use this delegate may
    // begin.
    if (&recognizer != interactivePopGestureRecognizer().get())
        return true;
    const auto& stack = viewControllers();
    return stack.size() > 1 && visibleViewController() != stack.front();
}
