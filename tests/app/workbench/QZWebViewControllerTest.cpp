// The in-app browser on the real web engine: what pages of the service and
// of other hosts may ask of the app, and what goes with the user's requests.
#include "WebAppFixture.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringBase64.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/WebView.h"
#include "workbench/QZWebViewController.h"
#include "workbench/WorkbenchScreens.h"

using namespace platform;

namespace {

// Records every address the browser was asked about.
class RecordingBrowser : public QZWebViewController {
public:
    // The address is noted before the base class decides, so a refused one is listed as well.
    // pageGoesTo relies on this: a command never becomes the current address, and the list is the
    // sign that it arrived.
    bool shouldStartLoad(const std::string& url) override
    {
        asked.push_back(url);
        return QZWebViewController::shouldStartLoad(url);
    }
    // In the order of asking and not emptied by the helpers, so a caller that wants only the new
    // entries notes the size first. Each open() starts with a new browser and an empty list.
    std::vector<std::string> asked;
};

// Its title is what pageTitle() gives. The screen's own title() is apart from it, which is why
// tests that load this page still expect title() to be empty.
constexpr const char* kPage = "<html><head><meta charset='utf-8'><title>网页标题</title></head><body>正文</body></html>";

} // namespace

// Drives one browser at a time: open() makes and presents it, and the other helpers use the
// browser member without a check, so open() must come first.
class BrowserTest : public WebAppFixture {
protected:
    void SetUp() override
    {
        WebAppFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be looked for here before the service is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // One route answers for both hosts: ownURL and foreignURL lead to the same local server
        // under different names, so the host is the only difference between the two.
        for (const char* path : { "/api/web/page.html", "/api/web/next.html" })
            service.on("GET", path, testsupport::FakeRestReply::text(kPage, 200, "text/html"));
        // The opener is shared beyond one test, so what is registered here is taken back in
        // TearDown, and the record of opened addresses is emptied at both ends.
        for (const char* scheme : { "tel", "itms-services" })
            UrlOpener::shared().registerHandler(scheme, [](const std::string&) { return true; });
        UrlOpener::shared().clearOpenedURLs();
    }
    void TearDown() override
    {
        for (const char* scheme : { "tel", "itms-services" })
            UrlOpener::shared().registerHandler(scheme, nullptr);
        UrlOpener::shared().clearOpenedURLs();
        // An empty root replaces the screens and the loop settles while the fixture is still up.
        // The base TearDown has to come last.
        window->setRootViewController(std::make_shared<ViewController>());
        driver.settle();
        browser.reset();
        WebAppFixture::TearDown();
    }

    // The browser presented in a stack of its own, as the app opens it.
    void open(const std::string& url, bool authorize = false)
    {
        // Address and authorisation are set before presenting, so that both are in place when the
        // first load starts.
        browser = std::make_shared<RecordingBrowser>();
        browser->setUrl(url);
        browser->setNeedToAddAuthorization(authorize);
        presented = NavigationController::create(browser);
        navigation->presentViewController(presented, false);
        driver.settle();
        // A failed ASSERT leaves only this helper. Callers wrap it in ASSERT_NO_FATAL_FAILURE, or
        // the test would go on with a page that never came.
        ASSERT_TRUE(waitForPage(url));
    }
    bool waitForPage(const std::string& url)
    {
        // Both conditions are needed: an idle view may still show the page before, and the address
        // alone can match while the page is loading.
        return testsupport::runUntil([&] {
            driver.settle();
            return !browser->webview()->isLoading() && browser->webview()->currentURL() == url;
        }, testsupport::scaled(20));
    }
    // The page's own script goes to the address.
    void pageGoesTo(const std::string& url)
    {
        // Only entries from here on count. If the list holds 2 addresses, the search starts at
        // index 2, so an earlier question about the same address can't pass for this one.
        const std::size_t before = browser->asked.size();
        // Dumping the address as JSON gives a quoted and escaped string literal, so quotes or
        // backslashes in it can't break the script.
        browser->webview()->stringByEvaluatingJavaScriptFromString("location.href = " + Json(url).dump());
        // This waits for the question and not for a load. A caller that expects the page to change
        // must call waitForPage afterwards.
        ASSERT_TRUE(testsupport::runUntil([&] {
            for (std::size_t i = before; i < browser->asked.size(); ++i)
                if (browser->asked[i] == url)
                    return true;
            return false;
        }, testsupport::scaled(10))) << url;
        // Lets what follows from the decision, such as a title or an alert, take effect before the
        // caller looks.
        driver.settle();
    }
    std::shared_ptr<AlertController> shownAlert() const
    {
        // Null when nothing is presented and also when the presented screen is no alert. The menu
        // tests find their sheet this way too.
        return std::dynamic_pointer_cast<AlertController>(browser->presentedViewController());
    }

