/*
 * Drives pages in the real engine by tap, key, wheel and drag, and by direct loads, then checks
 * the outcome from three sides: script answers from the page, requests the fake service received,
 * and what the delegates recorded. The engine answers later, while the run loop turns, so nearly
 * every action is followed by a wait for a counter, a title or a script value to change. The
 * recorders keep adding up through a test, so waits compare with a count taken just before the
 * action or clear the list first.
 */
#include "WebEngineFixture.h"

#include "platform/ui/web/WebCookieStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/display/InputTranslator.h"
#include "support/FakeRestService.h"

#include <cstdlib>
#include <fstream>

using namespace platform;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

namespace {

// The older engine's delegate: every question and every ending.
struct Loads : WebViewDelegate {
    bool shouldStartLoadWithRequest(WebView&, const HttpRequest& request, WebViewNavigationType type) override
    {
        // Agreeing to every request means that a load which goes no further was stopped by the
        // view or the engine, not by this delegate.
        asked.push_back({ request.url, type });
        return true;
    }
    void webViewDidStartLoad(WebView&) override { ++started; }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void didFailLoadWithError(WebView&, const WebError& error) override { failures.push_back(error); }

    // Kept in the order of asking: tests read back() after a load to see its address and what
    // caused it.
    std::vector<std::pair<std::string, WebViewNavigationType>> asked;
    int started = 0;
    int finished = 0;
    std::vector<WebError> failures;
};

// The newer engine's delegate: how each navigation ended.
struct NavigationEndings : WKNavigationDelegate {
    void didStartProvisionalNavigation(WKWebView&) override { ++started; }
    void didCommitNavigation(WKWebView&) override { ++committed; }
    void didFinishNavigation(WKWebView&) override { ++finished; }
    // Failures before the commit and after it go to separate lists, so a test can tell at which
    // stage a load broke off.
    void didFailProvisionalNavigation(WKWebView&, const WebError& error) override { provisionalFailures.push_back(error); }
    void didFailNavigation(WKWebView&, const WebError& error) override { laterFailures.push_back(error); }

    int started = 0;
    int committed = 0;
    int finished = 0;
    std::vector<WebError> provisionalFailures;
    std::vector<WebError> laterFailures;
};

// Tests wait for the title to know which page is showing. The zero margin puts the first element
// at the page's top left corner, so the fixed tap point (100, 30) falls inside a first element
// 60px high.
std::string page(const std::string& title, const std::string& body)
{
    return "<html><head><meta charset='utf-8'><title>" + title + "</title></head><body style='margin:0;font:24px sans-serif'>" +
        body + "</body></html>";
}

} // namespace

class WebPageInput : public WebEngineFixture {
protected:
    // The delegate is set before the request so that the very first load is recorded too. Returns
    // without waiting for the page; callers do that with waitForPage.
    std::shared_ptr<WebView> open(const HttpRequest& request)
    {
        auto view = showWebView();
        view->setDelegate(loads);
        view->loadRequest(request);
        return view;
    }
    static HttpRequest get(std::string url)
    {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }

    std::shared_ptr<Loads> loads = std::make_shared<Loads>();
    FakeRestService service;
};

