// What the newer engine's pages leave behind for the app: the replies kept
// in the shared cache, the cookies the engine sends and keeps on disk, and a
// script's value waited for with a bound.
#include "WebEngineFixture.h"

#include "platform/ui/web/URLCache.h"
#include "platform/ui/web/WebCookieStore.h"
#include "support/FakeRestService.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include <sys/stat.h>

using namespace platform;

namespace {

struct Replies : WKNavigationDelegate {
    // The status is noted before the decision, so a refused reply is recorded too.
    void decidePolicyForNavigationResponse(WKWebView&, const WKNavigationResponse& response,
        std::function<void(WKNavigationResponsePolicy)> decide) override
    {
        statuses.push_back(response.response.statusCode);
        decide(refuse ? WKNavigationResponsePolicy::Cancel : WKNavigationResponsePolicy::Allow);
    }
    void didFinishNavigation(WKWebView&) override { ++finished; }
    void didFailProvisionalNavigation(WKWebView&, const WebError& e) override { failures.push_back(e); }
    void didFailNavigation(WKWebView&, const WebError& e) override { failures.push_back(e); }

    // Read when a reply arrives, so it has to be set before the load starts.
    bool refuse = false;
    std::vector<int> statuses;
    int finished = 0;
    std::vector<WebError> failures;
};

// The same text is title and body, so a view's title tells which reply it is showing. It goes in
// unescaped, so pass plain text.
std::string htmlPage(const std::string& title)
{
    return "<html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + title + "</body></html>";
}

} // namespace

class WebRepliesAndCookies : public WebEngineFixture {
protected:
    // A skip in the base set-up only leaves that method, hence the check before anything here is
    // built. The cache is shared by the whole process and is emptied first, so replies from an
    // earlier test cannot answer a lookup.
    void SetUp() override
    {
        WebEngineFixture::SetUp();
        if (IsSkipped())
            return;
        URLCache::shared().resetForTesting();
        service.keepRequests(true);
        service.on("GET", "/page", testsupport::FakeRestReply::text(htmlPage("页面"), 200, "text/html"));
        service.on("GET", "/missing", testsupport::FakeRestReply::text(htmlPage("没有"), 404, "text/html"));
        view = showWebView<WKWebView>();
        view->setNavigationDelegate(replies);
    }
    // gtest calls this after a skipped set-up too, when view is still null, so it touches only the
    // shared cache.
    void TearDown() override { URLCache::shared().resetForTesting(); }

    // Loads the address and waits until it finished or failed.
    void load(const std::string& url)
    {
        // The counts before the load are the mark to pass, so this can be called again and again
        // in one test. A failure ends the wait as well as a finish does, and the caller checks
        // which it was. A timeout only returns from this method, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        const int finished = replies->finished;
        const std::size_t failed = replies->failures.size();
        HttpRequest request;
        request.url = url;
        view->loadRequest(request);
        ASSERT_TRUE(testsupport::runUntil([&] { return replies->finished > finished || replies->failures.size() > failed; },
            testsupport::scaled(20))) << url;
    }
    // The Cookie header of the last request the service got for the path.
    std::string cookieSentTo(const std::string& path)
    {
        // Keeps a path that was never requested apart from a request that carried no cookie, which
        // gives "". The loop does not stop at a match, so the latest request wins.
        std::string cookie = "(no request)";
        for (const auto& r : service.requests())
            if (r.path == path)
                cookie = r.header("Cookie");
        return cookie;
    }
    // Reaches the same service under another host name, which makes it a different domain for
    // cookies and a different origin for page storage.
    std::string localhostURL(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(service.port()) + path;
    }

    testsupport::FakeRestService service;
    std::shared_ptr<WKWebView> view;
    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
};