    std::shared_ptr<RecordingBrowser> browser;
    std::shared_ptr<NavigationController> presented;
};

TEST_F(BrowserTest, CommandsAndSystemAddressesCountOnlyFromTheServicesPages)
{
    struct Case {
        const char* what;
        bool own;
        // The same kind of address is tried from both hosts, so a difference in the result can
        // come only from the page that asked.
        std::string address;
        std::string title;   // the screen's title afterwards
        std::string opened;  // what the system opens once the user agrees; "" for no question
    };
    const std::vector<Case> cases = {
        { "a title", true, "app://title/%E6%8A%95%E7%A5%A8%E8%AF%A6%E6%83%85", "投票详情", "" },
        { "a title from elsewhere", false, "app://title/%E9%92%93%E9%B1%BC", "", "" },
        { "a call", true, "tel:10086", "", "tel://10086" },
        { "a call from elsewhere", false, "tel:10086", "", "" },
        { "an app to install", true, "itms-services://?action=download-manifest&url=https://x/a.plist",
              "", "itms-services://?action=download-manifest&url=https://x/a.plist" },
        { "an app to install from elsewhere", false, "itms-services://?action=download-manifest&url=https://x/a.plist", "", "" },
    };
    for (const auto& c : cases) {
        const std::string page = c.own ? ownURL("/api/web/page.html") : foreignURL("/api/web/page.html");
        ASSERT_NO_FATAL_FAILURE(open(page)) << c.what;
        ASSERT_NO_FATAL_FAILURE(pageGoesTo(c.address)) << c.what;
        EXPECT_EQ(browser->title(), c.title) << c.what;
        EXPECT_EQ(browser->webview()->currentURL(), page) << c.what << ": never loaded";
        auto alert = shownAlert();
        // The alert must be there exactly when an opened address is named: "a call" needs one, "a
        // title" and the calls from elsewhere must have none.
        EXPECT_EQ(alert != nullptr, !c.opened.empty()) << c.what;
        EXPECT_TRUE(UrlOpener::shared().openedURLs().empty()) << c.what << ": nothing opens before the user agrees";
        // A missing alert has already been reported above, so the loop goes on to the next case
        // instead of ending the test.
        if (alert) {
            ASSERT_TRUE(driver.answerAlert(QZWebViewController::kConfirmOpen)) << c.what;
            driver.settle();
            EXPECT_EQ(UrlOpener::shared().openedURLs(), std::vector<std::string> { c.opened }) << c.what;
        }
        UrlOpener::shared().clearOpenedURLs();
        navigation->dismissViewController(false);
        driver.settle();
    }
}

TEST_F(BrowserTest, BackFromTheServicesPageClosesTheWholeStackAndFromElsewhereNothing)
{
    struct Case {
        bool own;
        bool closed;
    };
    for (const Case c : { Case { false, false }, Case { true, true } }) {
        const std::string page = c.own ? ownURL("/api/web/page.html") : foreignURL("/api/web/page.html");
        ASSERT_NO_FATAL_FAILURE(open(page));
        // A screen over it and back: the start page loads again.
        presented->pushViewController(std::make_shared<ViewController>(), false);
        driver.settle();
        // The address has to change here, or waitForPage after the pop could be satisfied by the
        // old page without any new load.
        EXPECT_TRUE(testsupport::runUntil([&] { return browser->webview()->currentURL() != page; }, testsupport::scaled(10)))
            << "emptied while covered";
        presented->popViewController(false);
        driver.settle();
        ASSERT_TRUE(waitForPage(page));
        ASSERT_NO_FATAL_FAILURE(pageGoesTo("app://back"));
        // The command is judged in the decision itself: once asked, a
        // refused one has done all it will.
        if (c.closed)
            EXPECT_TRUE(testsupport::runUntil([&] {
                // The dismissal may finish some turns after the question was asked, so it is
                // polled for instead of being checked once.
                driver.settle();
                return navigation->presentedViewController() == nullptr;
            }, testsupport::scaled(10)));
        else
            EXPECT_EQ(navigation->presentedViewController(), presented);
        // In the refused case the stack is still up and has to go before the next round presents
        // another.
        navigation->dismissViewController(false);
        driver.settle();
    }
}