TEST_F(WebPageInput, AFieldTappedAndTypedIntoPostsItsFormAndTheReplysCookieStaysWithItsHost)
{
    // The field is a block of 300 by 60 at the top of the page, which makes it an easy target for
    // the tap below. The form is sent with Return, not with its button.
    service.on("GET", "/form", FakeRestReply::text(page("注册",
        "<form method='post' action='/submit'><input name='mobile' style='display:block;width:300px;height:60px;font-size:24px'>"
        "<input type='submit' value='提交'></form>"), 200, "text/html; charset=utf-8"));
    FakeRestReply done = FakeRestReply::text(page("已提交", "<p>好</p>"), 200, "text/html; charset=utf-8");
    done.headers.push_back({ "Set-Cookie", "session=s123; Path=/; HttpOnly" });
    service.on("POST", "/submit", done);
    service.on("GET", "/echo", FakeRestReply::text(page("回声", ""), 200, "text/html"));

    auto view = open(get(service.url("/form")));
    ASSERT_TRUE(waitForPage(*view));
    EXPECT_EQ(loads->finished, 1);
    ASSERT_EQ(view->title(), "注册");

    ASSERT_TRUE(driver.tapAt(view->convertPointToWindow({ 100, 30 })));
    EXPECT_TRUE(view->isFirstResponder());
    ASSERT_TRUE(driver.type("13800001111"));
    // The keys take effect in the page some time after type returns. Pressing Return before the
    // whole number is there could post only part of it.
    ASSERT_TRUE(testsupport::runUntil([&] {
        return view->stringByEvaluatingJavaScriptFromString("document.forms[0].mobile.value") == "13800001111";
    }, testsupport::scaled(10)));
    ASSERT_TRUE(driver.pressReturn());
    ASSERT_TRUE(testsupport::runUntil([&] { return view->title() == "已提交" && !view->isLoading(); }, testsupport::scaled(10)));
    auto posted = service.lastRequest();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->method, "POST");
    EXPECT_EQ(posted->path, "/submit");
    EXPECT_EQ(posted->body, "mobile=13800001111");
    EXPECT_EQ(loads->asked.back().second, WebViewNavigationType::FormSubmitted);

    // The reply's cookie: read back by name, sent again to its host only.
    std::optional<std::vector<web::Cookie>> cookies;
    // The optional tells "no answer yet" from an answer with no cookies, which is what the last
    // query of this test expects.
    web::WebCookieStore::cookiesForURL(service.url("/"), [&](std::vector<web::Cookie> c) { cookies = std::move(c); });
    ASSERT_TRUE(testsupport::runUntil([&] { return cookies.has_value(); }, testsupport::scaled(10)));
    ASSERT_EQ(cookies->size(), 1u);
    EXPECT_EQ(cookies->front().name, "session");
    EXPECT_EQ(cookies->front().value, "s123");
    EXPECT_TRUE(cookies->front().httpOnly);

    struct Case {
        std::string url;
        bool sent;
    };
    const std::string otherHost = "http://localhost:" + std::to_string(service.port()) + "/echo";
    for (const Case& c : { Case { service.url("/echo"), true }, Case { otherHost, false } }) {
        // Earlier loads have already raised the count, so the wait has to look for growth and not
        // for a value above zero.
        const int before = loads->finished;
        view->loadRequest(get(c.url));
        ASSERT_TRUE(testsupport::runUntil([&] { return loads->finished > before; }, testsupport::scaled(10))) << c.url;
        auto echo = service.lastRequest();
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->header("Cookie").find("session=s123") != std::string::npos, c.sent) << c.url;
    }

    // The app sets and deletes them too.
    bool set = false;
    web::Cookie mine;
    mine.name = "lang";
    mine.value = "zh";
    mine.domain = "127.0.0.1";
    web::WebCookieStore::setCookie(mine, [&] { set = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return set; }, testsupport::scaled(10)));
    // Without the reset the answer to the earlier query would end the wait at once, and the old
    // list would be checked.
    cookies.reset();
    web::WebCookieStore::cookiesForURL(service.url("/"), [&](std::vector<web::Cookie> c) { cookies = std::move(c); });
    ASSERT_TRUE(testsupport::runUntil([&] { return cookies.has_value(); }, testsupport::scaled(10)));
    // The session cookie from the reply and the lang cookie set here.
    EXPECT_EQ(cookies->size(), 2u);
    bool deleted = false;
    // Both cookies belong to this host, so one call empties the list.
    web::WebCookieStore::deleteCookiesForDomain("127.0.0.1", [&] { deleted = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return deleted; }, testsupport::scaled(10)));
    cookies.reset();
    web::WebCookieStore::cookiesForURL(service.url("/"), [&](std::vector<web::Cookie> c) { cookies = std::move(c); });
    ASSERT_TRUE(testsupport::runUntil([&] { return cookies.has_value(); }, testsupport::scaled(10)));
    EXPECT_TRUE(cookies->empty());
}

