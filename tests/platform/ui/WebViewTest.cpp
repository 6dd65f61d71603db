/*
 * Loads pages from a fake service and from local files into an older and a newer web view, and
 * compares what they tell their delegates with expected logs. Recorders turn callbacks into short
 * strings and count the loads that ended. The fixture's untilEnded runs an action and then the
 * loop until that count has grown, so a test need not know whether a load finishes or fails. The
 * logs keep growing, so a test that compares a whole log clears it before the action, unless it
 * wants the earlier lines too.
 */
#include "ScreenFixture.h"

#include "platform/ui/WKWebView.h"
#include "platform/ui/WebView.h"
#include "support/FakeRestService.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

using namespace platform;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

namespace {

// Nothing is escaped, so markup and raw bytes reach the page as given; the GBK and broken pages
// below depend on that.
std::string page(const std::string& title, const std::string& body = "")
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Gives the word used in the log. A load the app asks for itself has no case here and comes out as
// other.
const char* typeName(WebViewNavigationType t)
{
    switch (t) {
    case WebViewNavigationType::LinkClicked: return "link";
    case WebViewNavigationType::BackForward: return "history";
    case WebViewNavigationType::Reload: return "reload";
    default: return "other";
    }
}

// Sets the URL alone and leaves the rest of the request at its defaults.
HttpRequest get(std::string url)
{
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

// Writes what the older engine tells its delegate.
struct Recorder : WebViewDelegate {
    bool shouldStartLoadWithRequest(WebView&, const HttpRequest& request, WebViewNavigationType type) override
    {
        // Written before the answer, so a refused request still leaves its line.
        log.push_back(std::string("should ") + typeName(type) + " " + request.url);
        // A null refuse allows every request. The null check has to come first, because find would
        // read through the pointer; otherwise the text may stand anywhere in the URL.
        return !refuse || request.url.find(refuse) == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView& view) override
    {
        // The suffix appears if the view still counts as loading when it reports the finish.
        // Expected lines without it thus also check that the flag is cleared before the delegate
        // is told.
        log.push_back("finish " + view.title() + (view.isLoading() ? " loading" : ""));
        ++ends;
    }
    void didFailLoadWithError(WebView&, const WebError& error) override
    {
        log.push_back("fail " + error.domain + " " + std::to_string(error.code));
        ++ends;
    }

    std::vector<std::string> log;
    const char* refuse = nullptr;
    // Grows on a finish and on a failure alike. A request refused by the delegate does not count,
    // so waiting for its end would be in vain.
    int ends = 0;
};

// Writes what the newer engine tells its delegates; holds decisions back when
// asked to.
struct WKRecorder : WKNavigationDelegate, WKUIDelegate {
    // Cancels URLs of the bridge-js scheme and allows the rest. With holdDecisions set the answer
    // goes into held, and the navigation waits until a test calls it.
    void decidePolicyForNavigationAction(WKWebView&, const WKNavigationAction& action,
        std::function<void(WKNavigationActionPolicy)> decide) override
    {
        // The type is written as its number: 0 for a followed link, -1 for a load the app starts.
        // The word new marks an action that does not target the main frame.
        log.push_back("action " + std::to_string(int(action.navigationType)) + (action.targetsMainFrame ? " " : " new ")
            + action.request.url);
        // Searching backwards from position 0 can match only at the start, so the prefix further
        // inside a URL does not count.
        bool cancel = action.request.url.rfind("bridge-js:", 0) == 0;
        // The closure keeps its own copies of decide and cancel, since both are gone when a test
        // calls it later.
        if (holdDecisions)
            held.push_back([decide, cancel] { decide(cancel ? WKNavigationActionPolicy::Cancel : WKNavigationActionPolicy::Allow); });
        else
            decide(cancel ? WKNavigationActionPolicy::Cancel : WKNavigationActionPolicy::Allow);
    }
    void decidePolicyForNavigationResponse(WKWebView&, const WKNavigationResponse& response,
        std::function<void(WKNavigationResponsePolicy)> decide) override
    {
        log.push_back("response " + std::to_string(response.response.statusCode));
        // Turning a 404 away ends the load with WebKitErrorDomain 102 in place of a commit,
        // whereas the older engine finishes such a page.
        decide(response.response.statusCode == 404 ? WKNavigationResponsePolicy::Cancel : WKNavigationResponsePolicy::Allow);
    }
    void didStartProvisionalNavigation(WKWebView&) override { log.push_back("start"); }
    void didCommitNavigation(WKWebView&) override { log.push_back("commit"); }
    void didFinishNavigation(WKWebView& view) override
    {
        log.push_back("finish " + view.title());
        ++ends;
    }
    void didFailProvisionalNavigation(WKWebView&, const WebError& error) override
    {
        log.push_back("fail " + error.domain + " " + std::to_string(error.code));
        ++ends;
    }
    std::shared_ptr<WKWebView> createWebViewWithConfiguration(WKWebView&, const std::shared_ptr<WKWebViewConfiguration>&,
        const WKNavigationAction& action) override
    {
        log.push_back("new window " + action.request.url);
        // Null declines the new view: the link opens nowhere and the current page stays.
        return nullptr;
    }

    std::vector<std::string> log;
    std::vector<std::function<void()>> held;
    bool holdDecisions = false;
    int ends = 0;
};

struct Bridge : WKScriptMessageHandler {
    void didReceiveScriptMessage(WKUserContentController&, const WKScriptMessage& message) override
    {
        // The message does not keep its view alive, so the title is added only if the view still
        // exists.
        auto view = message.webView.lock();
        received.push_back(message.name + " " + message.body.dump() + (view ? " " + view->title() : ""));
    }
    std::vector<std::string> received;
};

} // namespace

class WebViews : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        web->setDelegate(recorder);
        root->view()->addSubview(web);
        // The script tag opens in capitals, closes in small letters and holds a tag inside a
        // string. The page's text is 第一页 only if tags match in either case and the script's
        // content is left out.
        service.on("GET", "/a", FakeRestReply::text(page("甲", "<SCRIPT>var a = '<b>';</script>第一<b>页</b>"), 200, "text/html; charset=utf-8"));
        service.on("GET", "/b", FakeRestReply::text(page("乙"), 200, "text/html"));
        service.on("GET", "/c", FakeRestReply::text(page("丙"), 200, "text/html"));
    }

    // Runs one action and waits until the load it starts has ended.
    template<class Delegate>
    bool untilEnded(Delegate& d, const std::function<void()>& action)
    {
        // Taken before the action, so an end reported during the action itself is not missed.
        int before = d.ends;
        action();
        return testsupport::runUntil([&] { return d.ends > before; });
    }

    FakeRestService service;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<WebView> web = std::make_shared<WebView>(Rect(0, 64, 375, 603));
};

