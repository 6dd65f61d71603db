/*
 * Connects the app delegate to its main frame and runs the work menu that slides over the window.
 * The frame is kept in navigatorController_, and the hooks installed with it look that field up on
 * each call instead of holding a frame. The menu screen is built on first use, attached to the
 * window and its root controller when shown, and detached in menuAnimationFinish, which both ways
 * of hiding end in.
 */
#include "OAAppDelegate.h"

#include "PushHooks.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/NavigatorController.h"
#include "shell/QZPlaceholderViewController.h"
#include "shell/WorkMenuHook.h"

#include <variant>

std::shared_ptr<NavigatorController> OAAppDelegate::createNavigatorController()
{
    auto frame = NavigatorController::create();
    // The frame is given a weak reference to the delegate, while the delegate holds the frame
    // strongly through navigatorController_.
    frame->setAppDelegate(weak_from_this());
    navigatorController_ = frame;

    // The layers below reach whichever frame is current when they call.
    std::weak_ptr<OAAppDelegate> weakSelf = weak_from_this();
    // Yields null once the delegate is gone or the frame was released, so badge and feature calls
    // arriving then do nothing. A frame created later is picked up without installing the hooks
    // again.
    auto current = [weakSelf]() -> std::shared_ptr<NavigatorController> {
        auto self = weakSelf.lock();
        return self ? self->navigatorController_ : nullptr;
    };
    AppShellHook::shared().setTabBadge = [current](int index, const std::string& badge) {
        if (auto frame = current())
            frame->setTabBadge(index, badge);
    };
    PushHooks::shared().setTabFeature = [current](int index, bool shown) {
        if (auto frame = current())
            frame->setTabFeature(index, shown);
    };
    ScreenShellHook::shared().updateNaviBar = [weakSelf] {
        if (auto self = weakSelf.lock())
            self->updateNaviBar();
    };
    return frame;
}

void OAAppDelegate::releaseNavigatorController()
{
    navigatorController_.reset();
}

void OAAppDelegate::updateNaviBar()
{
    if (navigatorController_)
        navigatorController_->updateNaviBar();
}

void OAAppDelegate::createWorkMenu()
{
    // One menu screen serves every showing. Without this return each showing would build a new
    // screen and lose track of the one already attached.
    if (workMenu_)
        return;
    workMenu_ = QZPlaceholderViewController::screenOrPlaceholder(kWorkMenuController, std::monostate {}, "发起");
    // The stand-in has no buttons of its own: a tap anywhere closes it.
    if (auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(workMenu_)) {
        placeholder->setHint("轻触任意处关闭");
        std::weak_ptr<OAAppDelegate> weakSelf = weak_from_this();
        workMenu_->view()->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
            [weakSelf](platform::GestureRecognizer&) {
                if (auto self = weakSelf.lock())
                    self->hideWorkMenu(true);
            }));
    }
}

void OAAppDelegate::showWorkMenu()
{
    auto window = ScreenShellHook::shared().window();
    if (!window)
        return;
    createWorkMenu();
    auto root = window->rootViewController();
    // The menu may still be a child of this root from an earlier showing, so it is added only when
    // its parent differs.
    if (root && workMenu_->parentViewController() != root)
        root->addChildViewController(workMenu_);
    // Told of its appearance below, once its buttons are laid out.
    workMenu_->setAppearanceManagedByParent(true);
    auto menuView = workMenu_->view();
    window->addSubview(menuView);
    if (auto& update = WorkMenuHook::shared().updateButtons)
        update(*workMenu_);

    const platform::Rect bounds = window->bounds();
    // The menu starts one window height above the visible area. In a window 800 high it is placed
    // at y = -800, and the animation brings it to y = 0.
    menuView->setFrame(platform::Rect(menuView->frame().origin.x, -bounds.size.height, bounds.size.width, bounds.size.height));
    menuView->setHidden(false);
    std::weak_ptr<platform::View> weakView = menuView;
    platform::View::animate(kWorkMenuSlideDuration, [weakView] {
        if (auto view = weakView.lock()) {
            auto frame = view->frame();
            view->setFrame(platform::Rect(frame.origin.x, 0, frame.size.width, frame.size.height));
        }
    });
    workMenu_->beginAppearanceTransition(true, false);
    workMenu_->endAppearanceTransition();
}

void OAAppDelegate::hideWorkMenu(bool /*animated*/, std::function<void()> completion)
{
    // A caller with a completion gets no slide: the menu is detached at once and the completion
    // runs after that, so it finds the menu already gone from the window.
    if (completion) {
        menuAnimationFinish();
        completion();
        return;
    }
    if (!workMenu_)
        return;
    auto menuView = workMenu_->view();
    // The window's height is preferred for the slide distance, with the menu's own height used
    // when the view is in no window.
    const double height = menuView->window() ? menuView->window()->bounds().size.height
                                              : menuView->frame().size.height;
    auto frame = menuView->frame();
    menuView->setFrame(platform::Rect(frame.origin.x, 0, frame.size.width, frame.size.height));
    std::weak_ptr<platform::View> weakView = menuView;
    std::weak_ptr<OAAppDelegate> weakSelf = weak_from_this();
    platform::View::animate(kWorkMenuSlideDuration, [weakView, height] {
        if (auto view = weakView.lock()) {
            auto f = view->frame();
            view->setFrame(platform::Rect(f.origin.x, -height, f.size.width, f.size.height));
        }
    }, [weakSelf](bool) {
        if (auto self = weakSelf.lock())
            self->menuAnimationFinish();
    });
}

void OAAppDelegate::menuAnimationFinish()
{
    if (!workMenu_)
        return;
    // Calling this again for a menu already detached skips the appearance calls, so one
    // disappearance is not reported twice.
    if (workMenu_->isViewLoaded() && workMenu_->view()->superviewPtr()) {
        // The removal has to sit between begin and end, so the screen hears that it is about to
        // vanish before its view leaves and that it has vanished afterwards.
        workMenu_->beginAppearanceTransition(false, false);
        workMenu_->view()->removeFromSuperview();
        workMenu_->endAppearanceTransition();
    }
    workMenu_->removeFromParentViewController();
}
