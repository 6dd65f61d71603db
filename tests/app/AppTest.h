#pragma once
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringToNumber.h"
#include "support/TestHome.h"

namespace apptest {

// No hook of the shell's left behind.
inline void clearAppShellHooks()
{
    auto& hook = AppShellHook::shared();
    hook.logoutByServer = nullptr;
    hook.onNetworkOK = nullptr;
    hook.makeMqttConnect = nullptr;
    hook.accessTokenChanged = nullptr;
    hook.setTabBadge = nullptr;
    hook.setApplicationIconBadgeNumber = nullptr;
    hook.badgesAllowed = nullptr;
    hook.registerForBadges = nullptr;
    hook.saveAmbushPointWithCode = nullptr;
    hook.signedInWithCookies = nullptr;
}

// What the core reads once per process (the stored user, the server
// environment, the edition's configuration, the installed number
// conversions) put back as a fresh process has it, read again from the
// test's own home; and no shell hook left behind by a test before.
inline void resetCoreState()
{
    QZUser::resetForTesting();
    ServerEnvironment::instance().reset();
    QRBSkinManager::resetForTesting();
    resetNumberMethodForTesting();
    clearAppShellHooks();
}

// Base fixture of the app's tests: a temporary home, and the core as a fresh
// process in that home has it, before the test and after it.
class AppTest : public testsupport::QuorbelTest {
protected:
    AppTest() { resetCoreState(); }
    ~AppTest() override { resetCoreState(); }
};

// For the plain tests of conversions: the numbers read "," as a fresh
// process reads them, whichever test installed the app's conversions before.
class FreshNumberConversions : public ::testing::Test {
protected:
    void SetUp() override { resetNumberMethodForTesting(); }
    void TearDown() override { resetNumberMethodForTesting(); }
};

} // namespace apptest