// Only the network, the sandbox's own files and about:blank load; other
// schemes go to the decision and are never loaded, files outside the
// sandbox are refused.
TEST_F(WebPageInput, TheEngineLoadsOnlyTheNetworkTheSandboxsFilesAndTheBlankPage)
{
    const std::string inside = Sandbox::documents() + "/help.html";
    // The directory has to be there first: an ofstream creates a file but not the directories
    // above it.
    Sandbox::createPrivateDirectories(Sandbox::documents());
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the view opens it.
    std::ofstream(inside) << page("沙盒内", "<p>本地帮助</p>");

    auto view = open(get("file://" + inside));
    ASSERT_TRUE(waitForPage(*view));
    EXPECT_EQ(view->title(), "沙盒内");
    EXPECT_TRUE(loads->failures.empty());

    struct Case {
        std::string url;
        bool asked;
        int failure;  // 0: none
    };
    // The last path begins with the sandbox's home but resolves to a file beside it, so comparing
    // the start of the text alone would let it in.
    const std::vector<Case> cases = {
        { "tel:10086", true, 0 },
        { "app://close", true, 0 },
        { "itms-services://?action=download-manifest&url=https://x.test/a.plist", true, 0 },
        { "file:///etc/passwd", false, WebError::kCannotShowURL },
        { "file://" + Sandbox::home() + "/../outside.html", false, WebError::kCannotShowURL },
    };
    for (const auto& c : cases) {
        const std::size_t askedBefore = loads->asked.size();
        const int startedBefore = loads->started;
        loads->failures.clear();
        view->loadRequest(get(c.url));
        // The two kinds of row end differently: a refused file reports an error without a
        // question, while another scheme is put to the delegate and reports none. Each wait
        // therefore watches the list that is going to grow.
        if (c.failure) {
            ASSERT_TRUE(testsupport::runUntil([&] { return !loads->failures.empty(); }, testsupport::scaled(10))) << c.url;
            EXPECT_EQ(loads->failures.front().code, c.failure) << c.url;
        } else {
            ASSERT_TRUE(testsupport::runUntil([&] { return loads->asked.size() > askedBefore; }, testsupport::scaled(10))) << c.url;
            EXPECT_EQ(loads->asked.back().first, c.url);
        }
        // This wait is meant to run out: it turns the loop for 0.3 seconds so that a late start
        // would still be noticed.
        EXPECT_FALSE(testsupport::runUntil([&] { return loads->started > startedBefore; }, 0.3)) << c.url << " started loading";
        EXPECT_EQ(loads->asked.size() > askedBefore, c.asked) << c.url;
        // The page loaded at the beginning is still the one showing, whichever way the address was
        // turned down.
        EXPECT_EQ(view->title(), "沙盒内") << c.url;
    }
}

// The desktop window's wheel and a finger's drag both move a long page.
// A screen that makes room for the keyboard by moving its page up (as the
// mail screen hides its bar): the first tap on a link still clicks it.
TEST_F(WebPageInput, ATapClicksEvenWhenTheKeyboardMovesThePage)
{
    // Two rows of 60px that record their ids. Returning false keeps the '#' link from navigating.
    service.on("GET", "/rows", FakeRestReply::text(page("行",
        "<a id='first' href='#' style='display:block;height:60px' onclick='clicked.push(this.id);return false'>第一行</a>"
        "<a id='second' href='#' style='display:block;height:60px' onclick='clicked.push(this.id);return false'>第二行</a>"
        "<script>var clicked=[];</script>"), 200, "text/html; charset=utf-8"));
    auto view = open(get(service.url("/rows")));
    ASSERT_TRUE(waitForPage(*view));
    // The page starts 60 points down and goes to the top when the keyboard
    // comes, by a row's height.
    Rect frame = view->frame();
    // Lowering the top by 60 and taking 60 off the height leaves the bottom edge where it was.
    frame.origin.y += 60;
    frame.size.height -= 60;
    view->setFrame(frame);
    driver.settle();
    // The frame moves up 60 points while the tap is still under way. The finger comes down 30
    // points into the page, on the first row; after the move the same spot in the window is 90
    // points into it, on the second row. A click placed by the moved frame would record "second".
    NotificationCenter::defaultCenter().addObserver(this, kKeyboardWillShowNotification, [view](const Notification&) {
        Rect moved = view->frame();
        moved.origin.y -= 60;
        view->setFrame(moved);
    });
    // The tap itself has to bring the keyboard; a view that already had the focus would not test
    // the move.
    ASSERT_FALSE(view->isFirstResponder());
    ASSERT_TRUE(driver.tapAt(view->convertPointToWindow({ 100, 30 })));
    std::string clicked;
    EXPECT_TRUE(testsupport::runUntil([&] {
        clicked = view->stringByEvaluatingJavaScriptFromString("clicked.join(',')");
        return !clicked.empty();
    }, testsupport::scaled(10)));
    // The observer is registered under this test object and holds the view, so it is taken out as
    // soon as the tap has been heard.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(clicked, "first");
    EXPECT_TRUE(view->isFirstResponder()) << "the page takes the keys after the tap";
}

