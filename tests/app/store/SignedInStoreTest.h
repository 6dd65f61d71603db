#pragma once
#include <string>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

// The store of user 1001 in organisation 2002 on the production environment;
// whatever a test opens is closed after it.
class SignedInStoreTest : public apptest::AppTest {
protected:
    void SetUp() override { signIn("1001", "2002"); }
    void TearDown() override { store.closeDB(); }

    static void signIn(const std::string& userId, const std::string& organizationId)
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(userId);
        QZUser::currentUser().setOrganizationId(organizationId);
    }

    LocalCache& store = LocalCache::instance();
};