TEST_F(WebViews, LoadsAPageAndReportsInThePlatformsOrder)
{
    web->loadRequest(get(service.url("/a")));
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "should other " + service.url("/a") }));  // the start comes later
    ASSERT_TRUE(testsupport::runUntil([&] { return recorder->ends == 1; }));
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "should other " + service.url("/a"), "start", "finish 甲" }));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->currentURL(), service.url("/a"));
    ASSERT_TRUE(web->response());
    EXPECT_EQ(web->response()->statusCode, 200);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "甲");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "第一页");
    EXPECT_NE(driver.dump().find("WebView frame=(0 64; 375 603) url=\"" + service.url("/a") + "\" title=\"甲\" loaded"), std::string::npos)
        << driver.dump();
    EXPECT_TRUE(driver.screenshot(home.path() + "/web.png"));

    // Emptied before it goes: asked, then stopped before it started.
    web->loadHTMLString("");
    web->stopLoading();
    web->setDelegate({});
    driver.settle();
    // Three lines from the first load and one question about about:blank make four. The delegate
    // is taken off before the loop runs, so this shows that the stop itself reported nothing.
    EXPECT_EQ(recorder->log.size(), 4u);
    EXPECT_EQ(recorder->log.back(), "should other about:blank");
    // The blank page never took the place of the one shown.
    EXPECT_EQ(web->title(), "甲");
}

