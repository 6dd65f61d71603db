#pragma once
// The CRM benchmarks' user signed in against the fake service: the server
// settings point at it, user 501 holds a token, and the CRM's memory cache
// starts empty. For the benchmarks that link the CRM and the test support.
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "app/FakeServer.h"
#include "crm/foundation/CrmCache.h"
#include "support/FakeRestService.h"

#include <string>

inline void benchSignInCrm(testsupport::FakeRestService& fake)
{
    QZUser::resetForTesting();
    ServerEnvironment::instance().reset();
    useFakeServer(fake);
    QZClient::instance().setAccessToken("T1");
    QZUser::currentUser().setUserId(std::string("501"));
    CrmCache::shared().removeAllMemoryObjects();
}
