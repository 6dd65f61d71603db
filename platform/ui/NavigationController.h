#pragma once
#include "platform/ui/ViewController.h"

namespace platform {

class GestureRecognizer;
class NavigationBar;
class NavigationController;
class ScreenEdgePanGestureRecognizer;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(NavigationController&, ViewController&, bool /*animated*/) { }
    virtual void navigationControllerDidShow(NavigationController&, ViewController&, bool /*animated*/) { }
};

// A stack of screens under a navigation bar. Pushes and pops call the
// appearance methods in the platform's order (the old screen's will-disappear,
// the new one's will-appear, then did-disappear and did-appear); animated ones
// finish after kTransitionDuration on the main loop's clock. A new transition
// while one runs finishes the running one first.
class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> create(const std::shared_ptr<ViewController>& root = nullptr);
    NavigationController();
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    // The top screen, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    virtual std::shared_ptr<ViewController> popViewController(bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);
    virtual std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    virtual void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    bool isTransitioning() const { return transitioning_; }

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    std::shared_ptr<ScreenEdgePanGestureRecognizer> interactivePopGestureRecognizer();

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

    // The frame a screen's view gets inside the controller's view.
    Rect contentFrame(const ViewController& controller) const;

protected:
    // The bar made on first use; stacks that want another bar class make it here.
    virtual std::shared_ptr<NavigationBar> makeNavigationBar(Rect frame);

private:
    void transition(std::vector<std::shared_ptr<ViewController>> newStack, bool animated, bool push);
    void finishTransition();
    void layoutContent();
    void updateBar();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> statusBackdrop_;
    std::shared_ptr<ScreenEdgePanGestureRecognizer> popGesture_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::function<void()> pendingFinish_;
    std::uint64_t transitionGeneration_ = 0;
    bool transitioning_ = false;
    bool barHidden_ = false;
};

} // namespace platform
