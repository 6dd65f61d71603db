/*
 * Drives a screen's controller through its life: its view is made on first request, it joins a
 * tree of containers, and it can cover or uncover another screen in the same window. Presentation
 * state sits on the outermost container, so calls made deep in the tree first climb there.
 * Presenting and dismissing both open appearance transitions, change the window's subviews, then
 * close the transitions in a shared finishing step, run at once or through the animation clock.
 * Parents hold children and presenters hold what they present strongly; the links back are weak.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"


namespace platform {

ViewController::ViewController(std::string nibName)
    : nibName_(std::move(nibName))
{
}

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view()
{
    // loading_ stops recursion: a loadView() that calls view() gets the still empty pointer back
    // instead of starting a second load.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_)
            view_ = std::make_shared<View>(MainScreen::bounds());
        // Set here as well as in setView(), because loadView() may assign view_ directly.
        // weak_from_this() yields null rather than throwing when no shared_ptr owns the controller
        // yet.
        view_->setViewController(std::static_pointer_cast<ViewController>(weak_from_this().lock()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const std::shared_ptr<View>& view)
{
    // The old view must lose its link first, or it would still name this controller as its own.
    if (view_)
        view_->setViewController({});
    view_ = view;
    if (view_)
        view_->setViewController(std::static_pointer_cast<ViewController>(weak_from_this().lock()));
}

void ViewController::loadView()
{
    if (!nibName_.empty() && InterfaceRegistry::hasBuilder(nibName_)) {
        // A builder result that is not a View fails the cast and falls through to the plain
        // screen-sized view.
        auto built = std::dynamic_pointer_cast<View>(InterfaceRegistry::instantiate(nibName_, this));
        if (built) {
            view_ = built;
            return;
        }
    }
    view_ = std::make_shared<View>(MainScreen::bounds());
}

void ViewController::setTitle(std::string title)
{
    // Stored before navigationItem() is called, since that may create the item and copy title_
    // into it.
    title_ = std::move(title);
    navigationItem().setTitle(title_);
}

NavigationItem& ViewController::navigationItem() { return *navigationItemPtr(); }

std::shared_ptr<NavigationItem> ViewController::navigationItemPtr()
{
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller does not find itself, and the
    // nearest enclosing one wins.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p))
            return nav;
    return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    if (!child || child.get() == this || child->parent_.lock().get() == this)
        return;
    // Leaving the old parent first keeps the child in one children_ list at a time.
    // didMoveToParentViewController() is not called here, whereas removal does call it, with
    // nullptr.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = sharedFromThis();
}

void ViewController::removeFromParentViewController()
{
    auto parent = parent_.lock();
    if (!parent)
        return;
    // The parent's list may hold the last strong reference; without this one the erase could
    // destroy the controller before the lines below run.
    auto keep = sharedFromThis();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    parent_.reset();
    managedByParent_ = false;
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<ViewController> ViewController::presentationHost()
{
    auto vc = sharedFromThis();
    while (auto p = vc->parent_.lock())
        vc = p;
    return vc;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const
{
    if (presented_)
        return presented_;
    auto* self = const_cast<ViewController*>(this);
    auto host = self->presentationHost();
    // A contained controller reports what its outermost container presents; for the host itself,
    // presented_ was already found empty.
    return host.get() == this ? nullptr : host->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const
{
    if (auto p = presenting_.lock())
        return p;
    // presenting_ is set on the presented controller alone, so controllers nested in it find the
    // presenter through their ancestors.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto q = p->presenting_.lock())
            return q;
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated, Completion completion)
{
    if (!vc || vc.get() == this)
        return;
    auto host = presentationHost();
    Window* window = host->responderWindow();
    if (host->presented_ || !window || vc->presenting_.lock() || vc->parent_.lock()) {
        // The platform refuses this too: the screen already shows another
        // one, is not on screen, or the new one is shown elsewhere.
        Log::warning("ui", "refused to present a controller from one that {}",
            host->presented_ ? "already presents another" : "is not in a window");
        return;
    }
    // Holds the window for the rest of the call, as the appearance hooks below run subclass code.
    auto windowRef = std::static_pointer_cast<Window>(window->shared_from_this());
    // The links and flag are set before the view loads, so viewDidLoad() and viewWillAppear()
    // already see the presenter and isBeingPresented().
    host->presented_ = vc;
    vc->presenting_ = host;
    vc->beingPresented_ = true;
    vc->loadViewIfNeeded();
    // These two styles take the host off screen; under the others it stays appeared and gets no
    // callbacks.
    bool covers = vc->modalStyle_ == ModalPresentationStyle::FullScreen || vc->modalStyle_ == ModalPresentationStyle::PageSheet;
    if (covers)
        host->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    auto v = vc->view();
    v->setFrame(windowRef->bounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    windowRef->addSubview(v);
    windowRef->layoutIfNeeded();
    // Weak captures keep a pending transition from prolonging lifetimes; if either controller is
    // gone, the step ends without running completion.
    std::weak_ptr<ViewController> weakHost = host, weakVc = vc;
    std::weak_ptr<Window> weakWindow = windowRef;
    auto finish = [weakHost, weakVc, weakWindow, covers, completion] {
        auto host = weakHost.lock();
        auto vc = weakVc.lock();
        if (!host || !vc)
            return;
        vc->beingPresented_ = false;
        vc->endAppearanceTransition();
        if (covers) {
            host->endAppearanceTransition();
            auto window = weakWindow.lock();
            // The covered view leaves the window only after the transition, and its position is
            // kept for dismissal. With subviews [host, new], index 0 is stored and the host later
            // returns beneath the new view.
            if (window && host->isViewLoaded() && host->view()->superview() == window) {
                auto& subs = window->subviews();
                host->hostViewIndex_ = std::size_t(std::find(subs.begin(), subs.end(), host->view()) - subs.begin());
                host->hostViewRemoved_ = true;
                host->view()->removeFromSuperview();
            }
        }
        if (completion)
            completion();
    };
    if (animated)
        UIAnimation::run(kTransitionDuration, finish);
    else
        finish();
}

void ViewController::dismissViewController(bool animated, Completion completion)
{
    auto host = presentationHost();
    if (!host->presented_) {
        // A presented controller can dismiss itself: with nothing presented on its own host, the
        // request passes to its presenter.
        if (auto p = host->presenting_.lock())
            return p->dismissViewController(animated, std::move(completion));
        if (completion)
            completion();
        return;
    }
    auto target = host->presented_;
    if (target->beingDismissed_)
        return;
    // Stacked screens close from the top: if A presents B and B presents C, dismissing from A
    // first removes C without animation, then B.
    if (target->presented_)
        target->dismissViewController(false);
    target->beingDismissed_ = true;
    bool covers = target->modalStyle_ == ModalPresentationStyle::FullScreen || target->modalStyle_ == ModalPresentationStyle::PageSheet;
    auto window = target->isViewLoaded() ? target->view()->window() : nullptr;
    target->beginAppearanceTransition(false, animated);
    if (covers) {
        // The host's view goes back before its appearance begins, and takes the window's current
        // bounds because it missed any resizing while detached.
        if (host->hostViewRemoved_ && window) {
            host->hostViewRemoved_ = false;
            auto v = host->view();
            v->setFrame(window->bounds());
            window->insertSubview(v, host->hostViewIndex_);
        }
        host->beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<ViewController> weakHost = host;
    // target is captured strongly, since host->presented_ may be its last owner and is reset
    // inside this step. That reset precedes completion, so completion can present another
    // controller.
    auto finish = [weakHost, target, covers, completion] {
        target->view()->removeFromSuperview();
        target->endAppearanceTransition();
        target->beingDismissed_ = false;
        target->presenting_.reset();
        if (auto host = weakHost.lock()) {
            if (covers)
                host->endAppearanceTransition();
            if (host->presented_ == target)
                host->presented_.reset();
        }
        if (completion)
            completion();
    };
    if (animated)
        UIAnimation::run(kTransitionDuration, finish);
    else
        finish();
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keep = sharedFromThis();
    if (appearing) {
        // Repeated begins are ignored, but a reversal is accepted: Appearing may turn to
        // Disappearing, and the later end then reports only viewDidDisappear().
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)
            return;
        view();
        appearance_ = Appearance::Appearing;
        appearingAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)
            return;
        appearance_ = Appearance::Disappearing;
        appearingAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children are gathered after the parent's hook, so one added in viewWillAppear() is included;
    // the list is a copy, so hooks may alter children_ during the loop.
    for (auto& child : appearanceChildren())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    auto keep = sharedFromThis();
    // The state set by the begin call picks the hook and appearingAnimated_ supplies its argument;
    // an end without an open transition does nothing, for children too.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearingAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearingAnimated_);
    } else {
        return;
    }
    for (auto& child : appearanceChildren())
        child->endAppearanceTransition();
}

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const
{
    std::vector<std::shared_ptr<ViewController>> out;
    if (!view_)
        return out;
    // Skips children whose container drives them itself, and those whose view is not loaded or
    // lies outside this view. Reading view_ directly avoids loading anything.
    for (auto& c : children_)
        if (!c->managedByParent_ && c->isViewLoaded() && c->view_->isDescendantOf(view_.get()))
            out.push_back(c);
    return out;
}

Responder* ViewController::nextResponder() const
{
    if (view_)
        return view_->superview().get();
    return nullptr;
}

Window* ViewController::responderWindow() const
{
    // Null until the view is loaded and in a window, which is what makes presentViewController()
    // refuse.
    return view_ ? view_->window() : nullptr;
}

} // namespace platform