TEST_F(WebViews, LoadsEndInAFinishOrTheErrorThePlatformGives)
{
    std::string gbkTitle = "\xD6\xD0\xCE\xC4";  // 中文 in GBK
    service.on("GET", "/missing", FakeRestReply::text(page("404 Not Found"), 404, "text/html"));
    service.on("GET", "/gbk", FakeRestReply::text(page(gbkTitle), 200, "text/html; charset=GBK"));
    // One byte over the limit, the smallest page that has to fail for its size.
    service.on("GET", "/huge", FakeRestReply::text(std::string(WebView::kMaximumPageBytes + 1, 'x'), 200, "text/html"));
    // Neither byte can occur in UTF-8 and the reply names no charset, so the text cannot be
    // decoded. The unknown charset in the next reply ends with the same error.
    service.on("GET", "/broken", FakeRestReply::text(page("\xFF\xFE"), 200, "text/html"));
    service.on("GET", "/charset", FakeRestReply::text(page("x"), 200, "text/html; charset=no-such-set"));
    service.on("GET", "/zip", FakeRestReply::text("PK", 200, "application/zip"));
    service.on("GET", "/song", FakeRestReply::text("ID3", 200, "audio/mpeg"));
    std::string closed;
    {
        // The service ends with this block, so its address is left with nobody listening and the
        // load fails to connect.
        FakeRestService gone;
        closed = gone.url("/a");
    }
    std::string dir = home.path() + "/files";
    std::filesystem::create_directories(dir);
    // The three files hold the same word, so their type can come only from the name: the PDF
    // finishes, the song ends with 204 and the archive with 100.
    for (const char* name : { "report.pdf", "song.mp3", "archive.zip" })
        std::ofstream(dir + "/" + name) << "bytes";
    std::ofstream(dir + "/说明.html") << page("本地说明");

    struct Case {
        std::string url;
        std::string end;
    };
    // An error status from the server still finishes, and a PDF finishes with an empty title. The
    // escaped file name has to be decoded to find 说明.html. A missing file gives -1100 and a
    // directory -1101. A URL whose scheme the view does not load gives -1002, while an empty or
    // malformed one gives -1000.
    const Case cases[] = {
        { service.url("/missing"), "finish 404 Not Found" },  // the app reads the status
        { service.url("/gbk"), "finish 中文" },
        { "file://" + dir + "/report.pdf", "finish " },
        { "file://" + dir + "/%E8%AF%B4%E6%98%8E.html", "finish 本地说明" },
        { closed, "fail NSURLErrorDomain -1004" },
        { "file://" + dir + "/gone.pdf", "fail NSURLErrorDomain -1100" },
        { "file://" + dir, "fail NSURLErrorDomain -1101" },
        { "file://" + dir + "/song.mp3", "fail WebKitErrorDomain 204" },
        { "file://" + dir + "/archive.zip", "fail WebKitErrorDomain 100" },
        { service.url("/zip"), "fail WebKitErrorDomain 100" },
        { service.url("/song"), "fail WebKitErrorDomain 204" },
        { service.url("/huge"), "fail NSURLErrorDomain -1103" },
        { service.url("/broken"), "fail NSURLErrorDomain -1016" },
        { service.url("/charset"), "fail NSURLErrorDomain -1016" },
        { "ftp://example.com/a", "fail NSURLErrorDomain -1002" },
        { "javascript:alert(1)", "fail NSURLErrorDomain -1002" },
        { "bridge-js://invoke?%7Bbroken", "fail NSURLErrorDomain -1002" },
        { "", "fail NSURLErrorDomain -1000" },
        { "http://", "fail NSURLErrorDomain -1000" },
        { "http://exa mple.com/", "fail NSURLErrorDomain -1000" },
        { "http://\xFF\xFE/", "fail NSURLErrorDomain -1000" },
        { "no scheme at all", "fail NSURLErrorDomain -1000" },
    };
    for (const auto& c : cases) {
        recorder->log.clear();
        // Asserted, because an end that came late would be taken for that of the next row.
        ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get(c.url)); })) << c.url;
        // Even an empty or malformed URL is put to the delegate and started first; its failure
        // arrives as an event like the others.
        EXPECT_EQ(recorder->log, (std::vector<std::string> { "should other " + c.url, "start", c.end })) << c.url;
    }
    // Loaded again because the response is that of the latest load, and the table ended on URLs
    // that never reached a server.
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get(service.url("/missing"))); }));
    ASSERT_TRUE(web->response());
    EXPECT_EQ(web->response()->statusCode, 404);
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get("file://" + dir + "/report.pdf")); }));
    // The plain path, without the file scheme.
    EXPECT_EQ(web->documentPath(), dir + "/report.pdf");
    EXPECT_EQ(web->mimeType(), "application/pdf");
}

TEST_F(WebViews, DelegateRefusesLinksAndNetworkPagesReachNoLocalFile)
{
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get(service.url("/a"))); }));
    recorder->refuse = "app://";
    recorder->log.clear();
    // True although the delegate refuses: the result says nothing about whether a load began.
    ASSERT_TRUE(driver.followLink(*web, "app://title/%E6%A0%87%E9%A2%98"));
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "should link app://title/%E6%A0%87%E9%A2%98" }));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->currentURL(), service.url("/a"));
    // The one request is that for /a, so the refused link sent nothing.
    EXPECT_EQ(service.requestCount(), 1u);

    std::string secret = home.path() + "/secret.html";
    std::ofstream(secret) << page("secret");
    recorder->log.clear();
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->followLink("file://" + secret); }));
    EXPECT_EQ(recorder->log.back(), "fail WebKitErrorDomain 101");
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get("file://" + secret)); }));  // the app's own choice
    EXPECT_EQ(recorder->log.back(), "finish secret");
}

