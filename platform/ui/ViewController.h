#pragma once
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NavigationController;
class NavigationItem;
class View;
class Window;

namespace RectEdge {
constexpr unsigned None = 0, Top = 1, Left = 2, Bottom = 4, Right = 8, All = 15;
}

enum class ModalPresentationStyle { FullScreen, OverFullScreen, OverCurrentContext, PageSheet, Custom };

// Manages one screen's view. The view loads on first use (from a registered
// interface builder under the nib name, else loadView()), and the appearance
// callbacks come in the platform's order from the containers, the window and
// presentation. Create controllers with std::make_shared.
class ViewController : public Responder {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    using Completion = std::function<void()>;

    explicit ViewController(std::string nibName = {});
    ~ViewController() override;

    // --- View ---
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const std::shared_ptr<View>& view);
    void loadViewIfNeeded() { view(); }
    const std::string& nibName() const { return nibName_; }

    // --- Hooks for subclasses ---
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool /*animated*/) { }
    virtual void viewDidAppear(bool /*animated*/) { }
    virtual void viewWillDisappear(bool /*animated*/) { }
    virtual void viewDidDisappear(bool /*animated*/) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void willMoveToParentViewController(ViewController* /*parent*/) { }
    virtual void didMoveToParentViewController(ViewController* /*parent*/) { }
    // The system is short of memory: drop what can be made again.
    virtual void didReceiveMemoryWarning() { }

    // --- Title and navigation ---
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem();
    std::shared_ptr<NavigationItem> navigationItemPtr();
    std::shared_ptr<NavigationController> navigationController() const;
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool on) { adjustsInsets_ = on; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBar_ = on; }

    // --- Containment ---
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();

    // --- Presentation ---
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion = nullptr);
    void dismissViewController(bool animated, Completion completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }
    static constexpr double kTransitionDuration = 0.35;

    // --- Appearance (containers drive their children with these) ---
    Appearance appearance() const { return appearance_; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Containers that call the appearance methods of their children
    // themselves set this on them.
    void setAppearanceManagedByParent(bool managed) { managedByParent_ = managed; }
    bool isAppearanceManagedByParent() const { return managedByParent_; }
    // The children that are on screen with this controller.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;

    // --- Responder ---
    Responder* nextResponder() const override;
    Window* responderWindow() const override;
    std::shared_ptr<ViewController> sharedFromThis() { return std::static_pointer_cast<ViewController>(shared_from_this()); }

    // Internal to containers: movement flags during a push or pop.
    void setMovingToParent(bool on) { movingToParent_ = on; }
    void setMovingFromParent(bool on) { movingFromParent_ = on; }
    void setParent(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }
    // The controller that owns presentations made from this one (the
    // outermost container).
    std::shared_ptr<ViewController> presentationHost();

private:
    std::string nibName_;
    std::string title_;
    std::shared_ptr<View> view_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::size_t hostViewIndex_ = 0;
    bool hostViewRemoved_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearingAnimated_ = false;
    bool managedByParent_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    bool adjustsInsets_ = true;
    bool hidesBottomBar_ = false;
    bool loading_ = false;
    unsigned edgesForExtendedLayout_ = RectEdge::All;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
};

} // namespace platform