TEST_F(WebRepliesAndCookies, TheCacheKeepsEachPagesReplyWithItsStatusUntilEmptied)
{
    struct Case {
        const char* path;
        int status;
    };
    const std::vector<Case> cases = { { "/page", 200 }, { "/missing", 404 } };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(load(service.url(c.path)));
        ASSERT_FALSE(replies->statuses.empty()) << c.path << ": the delegate hears of the reply";
        EXPECT_EQ(replies->statuses.back(), c.status) << c.path;
        // The reply was loaded without a fragment and is asked for with one: the cache has to
        // treat both as the same address.
        const auto kept = URLCache::shared().cachedResponseForURL(service.url(c.path) + "#top");
        ASSERT_TRUE(kept) << c.path;
        EXPECT_EQ(kept->statusCode, c.status) << c.path;
        EXPECT_EQ(kept->mimeType, "text/html") << c.path;
        ASSERT_TRUE(view->response()) << c.path;
        EXPECT_EQ(view->response()->statusCode, c.status) << c.path;
    }
    // A page given as text has no reply of its own.
    view->loadHTMLString(htmlPage("文本"), "https://demo.quorbel.test/text");
    // Three finishes: /page, /missing and this text. A 404 page counts as finished, not as failed.
    ASSERT_TRUE(testsupport::runUntil([&] { return replies->finished == 3; }, testsupport::scaled(20)));
    EXPECT_FALSE(view->response());
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL("https://demo.quorbel.test/text"));

    URLCache::shared().removeAllCachedResponses();
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(service.url("/missing")));
    EXPECT_EQ(URLCache::shared().currentUsage(), 0u);

    // With no room at all nothing is kept; the page still shows.
    URLCache::shared().setMemoryCapacity(0);
    URLCache::shared().setDiskCapacity(0);
    ASSERT_NO_FATAL_FAILURE(load(service.url("/missing")));
    EXPECT_EQ(replies->statuses.back(), 404);
    EXPECT_FALSE(URLCache::shared().cachedResponseForURL(service.url("/missing")));
    EXPECT_EQ(view->title(), "没有");
}

TEST_F(WebRepliesAndCookies, ARefusedReplyFailsTheLoadAsInterruptedAndShowsNothingOfIt)
{
    replies->refuse = true;
    // Here the load ends through the failure count, as a refused reply never finishes.
    ASSERT_NO_FATAL_FAILURE(load(service.url("/missing")));
    ASSERT_EQ(replies->failures.size(), 1u);
    EXPECT_EQ(replies->failures[0].domain, WebError::kWebKitDomain);
    EXPECT_EQ(replies->failures[0].code, WebError::kFrameLoadInterrupted);
    // The title would be this text had the refused body been shown.
    EXPECT_NE(view->title(), "没有");
}

TEST_F(WebRepliesAndCookies, TheCacheDropsTheOldestRepliesThatNoLongerFit)
{
    auto& cache = URLCache::shared();
    // The two paddings of 100 characters fill the 200 set below by themselves, so either reply
    // fits alone but not both together.
    const WebResponse a { "https://a.test/1", 200, "text/html", { { "X-Pad", std::string(100, 'a') } } };
    const WebResponse b { "https://a.test/2", 404, "text/html", { { "X-Pad", std::string(100, 'b') } } };
    cache.setMemoryCapacity(200);
    // With no room on disk, the memory limit of 200 alone decides what stays.
    cache.setDiskCapacity(0);
    cache.storeCachedResponse(a);
    cache.storeCachedResponse(b);
    EXPECT_FALSE(cache.cachedResponseForURL(a.url)) << "pushed out by the newer reply";
    ASSERT_TRUE(cache.cachedResponseForURL(b.url));
    // A second reply for an address replaces the first.
    cache.storeCachedResponse({ b.url, 200, "text/html", {} });
    // The stored status for this address was 404 until the second reply took its place.
    EXPECT_EQ(cache.cachedResponseForURL(b.url)->statusCode, 200);
    // Too big for the whole cache: not kept, and nothing else is dropped.
    cache.storeCachedResponse({ "https://a.test/3", 200, "text/html", { { "X-Pad", std::string(1000, 'c') } } });
    EXPECT_FALSE(cache.cachedResponseForURL("https://a.test/3"));
    EXPECT_TRUE(cache.cachedResponseForURL(b.url));
    // Nothing is stored between this and the lookup, so lowering the limit has to do the dropping
    // itself.
    cache.setMemoryCapacity(0);
    EXPECT_FALSE(cache.cachedResponseForURL(b.url)) << "shrinking drops what no longer fits";
}

