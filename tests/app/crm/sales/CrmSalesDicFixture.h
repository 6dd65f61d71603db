#pragma once
#include <string>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "../CrmOutcome.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/RunLoop.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

// The request tests of the sales side: the fake service answering the CRM's
// paths, signed in as user 501.
namespace crmsalesdic {

using Outcome = CrmOutcome;

class CrmSalesDicFixture : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("501"));
    }
    // One more turn of the loop goes by, so that a late (wrong) call would
    // be seen.
    static void turnLoopOnce()
    {
        bool turned = false;
        platform::RunLoop::main().post([&] { turned = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return turned; }));
    }

    testsupport::FakeRestService service;
    testsupport::CrmRoutes crm { service };
};

} // namespace crmsalesdic
