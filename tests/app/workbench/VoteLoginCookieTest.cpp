// The login cookie on the real web engine: what a sign-in reply sets is kept
// for the service's host and goes with the first vote page.
#include "WebAppFixture.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/web/WebCookieStore.h"
#include "workbench/QZWebVoteViewController.h"

namespace {

class VoteLoginCookieTest : public WebAppFixture {
protected:
    void SetUp() override
    {
        WebAppFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QZWebVoteViewController::registerScreen();
        // As the shell hands a sign-in's cookies on.
        AppShellHook::shared().signedInWithCookies = [](const std::string& url, const std::vector<std::string>& setCookies) {
            QZWebVoteViewController::keepLoginCookie(url, setCookies);
        };
        service.on("GET", "/api/web-static/voting/mobile/votingList.html",
            testsupport::FakeRestReply::text("<html><head><title>投票列表</title></head><body></body></html>", 200, "text/html"));
        forget();
    }
    void TearDown() override
    {
        if (!display().empty())
            forget();
        AppShellHook::shared().signedInWithCookies = nullptr;
        ScreenFactoryRegistry::unregisterFactory(QZWebVoteViewController::kClassName);
        WebAppFixture::TearDown();
    }
    std::string host() const { return platform::UrlOrigin::of(ServerEnvironment::instance().API_BASE_URL())->host; }
    void forget()
    {
        // The store never answers a deletion for a domain it holds nothing of.
        bool answered = false;
        bool any = false;
        platform::web::WebCookieStore::cookiesForURL(ServerEnvironment::instance().API_BASE_URL(),
            [&](std::vector<platform::web::Cookie> cookies) {
                any = !cookies.empty();
                answered = true;
            });
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; }, testsupport::scaled(10)));
        if (!any)
            return;
        bool done = false;
        platform::web::WebCookieStore::deleteCookiesForDomain(host(), [&] { done = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }, testsupport::scaled(10)));
    }
    std::optional<std::string> keptCookie()
    {
        bool answered = false;
        std::optional<std::string> value;
        platform::web::WebCookieStore::cookiesForURL(ServerEnvironment::instance().API_BASE_URL(),
            [&](std::vector<platform::web::Cookie> cookies) {
                for (const auto& cookie : cookies)
                    if (cookie.name == QZWebVoteViewController::kCookieName)
                        value = cookie.value;
                answered = true;
            });
        EXPECT_TRUE(testsupport::runUntil([&] { return answered; }, testsupport::scaled(10)));
        return value;
    }
};

} // namespace

TEST_F(VoteLoginCookieTest, OnlyTheServicesPlainLoginCookieIsKept)
{
    struct Case {
        const char* what;
        std::string replyUrl;
        std::string setCookie;
        std::optional<std::string> kept;
    };
    const std::vector<Case> cases = {
        { "the service's", ownURL("/api/profile/login"), "TQUID=tq-1; Path=/; HttpOnly", "tq-1" },
        { "another host's", foreignURL("/api/profile/login"), "TQUID=elsewhere; Path=/", std::nullopt },
        { "a value with a quote", ownURL("/api/profile/login"), "TQUID=a\"b; Path=/", std::nullopt },
        { "another cookie", ownURL("/api/profile/login"), "SESSION=x; Path=/", std::nullopt },
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(forget());
        bool done = false;
        QZWebVoteViewController::keepLoginCookie(c.replyUrl, { c.setCookie }, [&] { done = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }, testsupport::scaled(10))) << c.what;
        EXPECT_EQ(keptCookie(), c.kept) << c.what;
    }
}

TEST_F(VoteLoginCookieTest, TheSignInsCookieGoesWithTheFirstVotePage)
{
    auto reply = testsupport::FakeRestReply::json({ { "status", 0 }, { "data", { { "id", "1001" } } } });
    reply.headers.push_back({ "Set-Cookie", "TQUID=cookie-1001; Path=/; HttpOnly" });
    service.on("POST", "/api/profile/login", reply);
    bool signedIn = false;
    apiRequest("profile/login", ApiRequestMethod::POST, { { "username", "u" }, { "password", "p" } },
        [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { signedIn = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return signedIn; }, testsupport::scaled(10)));
    std::optional<std::string> kept;
    for (int i = 0; i < 50 && kept != std::optional<std::string>("cookie-1001"); ++i)
        kept = keptCookie();
    ASSERT_EQ(kept, std::optional<std::string>("cookie-1001"));

    auto list = QZWebVoteViewController::createWithArguments(
        { { "url", ownURL("/api/web-static/voting/mobile/votingList.html?type=-1") }, { "title", "投票" } });
    navigation->pushViewController(list, false);
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        for (const auto& request : service.requests())
            if (request.path == "/api/web-static/voting/mobile/votingList.html")
                return true;
        return false;
    }, testsupport::scaled(20)));
    std::string cookieHeader;
    for (const auto& request : service.requests())
        if (request.path == "/api/web-static/voting/mobile/votingList.html")
            for (const auto& [name, value] : request.headers)
                if (name == "Cookie" || name == "cookie")
                    cookieHeader = value;
    EXPECT_NE(cookieHeader.find("TQUID=cookie-1001"), std::string::npos) << cookieHeader;
}
