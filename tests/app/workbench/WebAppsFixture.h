/*
 * Puts a window with a navigation stack on top of the opened store, so that web screens can be
 * pushed, driven and watched while they load. SetUp runs the store's own set-up first and then
 * builds window, navigation and driver; TearDown lets go of them before the store closes. A test
 * names a page by its title with servePage and recognises it by the same title with waitForTitle.
 */
#pragma once
#include <memory>
#include <string>

#include "SDK/customViews/AlertBox.h"
#include "WorkbenchFixture.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace wbtest {

// The web apps' screens in a window over a navigation stack, their pages
// served by the fake service ("/api/" is the API base).
class WebAppsTest : public WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        ASSERT_TRUE(store.openIMDB());
        QZUser::currentUser().setAccessToken(std::string("tok-1001"));
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        // Drops a network status that a test may have forced, since the shared object would carry
        // it into the next one.
        platform::Reachability::shared().setOverride(std::nullopt);
        driver.reset();
        navigation.reset();
        window.reset();
        WorkbenchStoreTest::TearDown();
    }
    static std::string page(const std::string& title, const std::string& body = "")
    {
        return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }
    void servePage(const std::string& path, const std::string& title, int status = 200)
    {
        // The title goes into the markup unescaped, so it must hold no HTML characters.
        service.on("GET", path, testsupport::FakeRestReply::text(page(title), status, "text/html"));
    }
    // Waits until the view shows a page of that title and loads nothing.
    bool waitForTitle(const std::shared_ptr<platform::WKWebView>& view, const std::string& title)
    {
        // A null view is simply waited on, so the call ends in false rather than a crash. Checking
        // isLoading as well keeps a title from counting before its page has finished.
        return testsupport::runUntil([&] {
            driver->settle();
            return view && !view->isLoading() && view->title() == title;
        });
    }
    std::shared_ptr<platform::ViewController> top() const { return navigation->topViewController(); }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace wbtest