TEST_F(WebRepliesAndCookies, CookiesSetThroughTheEngineGoOnlyToTheirDomain)
{
    struct Case {
        const char* domain;
        const char* name;
        const char* value;
    };
    // Both names lead to the same service, and each domain has a cookie of its own, so one sent to
    // the wrong host would show in the header.
    const std::vector<Case> cookies = { { "127.0.0.1", "TQUID", "tq-1" }, { "localhost", "other", "o-2" } };
    for (const auto& c : cookies) {
        bool set = false;
        web::Cookie cookie;
        cookie.name = c.name;
        cookie.value = c.value;
        cookie.domain = c.domain;
        // Storing is finished only when the callback runs. Loading sooner could send the request
        // without the cookie.
        web::WebCookieStore::setCookie(cookie, [&] { set = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return set; }, testsupport::scaled(10))) << c.name;
    }
    ASSERT_NO_FATAL_FAILURE(load(service.url("/page")));
    // An exact match, so it also proves that the localhost cookie was not sent along.
    EXPECT_EQ(cookieSentTo("/page"), "TQUID=tq-1");
    service.on("GET", "/elsewhere", testsupport::FakeRestReply::text(htmlPage("别处"), 200, "text/html"));
    ASSERT_NO_FATAL_FAILURE(load(localhostURL("/elsewhere")));
    EXPECT_EQ(cookieSentTo("/elsewhere"), "other=o-2");

    std::vector<web::Cookie> read;
    bool answered = false;
    web::WebCookieStore::cookiesForURL(service.url("/page"), [&](std::vector<web::Cookie> c) {
        read = std::move(c);
        answered = true;
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return answered; }, testsupport::scaled(10)));
    // Two cookies are in the store by now, but only the one for this address's host may come back.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "TQUID");

    for (const auto& c : cookies) {
        bool deleted = false;
        web::WebCookieStore::deleteCookiesForDomain(c.domain, [&] { deleted = true; });
        ASSERT_TRUE(testsupport::runUntil([&] { return deleted; }, testsupport::scaled(10))) << c.domain;
    }
    // The query makes this a new address, while the service still files it under /page.
    // cookieSentTo takes the latest match, so it reads this request and not the earlier one that
    // carried TQUID=tq-1.
    ASSERT_NO_FATAL_FAILURE(load(service.url("/page") + "?again"));
    EXPECT_EQ(cookieSentTo("/page"), "");
}

