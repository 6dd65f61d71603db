/*
 * Holds up to three navigation stacks as children and slides the right one in and out over a
 * dimming mask. The factory wraps and adopts the screens, the first appearance parks the right
 * pane just off the screen's right edge, and showRightDrawer() brings it in. A tap on the mask
 * closes it, while a drag moves it with the finger and on release either closes it or returns it
 * to its open place. The open flag is shared between showing and closing, so a late closing
 * animation does not take away a pane opened again.
 */
#include "projects/KVDSimpleDrawerController.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace {

std::shared_ptr<platform::NavigationController> embedInStack(const std::shared_ptr<platform::ViewController>& screen)
{
    if (!screen)
        return nullptr;
    // A screen that already is a stack is used as it stands, so stacks are not nested.
    if (auto stack = std::dynamic_pointer_cast<platform::NavigationController>(screen))
        return stack;
    return platform::NavigationController::create(screen);
}

double drawerScreenWidth()
{
    return platform::MainScreen::bounds().width();
}

} // namespace

std::shared_ptr<KVDSimpleDrawerController> KVDSimpleDrawerController::instanceWithLeftViewController(
    const std::shared_ptr<platform::ViewController>& left, const std::shared_ptr<platform::ViewController>& center,
    const std::shared_ptr<platform::ViewController>& right)
{
    auto drawer = std::make_shared<KVDSimpleDrawerController>();
    // Keeps the containment order: add as child, set up, then tell the stack that it has moved to
    // its parent. A null screen passes through as null and leaves that pane empty.
    auto adopt = [&drawer](const std::shared_ptr<platform::ViewController>& screen) {
        auto stack = embedInStack(screen);
        if (!stack)
            return stack;
        drawer->addChildViewController(stack);
        stack->navigationBar()->setTranslucent(false);
        stack->didMoveToParentViewController(drawer.get());
        return stack;
    };
    drawer->left_ = adopt(left);
    drawer->center_ = adopt(center);
    drawer->right_ = adopt(right);
    // Only the centre goes on screen here; the right pane's view is added by showRightDrawer().
    if (drawer->center_)
        drawer->view()->addSubview(drawer->center_->view());
    return drawer;
}

double KVDSimpleDrawerController::settleDuration(double distance, double velocity)
{
    // The finger's speed is only a hint: a still or leftward finger, or one
    // the recogniser could not measure, would give an endless or backward
    // animation, and a crawling one a pane that hangs for seconds.
    if (!std::isfinite(velocity) || !std::isfinite(distance) || velocity <= 0)
        return kFixedSettleDuration;
    const double duration = std::fabs(distance) / std::min(velocity, kSettleSpeedFloor);
    // A zero distance gives a zero duration, which is replaced by the fixed one.
    if (!std::isfinite(duration) || duration <= 0)
        return kFixedSettleDuration;
    return std::min(duration, kLongestSettleDuration);
}

double KVDSimpleDrawerController::rightViewControllerWidth() const
{
    // The open pane leaves kRightInset points of the centre visible: a screen 375 wide gives a
    // pane of 339.
    return drawerScreenWidth() - kRightInset;
}

// Centre of the open pane, measured from the left edge. On a screen 375 wide it is 339 / 2 + 36 =
// 205.5, so the pane spans 36 to 375.
double KVDSimpleDrawerController::openCenterX() const
{
    return rightViewControllerWidth() / 2 + kRightInset;
}

