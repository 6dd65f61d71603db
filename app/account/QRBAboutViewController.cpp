/*
 * Shows the app's version and two telephone buttons, and hides a further entry behind five taps on
 * the logo area. The constructor picks a normal or compact interface by screen size and registers
 * builders for both; the builder hands the version label and tap area to the screen, and
 * viewDidLoad fills and wires them. In one server environment the taps lead to a password question
 * whose answer is compared by MD5 digest before the developer screen opens. In the others they
 * show the build number.
 */
#include "account/QRBAboutViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringMD5.h"
#include "SDK/customViews/AlertBox.h"
#include "account/AccountLook.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf16.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TextField.h"
#include "shell/QRBDeveloperViewController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace aboutscreen {

// A missing key or a value that is not a string gives an empty string, so callers can join the
// result to their text without a check.
std::string bundleText(const char* key)
{
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The two interfaces differ only in the top distance. The owner must be a QRBAboutViewController
// already held by a shared_ptr; otherwise the result is null.
std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner, bool compact)
{
    auto* screen = dynamic_cast<QRBAboutViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    const double top = compact ? 30 : 70;
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::rgb(242, 243, 245));
    auto center = std::make_shared<platform::View>(platform::Rect(0, top, width, 150));
    center->setAccessibilityIdentifier("QRBAboutViewController.clickView");
    auto logo = std::make_shared<platform::ImageView>(platform::Rect((width - 80) / 2, 10, 80, 80));
    logo->setImage(bundleImage("about_logo"));
    center->addSubview(logo);
    auto version = std::make_shared<platform::Label>(platform::Rect(20, 100, width - 40, 24));
    version->setAccessibilityIdentifier("QRBAboutViewController.version");
    version->setFont(platform::Font::systemFont(15));
    version->setTextColor(platform::Color::rgb(110, 110, 110));
    version->setTextAlignment(platform::TextAlignment::Center);
    center->addSubview(version);
    root->addSubview(center);

    // Held weakly because the buttons belong to the screen's own view tree, and a strong pointer
    // in their handlers would be a cycle.
    std::weak_ptr<QRBAboutViewController> weak =
        std::static_pointer_cast<QRBAboutViewController>(screen->sharedFromThis());
    // The logo area is 150 high, so this leaves 40 points below it. The first button starts at 260
    // normally and at 220 in the compact layout; the second follows 56 lower, a 12-point gap after
    // a 44-point button.
    const double phonesTop = top + 190;
    auto phone1 = accountButton(platform::Rect(20, phonesTop, width - 40, 44),
                                std::string("客服热线 ") + QRBAboutViewController::kHotline, "QRBAboutViewController.phone1");
    phone1->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->phone1();
    });
    auto phone2 = accountButton(platform::Rect(20, phonesTop + 56, width - 40, 44),
                                std::string("技术支持 ") + QRBAboutViewController::kSupportMobile, "QRBAboutViewController.phone2");
    phone2->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->phone2();
    });
    root->addSubview(phone1);
    root->addSubview(phone2);
    screen->setOutlets(version, center);
    return root;
}

} // namespace aboutscreen

QRBAboutViewController::QRBAboutViewController()
    : QZViewController(interfaceNameForScreen())
{
    // A builder receives only its owner, so the compact flag is fixed in a separate lambda for
    // each name.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName,
            [](platform::Responder* owner) { return aboutscreen::buildInterface(owner, false); });
    if (!platform::InterfaceRegistry::hasBuilder(kCompactInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kCompactInterfaceName,
            [](platform::Responder* owner) { return aboutscreen::buildInterface(owner, true); });
}

std::string QRBAboutViewController::interfaceNameForScreen()
{
    const auto bounds = platform::MainScreen::bounds();
    // The longer side decides, whichever way the device is held: 480 is compact, 568 is not.
    return std::max(bounds.width(), bounds.height()) < 568 ? kCompactInterfaceName : kInterfaceName;
}