TEST_F(WebRepliesAndCookies, DeletingForADomainWithoutCookiesAnswersOnceAndKeepsTheOthers)
{
    web::Cookie kept;
    kept.name = "TQUID";
    kept.value = "stays";
    kept.domain = "127.0.0.1";
    bool set = false;
    web::WebCookieStore::setCookie(kept, [&] { set = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return set; }, testsupport::scaled(10)));

    struct Case {
        const char* what;
        const char* domain;
    };
    const std::vector<Case> cases = {
        { "a domain the store holds nothing of", "nothing.test" },
        { "no domain at all", "" },
        { "a longer name of the held one", "www.127.0.0.1" },
    };
    for (const auto& c : cases) {
        // A count and not a flag, so that a second answer to the same deletion would be noticed.
        int answers = 0;
        web::WebCookieStore::deleteCookiesForDomain(c.domain, [&] { ++answers; });
        ASSERT_TRUE(testsupport::runUntil([&] { return answers > 0; }, testsupport::scaled(10))) << c.what;
        // A later round trip through the store comes back after any second
        // answer would have.
        std::vector<web::Cookie> left;
        bool read = false;
        web::WebCookieStore::cookiesForURL(service.url("/page"), [&](std::vector<web::Cookie> cookies) {
            left = std::move(cookies);
            read = true;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return read; }, testsupport::scaled(10))) << c.what;
        // Checked only after the read has come back, when a late second answer would already have
        // been counted.
        EXPECT_EQ(answers, 1) << c.what;
        ASSERT_EQ(left.size(), 1u) << c.what;
        EXPECT_EQ(left[0].value, "stays") << c.what;
    }
    // Takes out the one cookie this test stored, again waiting until the store confirms it.
    bool deleted = false;
    web::WebCookieStore::deleteCookiesForDomain("127.0.0.1", [&] { deleted = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return deleted; }, testsupport::scaled(10)));
}

TEST_F(WebRepliesAndCookies, AWaitedScriptGivesItsValueAsTextAndGivesUpAfterTheBound)
{
    ASSERT_NO_FATAL_FAILURE(load(service.url("/page")));
    struct Case {
        const char* script;
        // What the waiting call returns: strings bare, objects as compact JSON, and "" both for
        // undefined and for a thrown error.
        const char* text;
    };
    const std::vector<Case> cases = {
        { "document.title", "页面" },
        { "6 * 7", "42" },
        { "({ a: [1, 'b'] })", R"({"a":[1,"b"]})" },
        { "undefined", "" },
        { "throw new Error('坏了')", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->stringByEvaluatingJavaScript(c.script), c.text) << c.script;

    bool ranMeanwhile = false;
    // Only queued here. It can run before the check below only if the script call turns the loop
    // while it waits.
    RunLoop::main().post([&] { ranMeanwhile = true; });
    const auto start = std::chrono::steady_clock::now();
    // The page holds its answer well past the bound (but not for ever: a
    // killed test leaves no web process spinning).
    EXPECT_EQ(view->stringByEvaluatingJavaScript("var until = Date.now() + 8000; while (Date.now() < until) {} 'late'"), "");
    // The script would end with 'late' after 8 seconds, so the "" above shows that the call gave
    // up and did not wait it out. The time measured must then reach at least the bound.
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, WebView::kScriptAnswerSeconds);
    EXPECT_TRUE(ranMeanwhile) << "the loop turned while the page held its answer";
    // Takes the busy page off the screen; settling shows that the app's loop still works after the
    // call gave up.
    window->setRootViewController(std::make_shared<ViewController>());
    driver.settle();
}

// The engine keeps cookies and page storage in the sandbox's Library and
// its caches under Caches: files only the user may read, in folders only the
// user may enter, whatever umask the app was started with.
class WebEngineFilesOnDisk : public WebRepliesAndCookies {
protected:
    void SetUp() override
    {
        // A shell's usual umask, set before the engine starts its processes.
        savedUmask_ = ::umask(022);
        WebRepliesAndCookies::SetUp();
    }
    // The umask belongs to the whole process, so it is put back for the tests that follow, after
    // the base has finished.
    void TearDown() override
    {
        WebRepliesAndCookies::TearDown();
        ::umask(savedUmask_);
    }