TEST_F(BrowserTest, TheUsersAuthorisationGoesInAHeaderToTheServiceAlone)
{
    service.on("GET", "/api/web/other.html", testsupport::FakeRestReply::text(kPage, 200, "text/html"));
    ASSERT_NO_FATAL_FAILURE(open(ownURL("/api/web/page.html"), true));
    // The same browser, with its authorisation flag still on, moves to the other host. The header
    // must therefore depend on where the request goes and not on the flag alone.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(foreignURL("/api/web/other.html")));
    ASSERT_TRUE(waitForPage(foreignURL("/api/web/other.html")));

    const auto& user = QZUser::currentUser();
    // The Basic scheme: name and password joined by a colon, then encoded in Base64.
    const std::string expected = "Basic " + base64encode(user.getBasicAuth() + ":" + user.password());
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& r : service.requests()) {
        // rfind from position 0 is a prefix test. It leaves out requests that aren't for the pages
        // of this test.
        if (r.path.rfind("/api/web/", 0) != 0)
            continue;
        seen.push_back({ r.header("Host"), r.header("Authorization") });
        EXPECT_EQ(r.query.find("basicauth"), std::string::npos) << "never in the address";
    }
    const std::string port = std::to_string(service.port());
    // Order and number count as well as content: one request to the service with the header, then
    // one to the other host without it. A repeated load would fail the comparison.
    const std::vector<std::pair<std::string, std::string>> wanted = {
        { "127.0.0.1:" + port, expected },
        { "localhost:" + port, "" },
    };
    EXPECT_EQ(seen, wanted);
}

// A frame of another host inside the service's page asks for a title, a
// call and a page of the service in its own place, as the page would: no
// title, no question, and the page stays with no password sent; the page's
// own title still counts.
TEST_F(BrowserTest, AFrameOfAnotherHostIsNeverThePage)
{
    // The frame makes its three calls about 30 ms apart, so that one navigation doesn't replace
    // another before it is handled. On the fourth turn it reports 'done' and then leaves for the
    // service's page.
    const std::string frame = "<html><body><script>var calls = " + Json::array({ "app://title/%E6%A1%86%E6%9E%B6",
        "tel:10086", "app://back" }).dump() + R"(;
var i = 0;
function next() {
  if (i < calls.length) { location.href = calls[i++]; setTimeout(next, 30); return; }
  parent.postMessage('done', '*');
  location.href = )" + Json(ownURL("/api/web/next.html")).dump() + R"(;
}
next();
</script></body></html>)";
    service.on("GET", "/api/web/frame.html", testsupport::FakeRestReply::text(frame, 200, "text/html"));
    // The listener stands in the head, before the frames, so no 'done' is missed. The three frames
    // differ in kind: without a name, with a name, and sandboxed with scripts only. The query
    // tells them apart while the path, and so the route, stays the same.
    const std::string framed = "<html><head><meta charset='utf-8'><title>网页标题</title><script>window.done = 0;"
        "addEventListener('message', function (e) { if (e.data === 'done') done++; });</script></head><body>"
        "<iframe src='" + foreignURL("/api/web/frame.html?unnamed") + "'></iframe>"
        "<iframe name='page' src='" + foreignURL("/api/web/frame.html?named") + "'></iframe>"
        "<iframe sandbox='allow-scripts' src='" + foreignURL("/api/web/frame.html?sandboxed") + "'></iframe></body></html>";
    service.on("GET", "/api/web/framed.html", testsupport::FakeRestReply::text(framed, 200, "text/html"));

    ASSERT_NO_FATAL_FAILURE(open(ownURL("/api/web/framed.html"), true));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return browser->webview()->stringByEvaluatingJavaScriptFromString("String(done)") == "3";
    }, testsupport::scaled(20))) << "the frames made their calls";
    // 'done' is posted before the frame's last navigation, so three messages don't yet mean three
    // requests. The requests need a wait of their own.
    ASSERT_TRUE(testsupport::runUntil([&] {
        std::size_t frames = 0;
        for (const auto& r : service.requests())
            frames += r.path == "/api/web/next.html";
        return frames == 3;
    }, testsupport::scaled(20))) << "each frame went to the service's page in its own place: " << [&] {
        // Built and called in place, and only if the assertion fails, so the text shows the
        // requests as they stood at the failure.
        std::string seen;
        for (const auto& r : service.requests())
            seen += r.header("Host") + r.path + "?" + r.query + (r.header("Authorization").empty() ? "" : " (signed)") + "; ";
        return seen + " shown " + browser->webview()->currentURL();
    }();
    // The checks below are mostly that nothing happened, so anything still pending gets its chance
    // first.
    driver.settle();
    EXPECT_EQ(browser->title(), "");
    EXPECT_EQ(shownAlert(), nullptr) << "no call offered";
    EXPECT_EQ(navigation->presentedViewController(), presented) << "nothing dismissed";
    EXPECT_EQ(browser->webview()->currentURL(), ownURL("/api/web/framed.html"));
    // The browser was opened with authorisation on and next.html is on the service's own host, so
    // neither of these explains an absent header: it is absent because a frame asked.
    for (const auto& r : service.requests()) {
        if (r.path == "/api/web/next.html") {
            EXPECT_EQ(r.header("Authorization"), "") << "a frame's page goes without the password";
        }
    }

    // Comes last because it sets the title that had to be empty above. It also shows that the
    // browser still answers commands after the frames' attempts.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo("app://title/%E9%A1%B5%E9%9D%A2"));
    EXPECT_EQ(browser->title(), "页面");
}

