#pragma once
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

#include <memory>
#include <vector>

// The navigation controller of the app's screen stacks, with the gradient
// bar. A double tap on a row, or a screen that opens another as it appears,
// must not push twice while the first push still slides in: while an
// animated push (or a guarded pop) runs, further pushes, pops to the root and
// pops to a screen are refused. The controller's own did-show ends the run;
// should it never come, the guard lets go 2 s after the run began. The
// swipe-back gesture is off for the same span and never starts on the first
// screen. A plain pop (back button, swipe) is never refused. Main thread.
class CBNavigationController : public platform::NavigationController,
                               public platform::NavigationControllerDelegate,
                               public platform::GestureRecognizerDelegate {
public:
    static std::shared_ptr<CBNavigationController> create(const std::shared_ptr<platform::ViewController>& root = nullptr);

    // How long a marked transition may hold the guard at most, in seconds.
    static constexpr double kGuardEscapeSeconds = 2;

    // Whether a push or guarded pop may start now.
    bool IsAllowPushPop() const;

    void viewDidLoad() override;
    // Dropped silently while the guard holds. A pushed screen that is a
    // navigation delegate hears that it will be shown.
    void pushViewController(const std::shared_ptr<platform::ViewController>& controller, bool animated) override;
    // An empty list when refused or when only one screen is stacked.
    std::vector<std::shared_ptr<platform::ViewController>> popToRootViewController(bool animated) override;
    std::vector<std::shared_ptr<platform::ViewController>> popToViewController(const platform::ViewController* controller, bool animated) override;

    // --- Its own navigation and gesture delegate ---
    void navigationControllerDidShow(platform::NavigationController&, platform::ViewController&, bool animated) override;
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;

protected:
    std::shared_ptr<platform::NavigationBar> makeNavigationBar(platform::Rect frame) override;

private:
    void markTransition();

    bool bAnimating_ = false;
    // Seconds since 1970 at which the marked transition began.
    double lastAccessTm_ = 0;
};