    // Every file under the root that is not 0600 and every folder that is
    // not 0700, with its mode.
    static std::vector<std::string> openToOthers(const std::string& root)
    {
        namespace fs = std::filesystem;
        std::vector<std::string> found;
        std::error_code error;
        // The error-code forms do not throw when the engine removes something during the walk; an
        // error just ends it. A root that cannot be opened gives an empty list.
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            struct stat info {};
            // lstat looks at the entry itself and not at a link's target. Links are skipped, as
            // their own mode bits say nothing about access, and so is an entry that vanished since
            // it was listed.
            if (::lstat(it->path().c_str(), &info) != 0 || S_ISLNK(info.st_mode))
                continue;
            const unsigned expected = S_ISDIR(info.st_mode) ? 0700 : 0600;
            // The mask takes in the setuid, setgid and sticky bits too, so a folder with mode
            // 02700 is reported although its access bits are right.
            if ((info.st_mode & 07777) != expected) {
                // Four octal digits at most, as in "0644", and the closing zero: 5 of the 8 bytes.
                char mode[8];
                std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
                found.push_back(it->path().string() + " " + mode);
            }
        }
        return found;
    }
    static bool holdsFile(const std::string& root, const std::string& namePart)
    {
        namespace fs = std::filesystem;
        // The name may match in part, so cookies.sqlite is also found in cookies.sqlite-wal. A
        // root that does not exist yet gives false, which lets callers poll until the engine has
        // made it.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (it->is_regular_file() && it->path().filename().string().find(namePart) != std::string::npos)
                return true;
        return false;
    }

    mode_t savedUmask_ = 0;
};

TEST_F(WebEngineFilesOnDisk, CookiesAndPageStorageAreTheUsersAlone)
{
    // The page leaves one cookie by script and, through the header added below, one from the
    // server. Both have a max-age, as a cookie without a lifetime lasts only for the session and
    // need not reach the disk.
    testsupport::FakeRestReply page = testsupport::FakeRestReply::text(
        "<html><head><meta charset='utf-8'><title>存</title><script>"
        "document.cookie = 'script=1; max-age=3600'; localStorage.setItem('k', '值');"
        "</script></head><body>存</body></html>",
        200, "text/html");
    page.headers.push_back({ "Set-Cookie", "TQUID=kept; Max-Age=3600; Path=/" });
    service.on("GET", "/store", page);
    ASSERT_NO_FATAL_FAILURE(load(service.url("/store")));
    // load also returns after a failure, so this makes sure the page really finished and its
    // script could run.
    ASSERT_EQ(replies->finished, 1);

    const std::string data = Sandbox::library() + "/WebKit";
    const std::string caches = Sandbox::caches() + "/WebKit";
    // The engine writes its stores from its own process, a little later.
    ASSERT_TRUE(testsupport::runUntil([&] { return holdsFile(data, "cookies.sqlite") && holdsFile(data, "localstorage"); },
        testsupport::scaled(20))) << "the cookie and page stores were not written";
    // A second page after the stores exist: what the engine adds later is
    // private as well.
    service.on("GET", "/later", testsupport::FakeRestReply::text(
        "<html><head><script>localStorage.setItem('later', '1'); document.cookie = 'later=1; max-age=3600';</script>"
        "</head><body>后</body></html>", 200, "text/html"));
    // Another host is another origin, so the engine needs separate page storage for it, created
    // after the first stores were written.
    ASSERT_NO_FATAL_FAILURE(load(localhostURL("/later")));
    bool read = false;
    std::vector<web::Cookie> kept;
    // Besides reading the cookies, this round trip through the store gives the engine time to
    // handle the second page before the modes are checked.
    web::WebCookieStore::cookiesForURL(service.url("/store"), [&](std::vector<web::Cookie> cookies) {
        kept = std::move(cookies);
        read = true;
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return read; }, testsupport::scaled(10)));
    // These are script and TQUID. The cookie named later was set on localhost and does not belong
    // to this address.
    EXPECT_EQ(kept.size(), 2u);
    // Compared with an empty list and not just tested for emptiness, so a failure prints each
    // offending path with its mode.
    EXPECT_EQ(openToOthers(data), std::vector<std::string>());
    EXPECT_EQ(openToOthers(caches), std::vector<std::string>());
    struct stat info {};
    // The walk lists what lies under the root but not the root itself, so its own mode is checked
    // separately.
    ASSERT_EQ(::stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}
