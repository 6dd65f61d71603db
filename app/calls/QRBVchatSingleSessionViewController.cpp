/*
 * Lays out a two-person call: a canvas over the whole window, a small one above it and a hang-up
 * button on top. mode_ decides which of the local and remote canvases counts as big, and
 * viewDidLoad gives them their frames from that. After the session is set, setupCanvases binds
 * each canvas to a user id. The navigation bar is hidden while the screen shows, and the screen
 * closes itself a second after it is told that the others have left.
 */
#include "calls/QRBVchatSingleSessionViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/NavigationAddition.h"
#include "calls/QRBVchatCanvasView.h"
#include "calls/QRBVchatSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

std::shared_ptr<QRBVchatSingleSessionViewController> QRBVchatSingleSessionViewController::create()
{
    return std::make_shared<QRBVchatSingleSessionViewController>();
}

std::shared_ptr<QRBVchatCanvasView> QRBVchatSingleSessionViewController::bigCanvasView() const
{
    // Mode 1 makes the remote picture the big one; each other value, the initial 0 included, makes
    // it the local one. smallCanvasView has to stay the exact opposite, or both would name the
    // same canvas.
    return mode_ == 1 ? remoteCanvasView : localCanvasView;
}

std::shared_ptr<QRBVchatCanvasView> QRBVchatSingleSessionViewController::smallCanvasView() const
{
    return mode_ == 1 ? localCanvasView : remoteCanvasView;
}

std::optional<std::string> QRBVchatSingleSessionViewController::remoteUserId() const
{
    if (!session_)
        return std::nullopt;
    // The first id that is not this user's counts as the other person. With the ids {"3", "7"} and
    // "3" signed in the result is "7"; a session that lists just this user gives an empty
    // optional.
    const std::string me = currentUserId();
    for (const auto& id : session_->allUserIds())
        if (id != me)
            return id;
    return std::nullopt;
}

void QRBVchatSingleSessionViewController::loadView()
{
    auto root = std::make_shared<platform::View>(platform::MainScreen::bounds());
    root->setBackgroundColor(platform::Color::black());
    localCanvasView = std::make_shared<QRBVchatCanvasView>();
    // The 76 is the width of 60 plus a gap of 16 to the right edge: on a root 375 wide the canvas
    // runs from 299 to 359.
    remoteCanvasView = std::make_shared<QRBVchatCanvasView>(platform::Rect(root->bounds().width() - 76, 30, 60, 80));
    localCanvasView->setBackgroundColor(platform::Color::rgb(38, 42, 50));
    remoteCanvasView->setBackgroundColor(platform::Color::rgb(60, 66, 78));
    remoteCanvasView->setAccessibilityIdentifier("vchatSmallCanvas");
    localCanvasView->setAccessibilityIdentifier("vchatBigCanvas");
    // Centred across and 40 points clear of the bottom, as 110 less the height of 70. On 375 by
    // 812 it sits at (152.5, 702), and the radius of 35 makes it a circle.
    hangUpButton = std::make_shared<platform::Button>(platform::Rect(root->bounds().width() / 2 - 35, root->bounds().height() - 110, 70, 70));
    hangUpButton->setImage(bundleImage("vchat_hangup.png"));
    hangUpButton->setBackgroundColor(platform::Color::rgb(230, 67, 64));
    hangUpButton->setCornerRadius(35);
    // The order of adding is the stacking order: the local canvas lies lowest, the remote one over
    // it and the button above both, where it can still be pressed.
    root->addSubview(localCanvasView);
    root->addSubview(remoteCanvasView);
    root->addSubview(hangUpButton);
    setView(root);
}

void QRBVchatSingleSessionViewController::viewDidLoad()
{
    auto big = bigCanvasView(), small = smallCanvasView();
    auto window = platform::Window::keyWindow();
    // The window's bounds are preferred because a window may be smaller than the screen; the
    // screen serves when there is no key window yet.
    big->setFrame(window ? window->bounds() : platform::MainScreen::bounds());
    // Keeps the origin that loadView gave the canvas and sets just the size.
    small->setFrame(platform::Rect(small->frame().origin, { 60, 80 }));
    std::weak_ptr<QRBVchatSingleSessionViewController> weak = std::static_pointer_cast<QRBVchatSingleSessionViewController>(sharedFromThis());
    for (auto& canvas : { localCanvasView, remoteCanvasView }) {
        // The canvas owns the recognizer and its closure, so the closure holds the canvas weakly;
        // a strong pointer would make it keep itself alive.
        std::weak_ptr<QRBVchatCanvasView> weakCanvas = canvas;
        canvas->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, weakCanvas](platform::GestureRecognizer&) {
            auto self = weak.lock();
            auto c = weakCanvas.lock();
            if (self && c)
                self->canvasViewTapped(*c);
        }));
    }
    hangUpButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->hangUpButtonClicked();
    });
}

// The bars go when the screen shows (its view may load before it is on a
// stack) and come back when it leaves.
void QRBVchatSingleSessionViewController::viewWillAppear(bool)
{
    // Without a navigation controller, as when the screen is presented alone, there is no bar to
    // hide and nothing happens.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
}

void QRBVchatSingleSessionViewController::viewWillDisappear(bool)
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void QRBVchatSingleSessionViewController::setupCanvases()
{
    // Called for its effect: it loads the view, and loadView creates the two canvases used below.
    // Without it they would be null on a screen that was never shown.
    view();
    localCanvasView->setUserId(currentUserId());
    // When nobody else is in the session the remote canvas keeps the user id it had, so call this
    // again once the other person is known.
    if (auto remote = remoteUserId())
        remoteCanvasView->setUserId(*remote);
}

void QRBVchatSingleSessionViewController::canvasViewTapped(const platform::View& tapped)
{
    auto big = bigCanvasView(), small = smallCanvasView();
    if (&tapped == big.get())
        return;
    const auto bigFrame = big->frame();
    big->setFrame(small->frame());
    small->setFrame(bigFrame);
    // The mode stays: the view named small now holds the whole window.
    if (auto parent = small->superview()) {
        parent->bringSubviewToFront(small.get());
        parent->sendSubviewToBack(big.get());
    }
}

void QRBVchatSingleSessionViewController::vchatSessoinLeavingForUsersEmpty()
{
    std::weak_ptr<QRBVchatSingleSessionViewController> weak = std::static_pointer_cast<QRBVchatSingleSessionViewController>(sharedFromThis());
    // The second of delay leaves the screen readable before it goes. The weak pointer lets the
    // screen be closed and freed earlier; the task then does nothing.
    platform::RunLoop::main().schedule(1, [weak] {
        if (auto self = weak.lock())
            qrb_dismissSafely(*self);
    });
}
