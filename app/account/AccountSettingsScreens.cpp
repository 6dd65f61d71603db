/*
 * Ties four class names to factories that take no argument and return a new screen on each call.
 * Registration itself creates no screen. The lambdas return the base controller type, so callers
 * need not know the concrete class.
 */
#include "account/AccountSettingsScreens.h"

#include <variant>

#include "account/QRBAboutViewController.h"
#include "account/QZChangeLoginAccountViewController.h"
#include "account/QZLoginAccountAndPasswordViewController.h"
#include "account/QZSettingViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"

void registerAccountSettingsScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZSettingViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZSettingViewController>();
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>("QRBAboutViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QRBAboutViewController>();
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>("QZLoginAccountAndPasswordViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZLoginAccountAndPasswordViewController>();
        });
    // The key comes from the screen class itself, so the registered name follows that constant,
    // whereas the three above are literals that must match what callers ask for.
    ScreenFactoryRegistry::registerFactory<std::monostate>(QZChangeLoginAccountViewController::kInterfaceName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZChangeLoginAccountViewController>();
        });
}
