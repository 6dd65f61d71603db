/*
 * Sets up a whole app around the small organisation for tests of member screens: a fake REST
 * service, an open common database, the registered screens, and a key window with a navigation
 * controller on a blank root. A test scripts replies on the service, opens a screen and works it
 * through the driver. The request helpers then read back what the app sent. The base fixture comes
 * first in set-up and last in tear-down, since the rest stands on it.
 */
#pragma once
#include "app/FakeServer.h"
#include "app/contacts/ContactBookFixture.h"
#include "contacts/MemberScreens.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"

// The small organisation of ContactBookFixture, the fake service answering
// the app, and a window whose navigation stack the member screens open on.
class MemberScreensFixture : public ContactBookFixture {
protected:
    void SetUp() override
    {
        ContactBookFixture::SetUp();
        // The screens lay themselves out for the screen; the window is one.
        platform::Screen::main().setSize(window->frame().width(), window->frame().height());
        useFakeServer(service);
        // Answers every method and path under /api/ with status "0" and an empty data object, so a
        // test scripts only the paths whose reply matters to it.
        service.on("*", "/api/*", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
        LocalCache::instance().openCommonDB();
        registerMemberScreens();
        root = std::make_shared<platform::ViewController>();
        navigation = platform::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        // Tests compare the whole list of opened URLs, so it has to start empty.
        platform::UrlOpener::shared().clearOpenedURLs();
    }
    void TearDown() override
    {
        // The driver was built on the window, so it goes before the window loses its controllers.
        driver.reset();
        window->setRootViewController(nullptr);
        LocalCache::instance().closeDB();
        // The screen is shared by the whole process; the 320 by 568 taken from the window in SetUp
        // must not reach later tests.
        platform::Screen::main().setSize(375, 667);
        ContactBookFixture::TearDown();
    }

    // Requests the service saw to the path (under "/api/"), in order.
    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        // Both must match exactly: "activities/u6" finds "/api/activities/u6" whatever the query
        // values were.
        for (auto& request : service.requests())
            if (request.method == method && request.path == "/api/" + path)
                found.push_back(request);
        return found;
    }
    // The count is a minimum and includes requests made earlier in the test. The screens settle on
    // each poll, because handling one reply may be what sends the next request.
    bool waitForRequests(const std::string& method, const std::string& path, std::size_t count)
    {
        return testsupport::runUntil([&] {
            driver->settle();
            return requestsTo(method, path).size() >= count;
        });
    }
    // Lets replies arrive and the screens settle.
    void settleReplies(int turns = 20)
    {
        for (int i = 0; i < turns; ++i) {
            // The condition never holds, so each turn runs for its full limit of 0.01.
            testsupport::runUntil([] { return false; }, 0.01);
            driver->settle();
        }
    }
    // Null when the top controller is of another type, so callers check the result before using
    // it.
    template<class T>
    std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(driver->topController()); }

    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 568));
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};