// Built at the first call and kept after that, fully transparent to begin with. The drawer must
// already be owned by a shared pointer, because the gesture blocks are made from one.
std::shared_ptr<platform::View> KVDSimpleDrawerController::maskView()
{
    if (!mask_) {
        mask_ = std::make_shared<platform::View>(platform::MainScreen::bounds());
        mask_->setBackgroundColor(platform::Color::black());
        mask_->setUserInteractionEnabled(true);
        mask_->setAlpha(0);
        mask_->setAccessibilityIdentifier("KVDSimpleDrawerController.mask");
        // The drawer owns the mask and the mask owns its recognisers, so a strong pointer in their
        // blocks would form a cycle and keep the drawer alive.
        std::weak_ptr<KVDSimpleDrawerController> weak = std::static_pointer_cast<KVDSimpleDrawerController>(sharedFromThis());
        mask_->addGestureRecognizer(std::make_shared<platform::PanGestureRecognizer>([weak](platform::GestureRecognizer& g) {
            if (auto self = weak.lock())
                self->shadowViewPanned(static_cast<platform::PanGestureRecognizer&>(g));
        }));
        mask_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& g) {
            if (g.state() != platform::GestureState::Ended)
                return;
            if (auto self = weak.lock())
                self->dismissRightDrawer();
        }));
    }
    return mask_;
}

void KVDSimpleDrawerController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    // The mask waits at the bottom of the view; showRightDrawer() raises it above the centre.
    view()->insertSubview(maskView(), 0);
    view()->setClipsToBounds(true);
}

void KVDSimpleDrawerController::viewWillAppear(bool animated)
{
    KVDViewController::viewWillAppear(animated);
    // The panes are placed only once. Doing it at each appearance would throw an open drawer back
    // off screen when the user returns from another screen.
    if (!placed_) {
        placed_ = true;
        if (center_)
            center_->view()->setFrame(view()->bounds());
        if (right_) {
            right_->view()->setFrame({ drawerScreenWidth(), 0, rightViewControllerWidth(), view()->bounds().height() });
            layoutRightViewControllerSize();
        }
    }
    if (auto outer = navigationController())
        outer->setNavigationBarHidden(true, animated);
}

void KVDSimpleDrawerController::viewWillDisappear(bool animated)
{
    KVDViewController::viewWillDisappear(animated);
    // Gives the outer stack its bar back for whichever screen comes next.
    if (auto outer = navigationController())
        outer->setNavigationBarHidden(false, animated);
}

// Changes the size but keeps the origin, so it suits a parked pane as well as an open one.
void KVDSimpleDrawerController::layoutRightViewControllerSize()
{
    if (!right_)
        return;
    auto pane = right_->view();
    const platform::Rect f = pane->frame();
    pane->setFrame({ f.x(), f.y(), rightViewControllerWidth(), view()->bounds().height() });
}

void KVDSimpleDrawerController::showRightDrawer()
{
    if (!right_)
        return;
    trackEvent(kUsageCode);
    auto mask = maskView();
    // Order matters: the mask is raised first and the pane after it, giving centre, mask, pane
    // from bottom to top. The other way round the mask would cover the pane.
    view()->bringSubviewToFront(mask.get());
    auto pane = right_->view();
    // A finished dismissal takes the pane out of the view, so it may have to be added again.
    if (pane->superview() != view())
        view()->addSubview(pane);
    else
        view()->bringSubviewToFront(pane.get());
    layoutRightViewControllerSize();
    // Set before the animation, so the completion of a dismissal still under way sees the drawer
    // as open and leaves the pane in place.
    rightOpen_ = true;
    const double width = view()->bounds().width();
    platform::View::animate(kSlideDuration, [pane, mask, width] {
        const platform::Rect f = pane->frame();
        // Aligns the pane with the right edge: in a view 375 wide, a pane of 339 ends at x = 36.
        pane->setFrame({ width - f.width(), f.y(), f.width(), f.height() });
        mask->setAlpha(kMaskOpacity);
    });
}

void KVDSimpleDrawerController::dismissRightDrawer()
{
    swipContainnerViewwithTime(kSlideDuration, true);
}

void KVDSimpleDrawerController::dismiss()
{
    swipContainnerViewwithTime(kDismissDuration, true);
}

