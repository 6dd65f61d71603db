// The app's launch hands each sign-in's login cookie to the web engine: after
// a sign-in against the demo service the engine holds it for the service's
// host and for no other.
#include "DemoWebPageTest.h"

#include <gtest/gtest.h>

#include "LaunchOptions.h"
#include "OAAppDelegate.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/ui/web/WebCookieStore.h"
#include "shell/LoginCookie.h"

using namespace platform;

namespace {

class SignInCookieTest : public demoweb::DemoWebPageTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demoweb::DemoWebPageTest::SetUp());
        if (IsSkipped())
            return;
        ASSERT_TRUE(applyServerUrl(service->baseUrl()));
        // What an earlier case of the program left in the engine's store.
        for (const char* host : { "127.0.0.1", "localhost" }) {
            bool done = false;
            web::WebCookieStore::deleteCookiesForDomain(host, [&] { done = true; });
            ASSERT_TRUE(testsupport::runUntil([&] { return done; }, testsupport::scaled(10))) << host;
        }
    }
    void TearDown() override
    {
        QZClient::instance().setAccessToken("");
        OAAppDelegate::waitForSettingsOnDisk();
        demoweb::DemoWebPageTest::TearDown();
    }

    // Whether the engine would send a login cookie with a request to the
    // address.
    bool engineSendsLoginCookieTo(const std::string& url)
    {
        bool answered = false;
        bool found = false;
        web::WebCookieStore::cookiesForURL(url, [&](std::vector<web::Cookie> cookies) {
            for (const auto& cookie : cookies)
                found = found || cookie.name == LoginCookie::kName;
            answered = true;
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return answered; }, testsupport::scaled(10))) << url;
        return found;
    }
    bool signIn(const std::string& password)
    {
        bool done = false;
        bool ok = false;
        apiRequest("profile/login", ApiRequestMethod::POST,
            { { "username", demotest::kDemoLogin }, { "password", password }, { "imei", "X" } },
            [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                ok = !message;
                done = true;
            });
        EXPECT_TRUE(testsupport::runUntil([&] { return done; }, testsupport::scaled(10)));
        return ok;
    }
};

} // namespace

TEST_F(SignInCookieTest, TheLaunchHandsTheSignInsCookieToTheEngineForTheServiceAlone)
{
    auto delegate = OAAppDelegate::create();
    delegate->initUserAgentAndAuth();
    const std::string own = service->baseUrl() + "web-static/voting/mobile/votingList.html";
    // The same server under another name.
    std::string other = own;
    other.replace(other.find("127.0.0.1"), 9, "localhost");

    EXPECT_FALSE(signIn("wrong-password"));
    EXPECT_FALSE(engineSendsLoginCookieTo(own)) << "a refused sign-in sets nothing";

    ASSERT_TRUE(signIn(demotest::kDemoPassword));
    // The store answers the keeping a little after the sign-in's reply.
    EXPECT_TRUE(testsupport::runUntil([&] { return engineSendsLoginCookieTo(own); }, testsupport::scaled(10)));
    EXPECT_FALSE(engineSendsLoginCookieTo(other)) << "the same server under another name is another host";
}