TEST_F(WebPageInput, TheWheelAndADragScrollThePage)
{
    service.on("GET", "/long", FakeRestReply::text(page("长页", "<div style='height:4000px;background:linear-gradient(#fff,#36c)'>顶部</div>"),
        200, "text/html; charset=utf-8"));
    auto view = open(get(service.url("/long")));
    ASSERT_TRUE(waitForPage(*view));
    // An empty answer from the page becomes 0 through atof, so a query that got no reply counts as
    // not scrolled and is asked again by the waits.
    auto scrolled = [&] { return std::atof(view->stringByEvaluatingJavaScriptFromString("window.scrollY").c_str()); };
    ASSERT_EQ(scrolled(), 0);

    InputTranslator input([this] { return window; });
    ASSERT_TRUE(input.wheel(view->convertPointToWindow({ 100, 300 }), 0, 3 * InputTranslator::kWheelStep));
    ASSERT_TRUE(testsupport::runUntil([&] { return scrolled() > 0; }, testsupport::scaled(10)));
    const double afterWheel = scrolled();

    // The finger moves up, which carries the page further down: the offset has to grow beyond what
    // the wheel reached.
    ASSERT_TRUE(driver.swipe(view, SwipeDirection::Up));
    EXPECT_TRUE(testsupport::runUntil([&] { return scrolled() > afterWheel; }, testsupport::scaled(10))) << afterWheel;
}

// The history, reloads, the app's user agent, text shown as data, and a
// reply the engine cannot show (a download) that only fails the load.
TEST_F(WebPageInput, HistoryReloadUserAgentDataAndDownloadsThroughTheEngine)
{
    service.on("GET", "/a", FakeRestReply::text(page("甲", "<p>第一页</p>"), 200, "text/html; charset=utf-8"));
    service.on("GET", "/b", FakeRestReply::text(page("乙", "<p>第二页</p>"), 200, "text/html; charset=utf-8"));
    service.on("GET", "/report.zip", FakeRestReply::text(std::string(2048, 'z'), 200, "application/zip"));
    auto view = showWebView();
    view->setDelegate(loads);
    // Set before the first load, because the header of that first request is checked.
    view->setCustomUserAgent("Quorbel/1.0 (Phone)");
    // Waits for both a new finish and the expected title. The title alone would not do for the
    // reload, where it is 乙 before and after; the count alone would not show which page came.
    auto loadAndWait = [&](const std::function<void()>& action, const std::string& title) {
        const int before = loads->finished;
        action();
        return testsupport::runUntil([&] { return loads->finished > before && view->title() == title; }, testsupport::scaled(10));
    };
    ASSERT_TRUE(loadAndWait([&] { view->loadRequest(get(service.url("/a"))); }, "甲"));
    EXPECT_EQ(service.lastRequest()->header("User-Agent"), "Quorbel/1.0 (Phone)");
    ASSERT_TRUE(loadAndWait([&] { view->loadRequest(get(service.url("/b"))); }, "乙"));
    // 甲 was loaded before 乙, so there is one page behind and none ahead.
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());

    struct Step {
        const char* what;
        std::function<void()> action;
        const char* title;
        WebViewNavigationType kind;
    };
    // The order matters: back goes from 乙 to 甲, which is what gives forward somewhere to go, and
    // the reload then stays on 乙.
    const std::vector<Step> steps = {
        { "back", [&] { view->goBack(); }, "甲", WebViewNavigationType::BackForward },
        { "forward", [&] { view->goForward(); }, "乙", WebViewNavigationType::BackForward },
        { "reload", [&] { view->reload(); }, "乙", WebViewNavigationType::Reload },
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(loadAndWait(s.action, s.title)) << s.what;
        EXPECT_EQ(loads->asked.back().second, s.kind) << s.what;
    }
    EXPECT_EQ(view->estimatedProgress(), 1.0);

    // Plain text carries no title, so the expected one is empty.
    ASSERT_TRUE(loadAndWait([&] { view->loadData("纯文本的内容", "text/plain", "utf-8", service.url("/note.txt")); }, ""));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "纯文本的内容");

    // What the engine cannot show is not saved anywhere: the load fails.
    loads->failures.clear();
    view->loadRequest(get(service.url("/report.zip")));
    ASSERT_TRUE(testsupport::runUntil([&] { return !loads->failures.empty(); }, testsupport::scaled(10)));
    EXPECT_EQ(loads->failures.front().code, WebError::kFrameLoadInterrupted);
    // The delegate was asked about the archive and agreed, so the failure comes from the reply and
    // not from the decision.
    EXPECT_EQ(loads->asked.back().first, service.url("/report.zip"));

    // A host that is not there: the start, then the failure, no finish.
    loads->failures.clear();
    const int started = loads->started;
    const int finished = loads->finished;
    std::string gone;
    {
        // This service exists only inside the block. It supplies an address with a port that was
        // just in use and, once it is destroyed, has nobody listening.
        FakeRestService closed;
        gone = closed.url("/nothing");
    }
    view->loadRequest(get(gone));
    ASSERT_TRUE(testsupport::runUntil([&] { return !loads->failures.empty(); }, testsupport::scaled(10)));
    EXPECT_EQ(loads->failures.front().code, WebError::kCannotConnectToHost);
    EXPECT_EQ(loads->failures.front().failingURL, gone);
    EXPECT_EQ(loads->started, started + 1);
    EXPECT_EQ(loads->finished, finished);

    // A memory warning lets the engine drop what it can make again; the page
    // goes on.
    MemoryWarning::simulate();
    ASSERT_TRUE(loadAndWait([&] { view->loadRequest(get(service.url("/a"))); }, "甲"));
}

