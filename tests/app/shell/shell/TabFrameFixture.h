/*
 * Shared ground for the tests of the tab frame: a signed-in user, an open database, a window and
 * an application delegate, with hooks that write into the fixture. Tests register recording
 * screens, lay out the frame with showFrame and then compare the journal, to which each recording
 * screen given it adds its events. The hooks and the screen registry belong to the process and
 * hold lambdas over the fixture, so TearDown has to clear them. A derived fixture with its own
 * TearDown must call this one as well.
 */
#pragma once
#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "baseViewController/QZViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/NavigatorController.h"
#include "shell/WorkMenuHook.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tabframetest {

// A screen that records what the frame tells it, in order.
class RecordingScreen : public QZViewController {
public:
    // The journal is borrowed, not owned, and must outlive the screen. Without one the screen
    // works the same and records nothing.
    explicit RecordingScreen(std::string name, std::vector<std::string>* journal = nullptr)
        : name_(std::move(name))
        , journal_(journal)
    {
        setTitle(name_);
    }
    void viewWillAppear(bool animated) override { QZViewController::viewWillAppear(animated); note("willAppear"); }
    void viewDidAppear(bool animated) override { QZViewController::viewDidAppear(animated); note("didAppear"); }
    void viewWillDisappear(bool animated) override { QZViewController::viewWillDisappear(animated); note("willDisappear"); }
    void viewDidDisappear(bool animated) override { QZViewController::viewDidDisappear(animated); note("didDisappear"); }
    void tapOnMe() override { note("tapOnMe"); }

    const std::string& name() const { return name_; }

private:
    // Entries read like "menu:willAppear", so several screens can share one journal and their
    // relative order can be checked.
    void note(const std::string& what)
    {
        if (journal_)
            journal_->push_back(name_ + ":" + what);
    }
    std::string name_;
    std::vector<std::string>* journal_;
};

// User 1001 signed in with the common database open (the badge records live
// in its key/value table), a key window on a virtual clock that the
// application delegate serves, and the usage codes the frame records.
class TabFrameFixture : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Device::current().setSystemVersion("10.3.3");
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs, with
        // no delegate made yet.
        ASSERT_TRUE(store.openCommonDB());
        window->makeKeyAndVisible();
        // The lambdas below capture this fixture; left in the shared hooks, they would reach a
        // destroyed object during the next test.
        ScreenShellHook::shared().appWindow = [this] { return window; };
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { usageCodes.push_back(code); };
        delegate = OAAppDelegate::create();
    }

    void TearDown() override
    {
        // Delegate and root controller are let go while the hooks and the database are still in
        // place; the database is closed last.
        delegate.reset();
        window->setRootViewController(nullptr);
        // Every tab is removed, whether or not the test registered it, because the factories hold
        // a reference into tabScreens.
        for (const char* name : NavigatorController::kTabScreens)
            ScreenFactoryRegistry::unregisterFactory(name);
        ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kWorkMenuController);
        auto& shell = AppShellHook::shared();
        shell.saveAmbushPointWithCode = nullptr;
        shell.setTabBadge = nullptr;
        PushHooks::shared().setTabFeature = nullptr;
        ScreenShellHook::shared().appWindow = nullptr;
        ScreenShellHook::shared().updateNaviBar = nullptr;
        WorkMenuHook::shared().updateButtons = nullptr;
        platform::UrlOpener::shared().clearOpenedURLs();
        store.closeDB();
    }

    // Registers a recording screen for a tab (made with no argument).
    std::shared_ptr<RecordingScreen>& registerTab(int index, const std::string& name)
    {
        auto& slot = tabScreens[static_cast<std::size_t>(index)];
        ScreenFactoryRegistry::registerFactory<std::monostate>(NavigatorController::kTabScreens[static_cast<std::size_t>(index)],
            [this, name, &slot](const std::monostate&) {
                slot = std::make_shared<RecordingScreen>(name, &journal);
                return slot;
            });
        return slot;
    }

    // The signed-in interface as login success lays it out.
    void showFrame()
    {
        frame = delegate->createNavigatorController();
        navigation = wrapInNavigationController(frame);
        window->setRootViewController(navigation);
        driver.settle();
    }

    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Built from the window, so it has to be declared after it.
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<OAAppDelegate> delegate;
    std::shared_ptr<NavigatorController> frame;
    std::shared_ptr<platform::NavigationController> navigation;
    std::vector<std::string> usageCodes;
    std::vector<std::string> journal;
    std::array<std::shared_ptr<RecordingScreen>, NavigatorController::kTabCount> tabScreens;
};

} // namespace tabframetest
