#pragma once
#include <string>
#include <vector>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/foundation/CrmCache.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

// The customer tests' common ground: user 501 signed in against the fake
// service with the CRM routes, and a CRM cache that starts and ends empty.
class CrmCustomerFixture : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("501"));
        CrmCache::shared().removeAllMemoryObjects();
    }
    void TearDown() override { CrmCache::shared().removeAllMemoryObjects(); }

    // The requests sent to a path, in order.
    std::vector<testsupport::CrmRoutes::Sent> sentBodies(const std::string& path) const
    {
        std::vector<testsupport::CrmRoutes::Sent> out;
        for (const auto& s : crm.sent())
            if (s.path == path)
                out.push_back(s);
        return out;
    }
    std::size_t sentTo(const std::string& path) const { return sentBodies(path).size(); }

    testsupport::FakeRestService service;
    testsupport::CrmRoutes crm { service };
};
