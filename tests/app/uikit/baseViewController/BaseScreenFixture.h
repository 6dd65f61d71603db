/*
 * Sets up and tears down the surroundings for tests that put screens in a window. The constructor
 * fixes the system version and makes the window key, show installs a root screen and lets the
 * driver settle it, and the destructor clears process-wide hooks, factories and styles that a test
 * may have changed. Clock, window and driver are declared in that order, so the clock exists
 * before the other two and outlives them.
 */
#pragma once
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/customViews/CRGradientNavigationBar.h"
#include "baseViewController/QZViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactLookup.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <string>

// A key window on a virtual clock with a driver, for the tests of the base
// screen, the app's navigation stacks and the screen functions. Everything
// process-wide that those touch is put back afterwards.
class BaseScreenFixture : public apptest::AppTest {
protected:
    BaseScreenFixture()
    {
        platform::Device::current().setSystemVersion("10.3.3");
        window->makeKeyAndVisible();
    }

    ~BaseScreenFixture() override
    {
        // This body runs before the members are destroyed, so the shared hook drops its window
        // pointer while the fixture still holds the window.
        ScreenShellHook::shared().appWindow = nullptr;
        ScreenShellHook::shared().updateNaviBar = nullptr;
        for (const char* name : { ScreenFactoryRegistry::kWebViewController, ScreenFactoryRegistry::kChatRoomSettingViewController,
                 ScreenFactoryRegistry::kContactDetailsViewController })
            ScreenFactoryRegistry::unregisterFactory(name);
        CRGradientNavigationBar::setAppearanceGradientColors({});
        platform::UrlOpener::shared().clearOpenedURLs();
        platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
        // Repeated here because a test may switch to another version halfway through.
        platform::Device::current().setSystemVersion("10.3.3");
        ContactLookup::uninstall();
    }

    void show(const std::shared_ptr<platform::ViewController>& root)
    {
        window->setRootViewController(root);
        driver.settle();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// A base screen known by its title.
class NamedScreen : public QZViewController {
public:
    explicit NamedScreen(const std::string& name) { setTitle(name); }
};

inline std::shared_ptr<NamedScreen> namedScreen(const std::string& name)
{
    return std::make_shared<NamedScreen>(name);
}