TEST_F(WebViews, HistoryGoesBackAndForthThroughTheDelegate)
{
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get(service.url("/a"))); }));
    EXPECT_FALSE(web->canGoBack());
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->followLink("b"); }));   // relative to /a
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->followLink("/c"); }));
    recorder->log.clear();

    struct Step {
        std::function<void()> act;
        std::string asked;
        std::string title;
        bool back, forward;
    };
    // The steps share one history, which begins as a, b, c with c shown. Two steps back reach a,
    // one forward returns to b, and the reload stays there. The link to a then gives a, b, a: c is
    // dropped, so there is a way back but none forward.
    const Step steps[] = {
        { [&] { web->goBack(); }, "should history " + service.url("/b"), "乙", true, true },
        { [&] { web->goBack(); }, "should history " + service.url("/a"), "甲", false, true },
        { [&] { web->goForward(); }, "should history " + service.url("/b"), "乙", true, true },
        { [&] { web->reload(); }, "should reload " + service.url("/b"), "乙", true, true },
        // A new page drops what lay ahead.
        { [&] { web->followLink(service.url("/a")); }, "should link " + service.url("/a"), "甲", true, false },
    };
    for (const auto& s : steps) {
        recorder->log.clear();
        ASSERT_TRUE(untilEnded(*recorder, s.act)) << s.asked;
        EXPECT_EQ(recorder->log, (std::vector<std::string> { s.asked, "start", "finish " + s.title }));
        EXPECT_EQ(web->canGoBack(), s.back) << s.asked;
        EXPECT_EQ(web->canGoForward(), s.forward) << s.asked;
    }
    // Three loads build the history and five steps follow. Going back or forward fetches the page
    // again as a reload does, hence 3 + 5 = 8.
    EXPECT_EQ(service.requestCount(), 8u);
}

TEST_F(WebViews, StoppedOrReplacedLoadsEndCancelled)
{
    service.on("GET", "/slow", FakeRestReply::never());
    web->loadRequest(get(service.url("/slow")));
    // Waits for the request to reach the service, so that the load being replaced has really
    // begun.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 1; }));
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->loadRequest(get(service.url("/a"))); }));
    // untilEnded returns at the first end, which is the cancelled load's failure; this waits for
    // the finish of /a as well.
    ASSERT_TRUE(testsupport::runUntil([&] { return recorder->ends == 2; }));
    // The delegate is asked about the new page before the old load is cancelled, so that question
    // stands ahead of the -999.
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "should other " + service.url("/slow"), "start",
                                  "should other " + service.url("/a"), "fail NSURLErrorDomain -999", "start", "finish 甲" }));

    recorder->log.clear();
    web->loadRequest(get(service.url("/slow")));
    // Lets the load start, so that there is something running to cancel and a failure to wait for.
    driver.settle();
    ASSERT_TRUE(untilEnded(*recorder, [&] { web->stopLoading(); }));
    EXPECT_EQ(recorder->log.back(), "fail NSURLErrorDomain -999");
    EXPECT_EQ(web->currentURL(), service.url("/a"));
    // Neither cancelled load entered the history, and the page shown stays as it was.
    EXPECT_TRUE(web->canGoBack() == false && web->title() == "甲");
}