void QRBAboutViewController::setOutlets(std::shared_ptr<platform::Label> versionLabel, std::shared_ptr<platform::View> clickView)
{
    versionLabel_ = versionLabel;
    clickView_ = clickView;
}

void QRBAboutViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    if (auto label = versionLabel())
        label->setText("V" + aboutscreen::bundleText("CFBundleShortVersionString"));
    setTitle("关于");
    if (auto area = clickView()) {
        std::weak_ptr<QRBAboutViewController> weak = std::static_pointer_cast<QRBAboutViewController>(sharedFromThis());
        auto taps = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
            if (auto strong = weak.lock())
                strong->clickViewTapped();
        });
        // All five taps must come in one series for the handler to run; fewer do nothing.
        taps->setNumberOfTapsRequired(5);
        area->addGestureRecognizer(taps);
    }
}

void QRBAboutViewController::phone1()
{
    platform::UrlOpener::shared().openURL(std::string("tel://") + kHotline);
}

void QRBAboutViewController::phone2()
{
    platform::UrlOpener::shared().openURL(std::string("tel://") + kSupportMobile);
}

void QRBAboutViewController::clickViewTapped()
{
    // Outside environment 1 the build number is shown for 3 seconds and the password question is
    // never reached.
    if (ServerEnvironment::instance().enviroment() != 1) {
        AlertBox::showMessage("编译版本:" + aboutscreen::bundleText("CFBundleVersion"), 3);
        return;
    }
    auto alert = platform::AlertController::create("标题", "请输入访问密码", platform::AlertControllerStyle::Alert);
    alert->addTextField([](platform::TextField& field) {
        field.setPlaceholder("请输入验证密码");
        field.setSecureTextEntry(true);
        field.setKeyboardType(platform::KeyboardType::NumberPad);
        field.setAccessibilityIdentifier("QRBAboutViewController.password");
    });
    std::weak_ptr<QRBAboutViewController> weak = std::static_pointer_cast<QRBAboutViewController>(sharedFromThis());
    // The alert owns its actions and they own this closure, so a strong pointer to the alert would
    // keep it alive. Both the screen and the alert must still exist for an answer to count.
    std::weak_ptr<platform::AlertController> weakAlert = alert;
    auto answer = [weak, weakAlert](int index) {
        auto strong = weak.lock();
        auto shown = weakAlert.lock();
        if (strong && shown)
            strong->alertViewClickedButtonAtIndex(*shown, index);
    };
    // The indexes are a private agreement with alertViewClickedButtonAtIndex: 0 is cancel, 1 is
    // confirm.
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel,
                                                   [answer](platform::AlertAction&) { answer(0); }));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
                                                   [answer](platform::AlertAction&) { answer(1); }));
    presentViewController(alert, true);
}

// A digest stored in the user defaults takes the place of the built-in one; a missing or empty
// entry falls back to it. Only the stored one is lowercased, so kDeveloperDigest itself must be
// written in lower case.
std::string QRBAboutViewController::developerDigest()
{
    const auto stored = platform::UserDefaults::standard().stringForKey(kDeveloperDigestKey);
    // Typed into a settings file by hand, the digest may come in capitals.
    return stored && !stored->empty() ? platform::asciiLowercased(*stored) : std::string(kDeveloperDigest);
}

void QRBAboutViewController::alertViewClickedButtonAtIndex(platform::AlertController& alert, int index)
{
    if (index != 1)
        return;
    // Calling front() on an empty list is undefined, so an alert without a field counts as empty
    // input.
    const std::string typed = alert.textFields().empty() ? std::string() : alert.textFields().front()->text();
    const auto digest = stringFromMD5(typed);
    // The digest is optional, and having none is treated like a wrong password. The comparison is
    // exact, letter case included.
    if (digest && *digest == developerDigest()) {
        presentOnTopAnimated(std::make_shared<QRBDeveloperViewController>(), true);
        return;
    }
    AlertBox::showMessage("验证密码错误", 3);
}
