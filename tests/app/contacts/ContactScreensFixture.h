/*
 * Puts the contact screens into a key window and lets tests work them through a screen driver
 * while a fake service answers their requests. Rights exist twice, in the app's own directory and
 * on the service, and signInAs changes both together. A test normally signs in with a role, pushes
 * a screen, taps rows by contact id and then looks at the recorded requests. Settings, tokens, the
 * address book and open boxes outlive a single test, so they are set and cleared around each one.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/AlertBox.h"
#include "app/FakeServer.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "platform/devices/AddressBook.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "ContactBookFixture.h"

// The small organisation of ContactBookFixture behind the contact screens:
// signed in as u1, the API at a fake service that keeps the directory's
// rights (only an administrator may change a member's status or a group's
// members), a navigation stack in a key window, on a virtual clock.
class ContactScreensFixture : public ContactBookFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the code below needs its directory and sign-in. TearDown
        // goes the other way and calls the base last.
        ContactBookFixture::SetUp();
        useFakeServer(service);
        ServerEnvironment::instance().setEnviroment(0);
        // Sends the API and file requests to the fake service and keeps messaging on the local
        // machine.
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
            { "file", { { "baseUri", service.url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        // The token is held in two places, the user and the client, and both are cleared again in
        // TearDown.
        QZUser::currentUser().setAccessToken("token-u1");
        QZClient::instance().setAccessToken("token-u1");
        registerContactsScreens();
        service.on("POST", "/api/contacts/status", [this](const testsupport::FakeRestRequest&) { return guarded(); });
        service.on("DELETE", "/api/group/batch", [this](const testsupport::FakeRestRequest&) { return guarded(); });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
        platform::AddressBook::resetDevice();
        // The one-time cards and tips were seen: they would cover the lists.
        for (const char* key : { "showContactBookFeatureCard", "adminInviteFeature", "contactExport", "showGroupContactFeatureCard" })
            setUserDefault(key, "0");
        // The controllers share this value between their instances. Moving it far back keeps a tap
        // in one test from counting as the tap before the first one in the next.
        QZContactBookViewController::lastTapTime() = -1000;
        QZGroupContactBookViewController::lastTapTime() = -1000;
    }
    void TearDown() override
    {
        platform::MenuController::shared().setMenuVisible(false);
        // Menu and boxes are closed while the fixture's window still exists, as they live outside
        // the screens under test.
        AlertBox::removeBoxes();
        platform::AddressBook::resetDevice();
        QZUser::currentUser().setRoot(std::nullopt);
        QZUser::currentUser().setAccessToken(std::nullopt);
        QZClient::instance().setAccessToken("");
        ContactBookFixture::TearDown();
    }

    // The signed-in user's roles in the directory, and the super flag.
    void signInAs(bool admin, bool superManager)
    {
        // The whole item of u1 is merged again with new roles. An empty list is sent for a plain
        // member, so an administrator role from an earlier call is taken away.
        Json me = user("u1", "张三", "1", "13800000001");
        me["roles"] = admin ? Json::array({ "1" }) : Json::array();
        doc.mergeContacts(Json::array({ me }), false);
        doc.waitForMerges();
        QZUser::currentUser().setRoot(superManager ? std::optional<std::string>("1") : std::nullopt);
        // The service may answer on a thread of its own, so the flag is changed only under the
        // lock that guarded also takes.
        std::lock_guard<std::mutex> lock(rightsLock);
        serverAdmin = admin;
    }
    testsupport::FakeRestReply guarded()
    {
        std::lock_guard<std::mutex> lock(rightsLock);
        // The refusal is a status in the JSON body, the way the API reports its errors, and it
        // applies until signInAs makes the user an administrator.
        if (!serverAdmin)
            return testsupport::FakeRestReply::json({ { "status", "403" }, { "message", "您没有权限进行此操作" } });
        return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
    }
    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& r : service.requests())
            if (r.method == method && r.path == path)
                found.push_back(r);
        return found;
    }
    bool waitForRequests(const std::string& method, const std::string& path, std::size_t count)
    {
        // Waits for at least count requests since the start of the test, not for new ones. After
        // one earlier request, waiting for the next takes a count of 2.
        return testsupport::runUntil([&] { return requestsTo(method, path).size() >= count; });
    }
    void push(const std::shared_ptr<platform::ViewController>& screen)
    {
        // Pushed without animation and then settled, so the screen is laid out before a test looks
        // for rows.
        navigation->pushViewController(screen, false);
        driver.settle();
    }
    // Rows of a table as their contacts' ids, by section.
    static std::vector<std::vector<std::string>> idsBySection(const QZContactDoc::Sections& sections)
    {
        std::vector<std::vector<std::string>> ids;
        for (const auto& section : sections)
            ids.push_back(idsOf(section));
        return ids;
    }
    // The table's row of the contact, scrolled into view.
    std::shared_ptr<platform::TableViewCell> rowOf(platform::TableView& table, const QZContactDoc::Sections& sections,
                                                   const std::string& id)
    {
        // Positions in sections are used directly as the table's index path, so sections must be
        // the very lists the table shows. A contact listed twice gives its first row, an unknown
        // one gives null.
        for (std::size_t s = 0; s < sections.size(); ++s)
            for (std::size_t r = 0; r < sections[s].size(); ++r)
                if (sections[s][r] && sections[s][r]->cid() == id) {
                    const platform::IndexPath path { int(s), int(r) };
                    // A table holds cells only for rows near the visible area, so the row is
                    // scrolled in before its cell is asked for.
                    driver.scrollTableToRow(table, path);
                    return table.cellForRow(path);
                }
        return nullptr;
    }
    void tapRow(platform::TableView& table, const QZContactDoc::Sections& sections, const std::string& id)
    {
        auto row = rowOf(table, sections, id);
        ASSERT_TRUE(row) << id;
        driver.tap(row);
    }

    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    // Guards serverAdmin, which the test sets and the request handlers read.
    std::mutex rightsLock;
    bool serverAdmin = false;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    // Declared after window because it is built from it, and members are initialised in the order
    // of their declaration.
    platform::testing::ScreenDriver driver { window };
};