TEST_F(WebViews, PageScriptsAndMessagesGoThroughTheHooks)
{
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    configuration->userContentController()->addUserScript({ "addViewport()", WKUserScriptInjectionTime::AtDocumentEnd, true });
    auto bridge = std::make_shared<Bridge>();
    EXPECT_TRUE(configuration->userContentController()->addScriptMessageHandler(bridge, "bridge"));
    // A name can be taken once. The refused second call adds nothing, as the single message
    // received below shows.
    EXPECT_FALSE(configuration->userContentController()->addScriptMessageHandler(bridge, "bridge"));
    auto wk = std::make_shared<WKWebView>(Rect(0, 64, 375, 603), configuration);
    auto events = std::make_shared<WKRecorder>();
    wk->setNavigationDelegate(events);
    root->view()->addSubview(wk);

    std::vector<std::string> scripts;
    // Plays the part of the script engine: it logs each script and answers 1 to one of them and an
    // empty string to the rest. The name hides the page function above, which is why the load
    // below writes ::page.
    auto page = [&](std::string_view script) {
        scripts.emplace_back(script);
        return script == "cb(0,'ok','',0)" ? std::string("1") : std::string();
    };
    // Set before the load, so the user script run at the end of the document is caught.
    wk->setScriptHandler(page);
    web->setScriptHandler(page);

    ASSERT_TRUE(untilEnded(*events, [&] { wk->loadHTMLString(::page("考勤")); }));
    // No response line, since the markup is handed over directly and no server replies.
    EXPECT_EQ(events->log, (std::vector<std::string> { "action -1 about:blank", "start", "commit", "finish 考勤" }));
    EXPECT_EQ(scripts, (std::vector<std::string> { "addViewport()" }));

    // The older engine answers at once, the newer one later on the loop.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("cb(0,'ok','',0)"), "1");
    // Both are written by the callback through references, so they have to live until settle has
    // run it.
    std::optional<std::string> result;
    bool answered = false;
    // No error counts as an answer, whatever the result holds.
    wk->evaluateJavaScript("cb(0,'ok','',0)", [&](std::optional<std::string> r, std::optional<WebError> e) {
        result = r;
        answered = !e;
    });
    EXPECT_FALSE(answered);
    driver.settle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, "1");

    // The result tells whether a handler of that name exists when the message is posted. Delivery
    // comes later on the loop, so received stays empty until settle.
    EXPECT_TRUE(wk->postScriptMessage("bridge", Json { { "functionname", "getLocation" } }));
    EXPECT_FALSE(wk->postScriptMessage("unknown", Json()));
    EXPECT_TRUE(bridge->received.empty());
    driver.settle();
    EXPECT_EQ(bridge->received, (std::vector<std::string> { "bridge {\"functionname\":\"getLocation\"} 考勤" }));

    // Removed before the message arrives: it goes nowhere.
    EXPECT_TRUE(wk->postScriptMessage("bridge", Json(1)));
    // The post above returned true, but the handler has to be there at delivery too.
    configuration->userContentController()->removeScriptMessageHandlerForName("bridge");
    driver.settle();
    EXPECT_EQ(bridge->received.size(), 1u);
}

TEST_F(WebViews, NewerEngineFollowsLinksThroughItsDecisions)
{
    service.on("GET", "/missing", FakeRestReply::text(page("404"), 404, "text/html"));
    auto wk = std::make_shared<WKWebView>(Rect(0, 64, 375, 603));
    auto events = std::make_shared<WKRecorder>();
    wk->setNavigationDelegate(events);
    wk->setUIDelegate(events);
    root->view()->addSubview(wk);
    // The links below are relative to this page, so it has to be in place first.
    ASSERT_TRUE(untilEnded(*events, [&] { wk->loadRequest(get(service.url("/a"))); }));

    struct Case {
        std::string link;
        bool newWindow;
        std::vector<std::string> log;
    };
    // The first link runs through to its finish. The bridge-js one ends at the question about the
    // action, and the one for a new window at the request for a view. The last passes the first
    // question and is turned away at the response.
    const Case cases[] = {
        { "b", false, { "action 0 " + service.url("/b"), "start", "response 200", "commit", "finish 乙" } },
        { "bridge-js://invoke?%7B%7D", false, { "action 0 bridge-js://invoke?%7B%7D" } },
        { "/c", true, { "action 0 new " + service.url("/c"), "new window " + service.url("/c") } },
        { "/missing", false, { "action 0 " + service.url("/missing"), "start", "response 404", "fail WebKitErrorDomain 102" } },
    };
    for (const auto& c : cases) {
        events->log.clear();
        wk->followLink(c.link, c.newWindow);
        // Rows of one or two lines start no load, so settling is enough for them. The longer ones
        // depend on a reply from the service and are waited for by the length of their log.
        if (c.log.size() > 2) {
            ASSERT_TRUE(testsupport::runUntil([&] { return events->log.size() == c.log.size(); })) << c.link;
        }
        // Runs on after the expected lines are there, so that a surplus one would show in the
        // comparison.
        driver.settle();
        EXPECT_EQ(events->log, c.log) << c.link;
    }
    // Of the four links just the first put a new page in place, so /b is shown with /a behind it.
    EXPECT_EQ(wk->URL(), service.url("/b"));
    EXPECT_TRUE(wk->canGoBack());

    // A decision given later starts the load only then.
    events->holdDecisions = true;
    events->log.clear();
    wk->followLink("/c");
    driver.settle();
    EXPECT_FALSE(wk->isLoading());
    ASSERT_EQ(events->held.size(), 1u);
    // The stored answer is the action here, since giving it is what starts the load.
    ASSERT_TRUE(untilEnded(*events, [&] { events->held[0](); }));
    EXPECT_EQ(events->log.back(), "finish 丙");
}
