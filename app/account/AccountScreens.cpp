/*
 * Registers the login-related screens by class name and tells the app's lifecycle hooks how to
 * recognise a sign-in screen. The factories here build a fresh screen when asked, so registering
 * them creates none. The hook accepts the splash itself, the login screen, or a navigation stack
 * that starts with the login screen.
 */
#include "account/AccountScreens.h"

#include <variant>

#include "AppLifecycleHooks.h"
#include "ShellScreens.h"
#include "account/AccountSettingsScreens.h"
#include "account/FirstRunSplashVC.h"
#include "account/MeScreens.h"
#include "account/QZLoginViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/NavigationController.h"

namespace accountscreens {

// The login screen is shown inside the stack the splash presents it in.
bool isLoginScreen(const platform::ViewController& screen)
{
    if (dynamic_cast<const QZLoginViewController*>(&screen))
        return true;
    const auto* navigation = dynamic_cast<const platform::NavigationController*>(&screen);
    if (!navigation)
        return false;
    // Only the bottom of the stack counts, so a screen pushed above the login screen still belongs
    // to sign-in. The empty check must come first because front() needs an element.
    const auto& stack = navigation->viewControllers();
    return !stack.empty() && dynamic_cast<const QZLoginViewController*>(stack.front().get());
}

} // namespace accountscreens

void registerAccountScreens()
{
    registerAccountSettingsScreens();
    ScreenFactoryRegistry::registerFactory<std::monostate>(kFirstRunSplashVC,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<FirstRunSplashVC>();
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>(kQZLoginViewController,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZLoginViewController>();
        });
    AppLifecycleHooks::shared().isSignInScreen = [](const platform::ViewController& root) {
        return dynamic_cast<const FirstRunSplashVC*>(&root) != nullptr || accountscreens::isLoginScreen(root);
    };
    registerMeScreens();
}
