/*
 * Gives tests of the event screen a signed-in user, a small directory, a fake service and a
 * visible window with a navigation stack. A test usually registers replies, opens a screen with
 * push, present or openById, and then reads the result through the screen driver, sent() or
 * lastBody(). Each of those openers settles the driver before it returns. The manager, the store
 * and the registries are shared by the process, so TearDown has to undo what SetUp and the test
 * put into them.
 */
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"
#include "work/calendar/OAEventViewController.h"

// The event screen's world: the signed-in user 王小明 (1001), colleagues
// 李雷 (1002) and 韩梅梅 (1003) in the directory, an open store, the fake
// service and a window with a navigation stack, on the virtual clock.
class OAEventScreenFixture : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(cache.openCommonDB());
        useFakeServer(service);
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>> {
                 { "1001", "王小明" }, { "1002", "李雷" }, { "1003", "韩梅梅" } })
            users.push_back(std::make_shared<QPAddressBookUser>(
                Json { { "id", id }, { "status", "1" }, { "fullname", name }, { "type", "0" } }));
        // The lookup captures this fixture and walks its users, so it must be uninstalled before
        // the fixture is destroyed. An id that is not in the list gives null.
        ContactLookup::install({ [this](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
                                    for (const auto& user : users)
                                        if (user->userID() == id)
                                            return user;
                                    return nullptr;
                                },
            nullptr, nullptr });
        start = clock.now() + 86400;
        root = std::make_shared<platform::ViewController>();
        root->setTitle("我的日程");
        navigation = platform::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Pending screen work is finished first, while the manager, store and contact lookup it
        // may use are still in place.
        driver.settle();
        manager.reset();
        manager.waitForSyncQueue();
        testsupport::runUntil([] { return !OAEventInMemDB::sharedInstance().isRebuilding(); });
        cache.removeAllEvents();
        AlertBox::removeBoxes();
        cache.closeDB();
        ContactLookup::uninstall();
        // Factories are registered by name for the whole process. These names are cleared whether
        // or not the test filled them; a test that registers another name has to add it here or it
        // leaks into later tests.
        for (const char* name : { "netDiskFilePicker", "CrmChooseCustomerController", "CrmCustomerDetailController",
                 "QZContactBookViewController", "FileDisplayViewController", ScreenFactoryRegistry::kContactDetailsViewController })
            ScreenFactoryRegistry::unregisterFactory(name);
    }

    static Json ok(Json data) { return { { "status", "0" }, { "message", "" }, { "data", std::move(data) } }; }
    static Json failure(const std::string& status = "500", const std::string& message = "服务器忙")
    {
        return { { "status", status }, { "message", message } };
    }
    static Json person(const std::string& id, const std::string& name)
    {
        return { { "id", id }, { "fullname", name }, { "type", "0" } };
    }
    // An event of the service made by `creator`, one hour from `start`.
    Json serverEvent(const std::string& id, const std::string& title, const Json& creator, Json extra = Json::object()) const
    {
        // Times are in milliseconds. SetUp puts start one day after the clock's time, so
        // createdAt, one day before start, is the moment the test began.
        Json event = { { "id", id }, { "content", title }, { "startAt", std::int64_t(start * 1000) },
            { "endAt", std::int64_t((start + 3600) * 1000) }, { "createdAt", std::int64_t((start - 86400) * 1000) },
            { "inviteStatus", 1 }, { "createdByIdInfo", creator } };
        // A key in extra replaces the default of the same name, and other keys are added; a test
        // can thus change inviteStatus or add a note. It must be an object, since array elements
        // have no key.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            event[it.key()] = it.value();
        return event;
    }
    // Requests after `firstRequest`, as "METHOD /raw/path".
    std::vector<std::string> sent(const std::string& prefix = "") const
    {
        std::vector<std::string> lines;
        const auto all = service.requests();
        for (std::size_t i = firstRequest; i < all.size(); ++i) {
            std::string line = all[i].method + " " + all[i].rawPath;
            // Tests whether the line starts with the prefix, and an empty prefix lets every line
            // through. The method is part of the line, so a filter reads "PUT /api/schedule" and
            // not the path alone.
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    // Searches the whole log from the newest request back and ignores the firstRequest mark, so a
    // match may predate forgetRequests. The path must be given in its escaped form. The result is
    // empty if no request matches.
    std::optional<Json> lastBody(const std::string& method, const std::string& path) const
    {
        const auto all = service.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method && it->rawPath == path)
                return it->json();
        return std::nullopt;
    }
    // Only moves the mark; the service keeps its full log.
    void forgetRequests() { firstRequest = service.requests().size(); }

    std::shared_ptr<OAEventViewController> push(std::shared_ptr<OAEventViewController> screen)
    {
        navigation->pushViewController(screen, false);
        driver.settle();
        return screen;
    }
    // A screen that is the root of its own stack, as the calendar's "+" and
    // the draft box present it.
    std::shared_ptr<OAEventViewController> present(std::shared_ptr<OAEventViewController> screen)
    {
        root->presentViewController(platform::NavigationController::create(screen), false);
        driver.settle();
        return screen;
    }
    std::shared_ptr<OAEventViewController> openById(const std::string& id)
    {
        // The screen starts with nothing but the id, so a test has to register the reply for that
        // event before calling this.
        auto screen = OAEventViewController::create();
        screen->setSigninId(id);
        return push(screen);
    }
    std::shared_ptr<OAEvent> formEvent(const std::string& id = "") const
    {
        auto event = std::make_shared<OAEvent>();
        event->setEventIdentifier(id);
        event->setTimeRange(OATimeRange(start, start + 3600));
        return event;
    }
    // Waits for the message box to show the text.
    bool toastShows(const std::string& text)
    {
        // Settles on each poll, because the text may appear only after a reply has been handled
        // between two polls.
        return testsupport::runUntil([&] {
            driver.settle();
            return driver.isShown(text);
        });
    }
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    LocalCache& cache = LocalCache::instance();
    OAEventManager& manager = OAEventManager::sharedInstance();
    std::vector<std::shared_ptr<QPAddressBookUser>> users;
    double start = 0;
    std::size_t firstRequest = 0;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Must stay below window: members are initialised in the order of declaration, and the driver
    // is built from it.
    platform::testing::ScreenDriver driver { window };
};
