/*
 * Puts the account screens' tests into the state of a signed-in member without a real server.
 * SetUp points the addresses at a local fake service, fills in the current user, opens the store
 * and shows a key window; TearDown clears what would leak into the next test, as the user, the
 * client and the store are process-wide. A test registers replies, drives its screen and then
 * reads back what was sent.
 */
#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/MediaPicker.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace accounttest {

inline testsupport::FakeRestReply okReply(const Json& data = Json::object())
{
    return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", data } });
}

inline testsupport::FakeRestReply failReply(const std::string& message)
{
    return testsupport::FakeRestReply::json({ { "status", "1" }, { "message", message } });
}

// A member of an organisation signed in, with the Common database open, the
// API at a fake service and a key window with a driver, on a virtual clock.
// No application delegate: the screens' requests and texts are what is looked at.
class AccountSetupFixture : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        ServerEnvironment::instance().setEnviroment(0);
        // The service is a member, so its address is known by now. With "/api/" as the base, a
        // profile request is recorded under "/api/profile", the path the tests ask for.
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
            { "file", { { "baseUri", service.url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        auto& user = QZUser::currentUser();
        user.setUserId("1001");
        user.setOrganizationId("2001");
        user.setOrganizationName("青禾科技");
        user.setAccessToken("token-1001");
        QZClient::instance().setAccessToken("token-1001");
        // Comes after the ids, as the store is opened for the current user and organisation. If it
        // fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(store.openCommonDB());
        window->makeKeyAndVisible();
        driver.settle();
    }

    void TearDown() override
    {
        AlertBox::removeBoxes();
        QZScreenMaskView::sharedInstance()->dismiss();
        platform::MediaPicker::setLibraryPicture(nullptr);
        store.closeDB();
        QZClient::instance().setAccessToken("");
        auto& user = QZUser::currentUser();
        user.setUserId(std::nullopt);
        user.setAccessToken(std::nullopt);
        user.setThumbnail(std::nullopt);
        user.setCreatedById(std::nullopt);
    }

    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (const auto& r : service.requests())
            if (r.method == method && r.path == path)
                found.push_back(r);
        return found;
    }
    // The count is of the requests since the test began, not of new ones: with one already
    // recorded, asking for 1 returns true at once. False means they did not arrive in runUntil's
    // time.
    bool waitForRequests(const std::string& method, const std::string& path, std::size_t count)
    {
        return testsupport::runUntil([&] { return requestsTo(method, path).size() >= count; });
    }
    // Lets the loop turn a moment of real time, for "nothing more happens".
    static void idle(double seconds = 0.2)
    {
        testsupport::runUntil([] { return false; }, seconds);
    }

    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Declared after the window because members are built in order and the driver takes the
    // window.
    platform::testing::ScreenDriver driver { window };
};

} // namespace accounttest