// Frames' first loads, to a telephone number, an app command, a page of
// another host and a page of the service, are the page's frames' business:
// the browser is asked about none of them as the page's, and no call is
// offered.
TEST_F(BrowserTest, AFramesFirstLoadIsNeverAskedAboutAsThePage)
{
    // The telephone number and the command reach no server. Of the five frames, only ?foreign,
    // ?own and the scripted ?made request next.html, hence the count of 3 below.
    const std::vector<std::string> frames = { "tel:10086", "app://title/%E6%A1%86%E6%9E%B6",
        foreignURL("/api/web/next.html?foreign"), ownURL("/api/web/next.html?own") };
    std::string framed = "<html><head><meta charset='utf-8'><title>网页标题</title></head><body>";
    for (const auto& address : frames)
        framed += "<iframe src='" + address + "'></iframe>";
    // One made by the page's script as well.
    framed += "<script>var f = document.createElement('iframe'); f.src = " + Json(foreignURL("/api/web/next.html?made")).dump()
        + "; document.body.appendChild(f);</script></body></html>";
    service.on("GET", "/api/web/framed.html", testsupport::FakeRestReply::text(framed, 200, "text/html"));

    ASSERT_NO_FATAL_FAILURE(open(ownURL("/api/web/framed.html")));
    ASSERT_TRUE(testsupport::runUntil([&] {
        std::size_t loaded = 0;
        for (const auto& r : service.requests())
            loaded += r.path == "/api/web/next.html";
        return loaded == 3;
    }, testsupport::scaled(20))) << "the frames of web pages loaded";
    driver.settle();
    // Must run before pageGoesTo below, which adds another address to the list. The page itself
    // may appear more than once; any other address fails.
    for (const auto& address : browser->asked)
        EXPECT_EQ(address, ownURL("/api/web/framed.html")) << "asked about a frame's address as the page's";
    EXPECT_EQ(shownAlert(), nullptr) << "no call offered";
    EXPECT_EQ(browser->title(), "") << "no title from a frame";
    EXPECT_EQ(browser->webview()->currentURL(), ownURL("/api/web/framed.html"));

    // The page's own script still goes to another page, and is asked about.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(ownURL("/api/web/page.html")));
    EXPECT_TRUE(waitForPage(ownURL("/api/web/page.html")));
}

// The page's own command, while it holds a frame of another host and waits
// for a reply of its own, is answered, and the page's reply still comes.
TEST_F(BrowserTest, ThePagesOwnCommandLeavesItsLoadsRunning)
{
    // The lock guards release, which the server's handler waits on. waiting is atomic because the
    // test polls it without taking the lock.
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    std::atomic<bool> waiting = false;
    service.on("GET", "/api/web/slow", [&](const testsupport::FakeRestRequest&) {
        // The wait gives up the lock while it sleeps, which lets the test take it below to set
        // release.
        std::unique_lock held(lock);
        waiting = true;
        // Bounded, so that a failing test still ends.
        changed.wait_for(held, std::chrono::duration<double>(testsupport::scaled(30)), [&] { return release; });
        return testsupport::FakeRestReply::text("slowdone", 200, "text/plain");
    });
    // Error and abort also fill reply, so a load that was cut off shows up at once as 'cancelled'
    // and not as a timeout.
    const std::string framed = "<html><head><meta charset='utf-8'><script>window.reply = '';"
        "var x = new XMLHttpRequest(); x.open('GET', '/api/web/slow');"
        "x.onload = function () { reply = x.responseText; };"
        "x.onerror = x.onabort = function () { reply = 'cancelled'; }; x.send();</script></head><body>"
        "<iframe src='" + foreignURL("/api/web/page.html") + "'></iframe></body></html>";
    service.on("GET", "/api/web/framed.html", testsupport::FakeRestReply::text(framed, 200, "text/html"));

    ASSERT_NO_FATAL_FAILURE(open(ownURL("/api/web/framed.html")));
    // The command may go only once the server holds the request. Otherwise the test could pass
    // with no load running.
    ASSERT_TRUE(testsupport::runUntil([&] { return waiting.load(); }, testsupport::scaled(20)));
    ASSERT_NO_FATAL_FAILURE(pageGoesTo("app://title/%E9%A1%B5%E9%9D%A2"));
    EXPECT_EQ(browser->title(), "页面");
    {
        // release is changed under the lock, so the handler can't miss it between checking the
        // condition and going to sleep.
        std::lock_guard held(lock);
        release = true;
    }
    changed.notify_all();
    std::string reply;
    EXPECT_TRUE(testsupport::runUntil([&] {
        reply = browser->webview()->stringByEvaluatingJavaScriptFromString("reply");
        return !reply.empty();
    }, testsupport::scaled(20)));
    EXPECT_EQ(reply, "slowdone");
}

