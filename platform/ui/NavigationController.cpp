/*
 * Keeps a stack of child screens and shows the view of the last one under a shared bar. Pushes,
 * pops and whole-stack replacements all compute a new stack and hand it to transition. That adopts
 * new children, starts the appearance changes, places the incoming view and stores the closing
 * steps in pendingFinish_. finishTransition runs those steps, at once or when the animation ends,
 * and they take away the old view and release the removed screens. layoutContent keeps frames and
 * drawing order right, and updateBar gives the bar its two items. The controller must be owned by
 * a shared_ptr before these calls.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<NavigationController> NavigationController::create(const std::shared_ptr<ViewController>& root)
{
    auto nav = std::make_shared<NavigationController>();
    // The root is set after construction, because transition calls sharedFromThis, which needs the
    // shared_ptr to exist.
    if (root)
        nav->setViewControllers({ root }, false);
    return nav;
}

NavigationController::NavigationController() = default;
NavigationController::~NavigationController() = default;

void NavigationController::loadView()
{
    auto v = std::make_shared<LayoutNotifyingView>(MainScreen::bounds());
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(sharedFromThis());
    v->onLayout = [weak] {
        if (auto self = weak.lock())
            self->layoutContent();
    };
    setView(v);
    // Called for its side effect: it makes bar_ and statusBackdrop_ if nobody has asked for the
    // bar yet, and the next two lines need both.
    navigationBar();
    v->addSubview(statusBackdrop_);
    v->addSubview(bar_);
    // Comes after setView, as the recognizer can be attached only to a loaded view.
    interactivePopGestureRecognizer();
    // Just the top screen gets its view loaded here; those below wait until a pop reveals them.
    // Index 0 puts it beneath the backdrop and the bar.
    for (auto& vc : stack_)
        if (vc == stack_.back()) {
            vc->view()->setFrame(contentFrame(*vc));
            v->insertSubview(vc->view(), 0);
        }
    updateBar();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    // The bar can be asked for and styled before the view loads; the backdrop is made along with
    // it, so bar_ being set means statusBackdrop_ is too.
    if (!bar_) {
        Rect s = MainScreen::bounds();
        bar_ = makeNavigationBar(Rect(0, MainScreen::kStatusBarHeight, s.width(), MainScreen::kNavigationBarHeight));
        bar_->setAutoresizingMask(Autoresizing::FlexibleWidth);
        statusBackdrop_ = std::make_shared<View>(Rect(0, 0, s.width(), MainScreen::kStatusBarHeight));
        statusBackdrop_->setAutoresizingMask(Autoresizing::FlexibleWidth);
        statusBackdrop_->setBackgroundColor(bar_->barTintColor());
        std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(sharedFromThis());
        bar_->onBack = [weak] {
            if (auto self = weak.lock())
                self->popViewController(true);
        };
    }
    return bar_;
}

std::shared_ptr<NavigationBar> NavigationController::makeNavigationBar(Rect frame)
{
    return std::make_shared<NavigationBar>(frame);
}

std::shared_ptr<ScreenEdgePanGestureRecognizer> NavigationController::interactivePopGestureRecognizer()
{
    if (!popGesture_) {
        std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(sharedFromThis());
        popGesture_ = std::make_shared<ScreenEdgePanGestureRecognizer>([weak](GestureRecognizer& g) {
            auto self = weak.lock();
            // The pop is decided when the drag ends, and the screen does not follow the finger. A
            // drag of exactly 100 is not enough, and a lone root screen stays.
            if (!self || g.state() != GestureState::Ended || self->stack_.size() < 2)
                return;
            auto& pan = static_cast<PanGestureRecognizer&>(g);
            if (pan.translationInView(nullptr).x > 100)
                self->popViewController(true);
        });
        if (isViewLoaded())
            view()->addGestureRecognizer(popGesture_);
    }
    // Attaches a recognizer that was first asked for before the view was loaded; loadView calls
    // this method again for that purpose.
    if (isViewLoaded() && !popGesture_->view())
        view()->addGestureRecognizer(popGesture_);
    return popGesture_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    if (auto p = presentedViewController())
        return p;
    return topViewController();
}

Rect NavigationController::contentFrame(const ViewController& vc) const
{
    // Checks that the view is loaded first, so that asking for a frame does not load it.
    Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds() : MainScreen::bounds();
    double top = 0;
    bool barShown = !barHidden_;
    // A screen reaches under the bar only if the bar is translucent and the screen extends its top
    // edge. Otherwise its frame starts below the status bar and the bar, and is that much shorter;
    // a hidden bar gives the full height.
    bool under = bar_ && bar_->isTranslucent() && (vc.edgesForExtendedLayout() & RectEdge::Top);
    if (barShown && !under)
        top = MainScreen::kStatusBarHeight + MainScreen::kNavigationBarHeight;
    return Rect(0, top, b.width(), b.height() - top);
}

void NavigationController::layoutContent()
{
    if (auto top = topViewController(); top && top->isViewLoaded()) {
        auto v = top->view();
        // Leaves the frame alone when the screen's view sits in some other view.
        if (v->superview().get() == view().get())
            v->setFrame(contentFrame(*top));
    }
    if (bar_) {
        bar_->setHidden(barHidden_);
        statusBackdrop_->setHidden(barHidden_);
        statusBackdrop_->setBackgroundColor(bar_->barTintColor());
        // The bar (and the status bar's backdrop under it) lies over the
        // screens' views, but not over what was laid over the whole stack
        // later (a notice's dimming view and card): that keeps taking every
        // touch, the back button's included, until it is answered.
        auto root = view();
        const auto& order = root->subviews();
        auto place = [&order](const View* v) { return std::find_if(order.begin(), order.end(), [v](const auto& s) { return s.get() == v; }) - order.begin(); };
        // Moves the lower views down instead of raising the bar, which leaves later overlays on
        // top. After a push the order is old, backdrop, bar, new; new is at 3 and the backdrop at
        // 1, so new goes below it: old, new, backdrop, bar.
        if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview().get() == root.get()
            && place(top->view().get()) > place(statusBackdrop_.get()))
            root->insertSubviewBelow(top->view(), statusBackdrop_.get());
        if (place(statusBackdrop_.get()) > place(bar_.get()))
            root->insertSubviewBelow(statusBackdrop_, bar_.get());
    }
}

void NavigationController::updateBar()
{
    if (!bar_)
        return;
    auto top = topViewController();
    std::shared_ptr<NavigationItem> back;
    // For a stack of A, B, C the back item is B's; a lone root passes null, so the bar shows no
    // back button.
    if (stack_.size() > 1)
        back = stack_[stack_.size() - 2]->navigationItemPtr();
    bar_->setItems(top ? top->navigationItemPtr() : nullptr, back);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    barHidden_ = hidden;
    // Lays out at once, so the new frames are in place on return. Before the view is loaded the
    // flag is just kept for the first layout.
    if (isViewLoaded()) {
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated)
{
    // Null, a screen already on the stack and a screen with a parent are ignored, as a child can
    // belong to one container at a time.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end() || vc->parentViewController())
        return;
    auto next = stack_;
    next.push_back(vc);
    transition(std::move(next), animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    if (stack_.size() < 2)
        return nullptr;
    // This copy keeps the popped screen alive for the caller after the transition has released it.
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    transition(std::move(next), animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc, bool animated)
{
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& x) { return x.get() == vc; });
    // A screen that is not on the stack, or is already on top, leaves nothing to pop. With A, B, C
    // and a pop to A, the result is B, C in stack order.
    if (it == stack_.end() || it + 1 == stack_.end())
        return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    std::vector<std::shared_ptr<ViewController>> next(stack_.begin(), it + 1);
    transition(std::move(next), animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    if (stack_.size() < 2)
        return {};
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list, bool animated)
{
    // transition dereferences every entry, so nulls go first. An empty list is allowed and clears
    // the stack.
    std::erase(list, nullptr);
    transition(std::move(list), animated, true);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const
{
    if (auto top = topViewController())
        return { top };
    return {};
}

namespace {

// Whether `top`, a sibling drawn after `below`, paints an opaque fill over all
// of `below`'s frame.
bool coversWhole(const View& top, const View& below)
{
    // A see-through, rounded or transformed view may let the lower one show. The frames share a
    // parent's coordinates: one starting at y 64 does not cover one starting at 0.
    if (top.isHidden() || top.alpha() < 1 || !top.transform().isIdentity() || top.cornerRadius() > 0
        || top.backgroundColor().a < 1)
        return false;
    const Rect a = top.frame();
    const Rect b = below.frame();
    return a.minX() <= b.minX() && a.minY() <= b.minY() && a.maxX() >= b.maxX() && a.maxY() >= b.maxY();
}

} // namespace

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> next, bool animated, bool push)
{
    // Delegates and screens are called below and may drop their references to the controller; this
    // one keeps it alive until the method returns.
    auto keep = sharedFromThis();
    // Closes the running transition so that its appearance calls are paired and its old view is
    // gone. The top screen is read after this, since those callbacks can change the stack.
    if (pendingFinish_)
        finishTransition();
    auto from = topViewController();
    auto to = next.empty() ? nullptr : next.back();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& vc : stack_)
        if (std::find(next.begin(), next.end(), vc) == next.end())
            removed.push_back(vc);
    for (auto& vc : next) {
        if (vc->parentViewController().get() != this) {
            vc->setMovingToParent(vc == to);
            addChildViewController(vc);
            vc->setAppearanceManagedByParent(true);
        }
    }
    // Told now, but removed from the parent only in the closing steps, so the outgoing screen is
    // still a child while it disappears.
    for (auto& vc : removed) {
        vc->setMovingFromParent(true);
        vc->willMoveToParentViewController(nullptr);
    }
    stack_ = std::move(next);
    bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // With no view, or the same top screen, nothing visible changes: going from A, B, C to A, C
    // just releases B. There are no appearance or delegate calls on this path.
    if (!isViewLoaded() || from == to) {
        for (auto& vc : removed) {
            vc->removeFromParentViewController();
            vc->setMovingFromParent(false);
        }
        if (to) to->setMovingToParent(false);
        updateBar();
        return;
    }
    if (to) {
        // Loaded before the delegate hears of it, so the delegate finds the screen's view ready.
        to->loadViewIfNeeded();
        if (auto d = delegate_.lock())
            d->navigationControllerWillShow(*this, *to, animated);
    }
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    if (to) {
        auto v = to->view();
        v->setFrame(contentFrame(*to));
        // A pushed view goes above the old one and a revealed one beneath it. The layoutContent
        // call below then brings a pushed view down under the bar.
        if (push || !from)
            view()->addSubview(v);
        else
            view()->insertSubview(v, 0);
    }
    updateBar();
    layoutContent();
    transitioning_ = true;
    // A pushed screen that paints over the whole of the old one hides it
    // until the transition ends and takes it away: every frame meanwhile
    // would draw the old screen only to paint over it.
    std::shared_ptr<View> covered;
    // A view that is already hidden is left out, so the closing steps do not show something that
    // another owner had hidden.
    if (push && from && to && from != to && from->isViewLoaded() && from->view()->superview() == view()
        && !from->view()->isHidden() && coversWhole(*to->view(), *from->view())) {
        covered = from->view();
        covered->setHidden(true);
    }
    std::weak_ptr<ViewController> weakFrom = from;
    std::weak_ptr<NavigationController> weakSelf = std::static_pointer_cast<NavigationController>(sharedFromThis());
    // The screens are held strongly so that they last until the closing steps; the controller is
    // held weakly, because it stores this function itself. onScreen is captured so that the end
    // calls match the begin calls made above.
    pendingFinish_ = [weakSelf, from, to, removed, animated, onScreen, covered] {
        if (covered)
            covered->setHidden(false);
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->transitioning_ = false;
        if (from && from != to && from->isViewLoaded() && from->view()->superview() == self->view())
            from->view()->removeFromSuperview();
        if (onScreen) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        for (auto& vc : removed) {
            vc->removeFromParentViewController();
            vc->setMovingFromParent(false);
        }
        if (to) {
            to->setMovingToParent(false);
            to->didMoveToParentViewController(self.get());
            // Comes last, when the parents and flags are settled, so the delegate may start
            // another transition from here.
            if (auto d = self->delegate_.lock())
                d->navigationControllerDidShow(*self, *to, animated);
        }
    };
    // Ties the animation's callback to its own transition. If transition 2 starts while 1 is
    // running, 1 is finished early, and its late callback sees 1 against 2 and does nothing.
    std::uint64_t generation = ++transitionGeneration_;
    if (animated && onScreen) {
        UIAnimation::run(kTransitionDuration, [weakSelf, generation] {
            auto self = weakSelf.lock();
            if (self && self->transitionGeneration_ == generation && self->pendingFinish_)
                self->finishTransition();
        });
    } else {
        // Not animated or not on screen: the closing steps run before transition returns.
        finishTransition();
    }
}

void NavigationController::finishTransition()
{
    // Moved out and cleared before the call, because the steps run callbacks that may start a new
    // transition. That one must find no pending steps, and must be able to store its own without
    // destroying the function being run.
    auto finish = std::move(pendingFinish_);
    pendingFinish_ = nullptr;
    if (finish)
        finish();
}

} // namespace platform
