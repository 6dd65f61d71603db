// The login cookie on the real web engine: what a sign-in reply sets is kept
// by the shell for the service's host, the engine sends it to that host alone,
// and it goes with the first vote page.
#include "WebAppFixture.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/web/WebCookieStore.h"
#include "shell/LoginCookie.h"
#include "workbench/QZWebVoteViewController.h"

namespace {

// Clears the cookies of the service's host before and after a test, so what a test finds was set
// by that test. The cookie store, the sign-in hook and the screen registration are shared beyond
// one fixture and are put back in TearDown.
class VoteLoginCookieTest : public WebAppFixture {
protected:
    void SetUp() override
    {
        WebAppFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that call alone, so it is checked
        // here before anything touches the web store.
        if (IsSkipped() || HasFatalFailure())
            return;
        QZWebVoteViewController::registerScreen();
        // As the shell does at launch.
        LoginCookie::installSignInHook();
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
        // The store answers through a callback, so events are run until it comes. A timeout ends
        // this helper alone, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        bool done = false;
        platform::web::WebCookieStore::deleteCookiesForDomain(host(), [&] { done = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }, testsupport::scaled(10)));
    }
    // Signs in against the service, whose reply sets the login cookie.
    void signIn(const std::string& value)
    {
        auto reply = testsupport::FakeRestReply::json({ { "status", 0 }, { "data", { { "id", "1001" } } } });
        // HttpOnly hides the cookie from page scripts, not from the store the tests read.
        reply.headers.push_back({ "Set-Cookie", "TQUID=" + value + "; Path=/; HttpOnly" });
        service.on("POST", "/api/profile/login", reply);
        bool signedIn = false;
        // The callback only marks that a reply came and looks at none of its contents. That the
        // sign-in worked shows in the kept cookie below.
        apiRequest("profile/login", ApiRequestMethod::POST, { { "username", "u" }, { "password", "p" } },
            [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { signedIn = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return signedIn; }, testsupport::scaled(10)));
        // The store answers the keeping later than the sign-in's reply.
        ASSERT_TRUE(testsupport::runUntil([&] { return keptCookie() == std::optional<std::string>(value); },
            testsupport::scaled(10)));
    }
    std::optional<std::string> keptCookie()
    {
        bool answered = false;
        std::optional<std::string> value;
        // Asks for the cookies that belong to the API base address, so one stored for an unrelated
        // host is not found. Without a match the result stays empty.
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
    // Host, value and name are varied in turn: tq-1 from the service is kept, while a cookie from
    // another host, a value holding a quote and a cookie called SESSION leave the store without a
    // login cookie.
    const std::vector<Case> cases = {
        { "the service's", ownURL("/api/profile/login"), "TQUID=tq-1; Path=/; HttpOnly", "tq-1" },
        { "another host's", foreignURL("/api/profile/login"), "TQUID=elsewhere; Path=/", std::nullopt },
        { "a value with a quote", ownURL("/api/profile/login"), "TQUID=a\"b; Path=/", std::nullopt },
        { "another cookie", ownURL("/api/profile/login"), "SESSION=x; Path=/", std::nullopt },
    };
    for (const auto& c : cases) {
        // Without this the cookie kept in the first case would still be there for the refused
        // ones.
        ASSERT_NO_FATAL_FAILURE(forget());
        bool done = false;
        // Calls the keeping directly, without a sign-in. The done callback is awaited for refused
        // cookies too, so the store is read after the decision and not before it.
        LoginCookie::keep(c.replyUrl, { c.setCookie }, [&] { done = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }, testsupport::scaled(10))) << c.what;
        EXPECT_EQ(keptCookie(), c.kept) << c.what;
    }
}

TEST_F(VoteLoginCookieTest, TheSignInsCookieGoesWithTheFirstVotePage)
{
    // The cookie must be in the store before the screen is made, as the check is on the first
    // request for the page.
    ASSERT_NO_FATAL_FAILURE(signIn("cookie-1001"));

    auto list = QZWebVoteViewController::createWithArguments(
        { { "url", ownURL("/api/web-static/voting/mobile/votingList.html?type=-1") }, { "title", "投票" } });
    navigation->pushViewController(list, false);
    // The request is what matters here, so the wait ends once the service has recorded it, whether
    // or not the page has finished loading.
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

TEST_F(VoteLoginCookieTest, TheEngineSendsTheSignInsCookieToTheServiceAlone)
{
    ASSERT_NO_FATAL_FAILURE(signIn("cookie-2002"));
    for (const char* path : { "/own.html", "/foreign.html" })
        service.on("GET", path,
            testsupport::FakeRestReply::text("<html><head><title>页</title></head><body>页</body></html>", 200, "text/html"));
    auto screen = std::make_shared<platform::ViewController>();
    // A bare web view, so the vote screen's firstRequest() plays no part and a login cookie in the
    // request came from the engine's store.
    auto view = std::make_shared<platform::WKWebView>(window->bounds());
    screen->setView(view);
    navigation->pushViewController(screen, false);
    struct Case {
        const char* what;
        std::string url;
        const char* path;
        bool carries;
    };
    // The page is a plain one: nothing of the app adds a header to it.
    const std::vector<Case> cases = {
        { "a page of the service", ownURL("/own.html"), "/own.html", true },
        { "a page of another host", foreignURL("/foreign.html"), "/foreign.html", false },
    };
    // Each case has a path of its own, so the request recorded for /own.html cannot end the wait
    // for /foreign.html.
    for (const auto& c : cases) {
        platform::HttpRequest request;
        request.url = c.url;
        view->loadRequest(request);
        std::optional<std::string> cookieHeader;
        ASSERT_TRUE(testsupport::runUntil([&] {
            driver.settle();
            for (const auto& r : service.requests())
                if (r.path == c.path)
                    cookieHeader = r.header("Cookie");
            return cookieHeader.has_value();
        }, testsupport::scaled(20))) << c.what;
        EXPECT_EQ(cookieHeader->find("TQUID=cookie-2002") != std::string::npos, c.carries) << c.what << ": " << *cookieHeader;
    }
}
