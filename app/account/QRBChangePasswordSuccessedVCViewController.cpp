/*
 * Shows that the password was reset and offers one button back to the sign-in. The builder creates
 * the views at fixed frames and gives the picture to the screen, and viewDidLoad then sets the
 * picture's height on the page. The button pops to the root of the navigation stack; the closing
 * work sits in viewWillDisappear, so it also runs when the page goes away by another route.
 */
#include "account/QRBChangePasswordSuccessedVCViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "account/AccountLook.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace passwordsuccess {

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QRBChangePasswordSuccessedVCViewController*>(owner);
    // The builder needs the screen for the button and the picture, so another kind of owner gets
    // no interface.
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    // Centred: on a 320-point screen the left edge is (320 - 80) / 2 = 120.
    auto picture = std::make_shared<platform::ImageView>(platform::Rect((width - 80) / 2, 80, 80, 80));
    picture->setImage(bundleImage("reset_password_success"));
    auto text = std::make_shared<platform::Label>(platform::Rect(20, 180, width - 40, 24));
    text->setText("密码重置成功，请使用新密码登录");
    text->setFont(platform::Font::systemFont(16));
    text->setTextAlignment(platform::TextAlignment::Center);
    auto back = accountButton(platform::Rect(20, 230, width - 40, 44), "返回登录", "QRBChangePasswordSuccessed.back");
    // Weak, because the screen's own view holds the button and its action; a strong reference
    // would be a cycle that keeps the screen alive.
    std::weak_ptr<QRBChangePasswordSuccessedVCViewController> weak =
        std::static_pointer_cast<QRBChangePasswordSuccessedVCViewController>(screen->sharedFromThis());
    back->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->backToLoginPage();
    });
    root->addSubview(picture);
    root->addSubview(text);
    root->addSubview(back);
    screen->setPicture(picture);
    return root;
}

} // namespace passwordsuccess

QRBChangePasswordSuccessedVCViewController::QRBChangePasswordSuccessedVCViewController()
    : ViewController(kInterfaceName)
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, passwordsuccess::buildInterface);
}

void QRBChangePasswordSuccessedVCViewController::viewDidLoad()
{
    navigationItem().setHidesBackButton(true);
    setTitle("忘记密码");
    // Just the picture moves. At 80 it ends at 160, 20 points above the text; at 53 it ends at
    // 133, 47 points above it.
    layerImageTop_ = platform::MainScreen::bounds().height() == 480 ? 53 : 80;
    if (auto picture = picture_.lock()) {
        auto frame = picture->frame();
        frame.origin.y = layerImageTop_;
        picture->setFrame(frame);
    }
}

void QRBChangePasswordSuccessedVCViewController::backToLoginPage()
{
    if (auto navigation = navigationController())
        navigation->popToRootViewController(true);
}

void QRBChangePasswordSuccessedVCViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Leaving the recovery by any way closes what it was opened over, once.
    if (closed_)
        return;
    // Set before the pops, because they can make this page disappear again and re-enter this
    // method; the flag then stops a second round.
    closed_ = true;
    popOrDismissTop(true);
    popOrDismissTop(true);
}