// With dismiss set, slides the pane past the right edge, fades the mask and then removes the pane;
// otherwise slides the pane to its open place.
void KVDSimpleDrawerController::swipContainnerViewwithTime(double duration, bool dismiss)
{
    if (!right_)
        return;
    auto pane = right_->view();
    auto mask = maskView();
    if (dismiss) {
        view()->bringSubviewToFront(pane.get());
        // Cleared at the start, so isRightDrawerOpen() is already false while the pane is still
        // sliding out.
        rightOpen_ = false;
        const double width = view()->bounds().width();
        std::weak_ptr<KVDSimpleDrawerController> weak = std::static_pointer_cast<KVDSimpleDrawerController>(sharedFromThis());
        platform::View::animate(duration, [pane, mask, width] {
            const platform::Rect f = pane->frame();
            pane->setFrame({ width, f.y(), f.width(), f.height() });
            mask->setAlpha(0);
        }, [weak, pane](bool) {
            // A drawer opened again meanwhile keeps its pane.
            auto self = weak.lock();
            if (self && !self->rightOpen_)
                pane->removeFromSuperview();
        });
        return;
    }
    const double centerX = openCenterX();
    platform::View::animate(duration, [pane, centerX] {
        const platform::Rect f = pane->frame();
        // Frames are set by origin, so half the width is taken off the centre: 205.5 - 169.5 = 36
        // for a pane of 339.
        pane->setFrame({ centerX - f.width() / 2, f.y(), f.width(), f.height() });
    });
}

// Works with the pane's centre rather than its edge; c0 is that centre when the drawer is fully
// open.
void KVDSimpleDrawerController::shadowViewPanned(platform::PanGestureRecognizer& pan)
{
    if (!right_)
        return;
    auto pane = right_->view();
    const platform::Point finger = pan.locationInView(view().get());
    const platform::Rect f = pane->frame();
    const double c0 = openCenterX();
    switch (pan.state()) {
    case platform::GestureState::Began:
        // Remembers how far the pane's centre is from the finger, so the pane does not jump to the
        // finger when the drag starts.
        touchOffset_ = { f.midX() - finger.x, f.midY() - finger.y };
        break;
    case platform::GestureState::Changed: {
        const double x = finger.x + touchOffset_.x;
        // The pane cannot be pulled further left than its open place.
        if (x <= c0)
            break;
        // The mask fades in step with the drag. For a pane of 339 pulled 169.5 points, half its
        // width, the opacity is 0.5 * 0.3 = 0.15.
        maskView()->setAlpha((1 - (x - c0) / rightViewControllerWidth()) * kMaskOpacity);
        pane->setFrame({ x - f.width() / 2, f.y(), f.width(), f.height() });
        break;
    }
    case platform::GestureState::Ended: {
        const double d = finger.x + touchOffset_.x - c0;
        const double v = pan.velocityInView(pane->superview().get()).x;
        lastSettleDuration_ = settleDuration(d, v);
        // Closes when the pane was pulled more than half its width, 169.5 points for a pane of
        // 339; a shorter pull returns it to the open place. Speed affects only the duration, not
        // this choice.
        swipContainnerViewwithTime(lastSettleDuration_, d > rightViewControllerWidth() / 2);
        break;
    }
    default:
        break;
    }
}

// Both walks begin at the controller itself, so a drawer passed in is returned as it is. The walks
// are not combined: a drawer that presents one of the parents is not found.
std::shared_ptr<KVDSimpleDrawerController> kvd_drawerController(const platform::ViewController& controller)
{
    auto start = std::const_pointer_cast<platform::ViewController>(
        std::static_pointer_cast<const platform::ViewController>(controller.shared_from_this()));
    if (!start)
        return nullptr;
    for (auto at = start; at; at = at->presentingViewController())
        if (auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(at))
            return drawer;
    for (auto at = start; at; at = at->parentViewController())
        if (auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(at))
            return drawer;
    return nullptr;
}
