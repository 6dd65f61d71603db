#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace shelltools {

// User 1001 of organisation 2002 signed in with the Common database open,
// the API of the client at a fake service, on a virtual clock.
class ShellToolsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        signIn("1001", "2002");
        ASSERT_TRUE(store.openCommonDB());
    }
    void TearDown() override { store.closeDB(); }

    void signIn(const std::string& userId, const std::string& organizationId)
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
            { "file", { { "baseUri", service.url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        QZUser::currentUser().setUserId(userId);
        QZUser::currentUser().setOrganizationId(organizationId);
    }

    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& path) const
    {
        std::vector<testsupport::FakeRestRequest> found;
        for (auto& r : service.requests())
            if (r.path == path)
                found.push_back(r);
        return found;
    }
    // Lets the loop turn for a moment of real time (for "nothing happens").
    static void idle(double seconds = 0.2)
    {
        testsupport::runUntil([] { return false; }, seconds);
    }

    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
};

inline testsupport::FakeRestReply okReply(const Json& data = Json::object())
{
    return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", data } });
}

} // namespace shelltools