// The engine never connects to a few well-known ports (1, 7, 25, ...): a
// load of such an address fails before anything of it shows, on either
// engine, and the view goes on with the next load.
TEST_F(WebPageInput, AnAddressOnAPortTheEngineRefusesFailsTheLoad)
{
    service.on("GET", "/a", FakeRestReply::text(page("甲", "<p>第一页</p>"), 200, "text/html; charset=utf-8"));
    service.on("GET", "/b", FakeRestReply::text(page("乙", "<p>第二页</p>"), 200, "text/html; charset=utf-8"));
    const std::string refused = "http://127.0.0.1:1/";

    auto view = open(get(service.url("/a")));
    ASSERT_TRUE(waitForPage(*view));
    // The load of /a has already been counted, so the checks below are relative to these two
    // values.
    const int started = loads->started;
    const int finished = loads->finished;
    view->loadRequest(get(refused));
    ASSERT_TRUE(testsupport::runUntil([&] { return !loads->failures.empty(); }, testsupport::scaled(10)));
    EXPECT_EQ(loads->failures.front().domain, WebError::kWebKitDomain);
    EXPECT_EQ(loads->failures.front().code, WebError::kCannotUseRestrictedPort);
    EXPECT_EQ(loads->failures.front().failingURL, refused);
    EXPECT_EQ(loads->started, started + 1);
    EXPECT_FALSE(view->isLoading());
    view->loadRequest(get(service.url("/b")));
    ASSERT_TRUE(testsupport::runUntil([&] { return loads->finished > finished && view->title() == "乙"; }, testsupport::scaled(10)));
    EXPECT_EQ(loads->finished, finished + 1) << "the refused load never finished";
    // Still one after the good load: the refusal was reported once and the next page added no
    // error.
    EXPECT_EQ(loads->failures.size(), 1u);

    // A new controller takes over the window here, so the older view is no longer the one on
    // screen.
    auto newer = showWebView<WKWebView>();
    auto navigations = std::make_shared<NavigationEndings>();
    newer->setNavigationDelegate(navigations);
    newer->loadRequest(get(refused));
    ASSERT_TRUE(testsupport::runUntil([&] { return !navigations->provisionalFailures.empty(); }, testsupport::scaled(10)));
    EXPECT_EQ(navigations->provisionalFailures.front().code, WebError::kCannotUseRestrictedPort);
    // Started but not committed: the refusal arrives as a provisional failure, and the list for
    // later failures stays empty.
    EXPECT_EQ(navigations->started, 1);
    EXPECT_EQ(navigations->committed, 0);
    EXPECT_TRUE(navigations->laterFailures.empty());
    EXPECT_FALSE(newer->isLoading());
    newer->loadRequest(get(service.url("/b")));
    ASSERT_TRUE(testsupport::runUntil([&] { return navigations->finished > 0 && newer->title() == "乙"; }, testsupport::scaled(10)));
    // Two loads were asked for and only /b finished.
    EXPECT_EQ(navigations->finished, 1);
    EXPECT_EQ(navigations->provisionalFailures.size(), 1u);
}
