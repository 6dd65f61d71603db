// The customer edition's sign-in: no sign-up or password recovery, and the
// login through the edition's proxy, whose address is a setting. The edition
// is read once per process: each case points the bundle at its own edition
// and puts the app's back afterwards.
#include "account/FirstRunSplashVC.h"
#include "account/QZLoginViewController.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"

using testsupport::FakeRestReply;

namespace {

constexpr const char* kProxyPath = "/qrb-pellor/api/proxy/loginauth";

class CustomerEditionSignInTest : public signintest::SignInTest {
protected:
    CustomerEditionSignInTest()
    {
        // The edition's resources: the app's own, with the customer switch on.
        const std::string folder = home.path() + "/edition";
        std::filesystem::create_directories(folder + "/skin.bundle");
        std::filesystem::copy_file(QUORBEL_RESOURCES_DIR "/Info.json", folder + "/Info.json");
        std::ofstream(folder + "/skin.bundle/config.json") << R"({"ChannelVersion": "pellor", "ShouldSupportPellor": 1})";
        setenv("QUORBEL_RESOURCES", folder.c_str(), 1);
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }
    void TearDown() override
    {
        QZLoginViewController::setAllowsLoopbackHttpProxyForTesting(false);
        SignInTest::TearDown();
        unsetenv("QUORBEL_RESOURCES");
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }
};

} // namespace

TEST_F(CustomerEditionSignInTest, OffersNeitherSignUpNorRecovery)
{
    ASSERT_TRUE(QRBSkinManager::shareInstance().shouldSupportPellor());
    launch();
    driver = std::make_unique<platform::testing::ScreenDriver>(delegate->window());
    driver->settle();
    auto splash = std::dynamic_pointer_cast<FirstRunSplashVC>(root());
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->btnRegister()->isHidden());
    const auto login = splash->btnLogin()->frame();
    EXPECT_EQ(login.x(), 15);
    EXPECT_EQ(login.height(), 40);
    ASSERT_TRUE(driver->tap("FirstRunSplashVC.login"));
    EXPECT_FALSE(driver->findId("QZLoginViewController.forget"));
}

TEST_F(CustomerEditionSignInTest, ThePasswordGoesToTheProxyOnlyOverHttpsOrLoopbackInTests)
{
    ASSERT_TRUE(QRBSkinManager::shareInstance().shouldSupportPellor());
    service.on("POST", kProxyPath, FakeRestReply::json(apptest::okReply({ { "token", "tok-proxy" } })));
    service.on("GET", "/api/profile", FakeRestReply::json(apptest::okReply(company())));
    platform::UserDefaults::standard().setString(service.url(kProxyPath), QZLoginViewController::kPellorLoginProxyKey);
    openLogin();
    typeInto("QZLoginViewController.username", "13800138000");
    typeInto("QZLoginViewController.password", "secret");

    // A plain-HTTP proxy is refused before anything is sent.
    ASSERT_TRUE(driver->tap("QZLoginViewController.login"));
    EXPECT_EQ(alertText(), std::string("提示|") + QZLoginViewController::kUnsafeProxyText);
    ASSERT_TRUE(driver->answerAlert("确定"));
    EXPECT_EQ(service.requestCount(), requestsTo("/api/messages/sync")) << "nothing went out";

    QZLoginViewController::setAllowsLoopbackHttpProxyForTesting(true);
    ASSERT_TRUE(driver->tap("QZLoginViewController.login"));
    ASSERT_TRUE(signedIn());
    const auto proxied = lastRequestTo(kProxyPath);
    ASSERT_TRUE(proxied);
    EXPECT_EQ(proxied->method, "POST");
    EXPECT_EQ(proxied->json(), Json({ { "username", "13800138000" }, { "password", "secret" },
                                   { "imei", OAAppDelegate::getDeviceUUID() } }));
    EXPECT_FALSE(proxied->hasHeader("Authorization"));
    // The sign-in's own profile request; a refresh after it may come later
    // with the profile's token.
    const auto& requests = service.requests();
    const auto profileRequest = std::find_if(requests.begin(), requests.end(),
        [](const testsupport::FakeRestRequest& r) { return r.path == "/api/profile"; });
    ASSERT_NE(profileRequest, requests.end());
    EXPECT_EQ(profileRequest->header("Authorization"), "Bearer tok-proxy");
    EXPECT_EQ(requestsTo("/api/profile/login"), 0u);
    EXPECT_EQ(QZUser::currentUser().password(), "secret");
}