TEST_F(BrowserTest, TheMenuOpensTheStartPageInTheSystemBrowser)
{
    // SetUp covers only tel and itms-services, so http is registered for this test and taken back
    // at its end.
    UrlOpener::shared().registerHandler("http", [](const std::string&) { return true; });
    ASSERT_NO_FATAL_FAILURE(open(ownURL("/api/web/page.html")));
    // The browser moves on first, so that the start page and the page shown differ. The address
    // opened at the end then tells which of them the menu used.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(ownURL("/api/web/next.html")));
    ASSERT_TRUE(waitForPage(ownURL("/api/web/next.html")));
    EXPECT_EQ(browser->pageTitle(), "网页标题");
    browser->rightButtonClick();
    driver.settle();
    auto sheet = shownAlert();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions())
        titles.push_back(action->title());
    // The whole list is compared, so an added, missing or reordered entry fails.
    EXPECT_EQ(titles, (std::vector<std::string> { QZWebViewController::kOpenInBrowser, QZWebViewController::kTreasure,
                          QZWebViewController::kCancel }));
    ASSERT_TRUE(driver.answerAlert(QZWebViewController::kOpenInBrowser));
    driver.settle();
    EXPECT_EQ(UrlOpener::shared().openedURLs(), std::vector<std::string> { ownURL("/api/web/page.html") });
    UrlOpener::shared().registerHandler("http", nullptr);
}

// "收藏" keeps the page the browser was opened on as a favourite web page,
// with the title the page shows, under the link favourites' own member.
TEST_F(BrowserTest, TheMenuKeepsTheStartPageAsAFavouriteWebPage)
{
    service.on("POST", "/api/favorites", testsupport::FakeRestReply::json({ { "status", 0 }, { "data", Json::object() } }));
    ASSERT_NO_FATAL_FAILURE(open(ownURL("/api/web/page.html")));
    browser->rightButtonClick();
    driver.settle();
    ASSERT_TRUE(shownAlert());
    ASSERT_TRUE(driver.answerAlert(QZWebViewController::kTreasure));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == "/api/favorites")
                return true;
        return false;
    }, testsupport::scaled(10)));
    // A body that isn't JSON leaves this null, and the assertion below stops the test before
    // members are read from it.
    Json sent;
    for (const auto& request : service.requests())
        if (request.path == "/api/favorites")
            sent = request.json().value_or(Json());
    ASSERT_TRUE(sent.is_object()) << "the favourite goes as JSON";
    EXPECT_EQ(sent.value("favoriteObjectType", ""), QZWebViewController::kWebPageObjectType);
    EXPECT_FALSE(sent.contains("favoriteObjectId")) << "a web page is no object of ours";
    // The title is the one from the page's markup and not the screen's title(). The object must
    // match as a whole, so an extra member fails too.
    EXPECT_EQ(sent["linksObject"], (Json { { "title", "网页标题" }, { "url", ownURL("/api/web/page.html") } }));
}

TEST(BrowserRegistry, EveryOpenerGetsTheBrowserWithItsAddress)
{
    registerWebViewScreens();
    auto screen = std::dynamic_pointer_cast<QZWebViewController>(
        ScreenFactoryRegistry::make(ScreenFactoryRegistry::kWebViewController, std::string("https://example.com/a")));
    // Unregistered before the assertion, because a failed ASSERT returns at once and would leave
    // the factory in place for later tests.
    ScreenFactoryRegistry::unregisterFactory(ScreenFactoryRegistry::kWebViewController);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->url(), "https://example.com/a");
}
