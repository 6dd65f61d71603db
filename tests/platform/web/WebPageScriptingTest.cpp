/*
 * Runs pages in two web view classes and checks what the app hears back: navigation decisions,
 * script messages and script results. In the first three tests showPage puts a WKWebView in the
 * window, attaches the recording delegate and turns the loop until that delegate has counted one
 * finished load. Answers arrive through callbacks on the loop, so a test acts first and then waits
 * on a counter or flag with runUntil. The last test uses the older view from showWebView, whose
 * script call returns its value directly.
 */
#include "WebEngineFixture.h"

#include <nlohmann/json.hpp>

#include <optional>

using namespace platform;

namespace {

// The newer engine's delegate: what was asked and how each navigation ended.
struct Navigations : WKNavigationDelegate {
    // The request is recorded before the answer is given, so a cancelled navigation shows up in
    // asked as well.
    void decidePolicyForNavigationAction(WKWebView&, const WKNavigationAction& action,
        std::function<void(WKNavigationActionPolicy)> decide) override
    {
        asked.push_back({ action.request.url, action.navigationType });
        decide(allow(action.request.url) ? WKNavigationActionPolicy::Allow : WKNavigationActionPolicy::Cancel);
    }
    void didFinishNavigation(WKWebView&) override { ++finished; }
    void didFailProvisionalNavigation(WKWebView&, const WebError& e) override { failures.push_back(e); }
    void didFailNavigation(WKWebView&, const WebError& e) override { failures.push_back(e); }

    // The page's own load passes through this too, so a stricter rule has to let kBase pass or
    // showPage never sees a finish.
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };
    std::vector<std::pair<std::string, WKNavigationType>> asked;
    // showPage waits for exactly 1, so it is meant to be called once per test; a second call would
    // find the count already there.
    int finished = 0;
    std::vector<WebError> failures;
};

struct Messages : WKScriptMessageHandler {
    void didReceiveScriptMessage(WKUserContentController&, const WKScriptMessage& message) override
    {
        // Messages are kept in the order they arrive, which the bridge test relies on to tell the
        // page's message from the user script's.
        received.push_back({ message.name, message.body });
    }
    std::vector<std::pair<std::string, Json>> received;
};

// Given as the base address of HTML passed as text, it becomes the page's address, and the policy
// above sees it as the requested URL.
constexpr const char* kBase = "https://demo.quorbel.test/page";

} // namespace

class WebPageScripting : public WebEngineFixture {
protected:
    // The body text goes into the markup as it is, so callers pass ready HTML. A null
    // configuration is handed on to the view unchanged.
    std::shared_ptr<WKWebView> showPage(const std::string& body, std::shared_ptr<WKWebViewConfiguration> configuration = nullptr)
    {
        auto controller = std::make_shared<ViewController>();
        auto view = std::make_shared<WKWebView>(window->bounds(), std::move(configuration));
        controller->setView(view);
        window->setRootViewController(controller);
        driver.settle();
        view->setNavigationDelegate(navigations);
        view->loadHTMLString("<html><head><meta charset='utf-8'><title>页面</title></head>"
                             "<body style='margin:0;font:24px sans-serif'>" + body + "</body></html>", kBase);
        // EXPECT and not ASSERT, as gtest's fatal checks return without a value and this method
        // has to return the view.
        EXPECT_TRUE(testsupport::runUntil([&] { return navigations->finished == 1; }, testsupport::scaled(20)));
        return view;
    }

    std::shared_ptr<Navigations> navigations = std::make_shared<Navigations>();
};

TEST_F(WebPageScripting, LinkTapsAndScriptSetAddressesGoToTheDecisionAndACancelledOneLoadsNothing)
{
    // Set before showPage, because the first load is asked about as well: kBase passes, and both
    // addresses in the cases below are cancelled.
    navigations->allow = [](const std::string& url) { return url == kBase; };
    auto view = showPage("<a href='https://other.quorbel.test/next' style='display:block;height:120px'>下一页</a>"
                         "<button onclick=\"location.href='app://close'\" style='display:block;width:300px;height:120px'>关闭</button>");
    ASSERT_TRUE(waitForPage(*view));

    struct Case {
        const char* what;
        // In the view's own coordinates. With no body margin the link covers y 0 to 120 and the
        // button y 120 to 240, so 60 and 180 hit their middles.
        Point at;
        std::string url;
    };
    const std::vector<Case> cases = {
        { "a link tapped", { 40, 60 }, "https://other.quorbel.test/next" },
        { "a script setting location.href", { 40, 180 }, "app://close" },
    };
    for (const auto& c : cases) {
        // Taken before the tap, so the wait below can only end on a question that the tap caused.
        const std::size_t before = navigations->asked.size();
        ASSERT_TRUE(driver.tapAt(view->convertPointToWindow(c.at))) << c.what;
        ASSERT_TRUE(testsupport::runUntil([&] { return navigations->asked.size() > before; }, testsupport::scaled(10))) << c.what;
        EXPECT_EQ(navigations->asked.back().first, c.url) << c.what;
        // Cancelled: the page shown stays, nothing starts, nothing fails.
        EXPECT_FALSE(testsupport::runUntil([&] { return view->isLoading() || navigations->finished > 1; }, 0.3)) << c.what;
        EXPECT_EQ(view->URL(), kBase) << c.what;
        EXPECT_TRUE(navigations->failures.empty()) << c.what;
    }
    // Entry 0 is the page's own load, entry 1 the tapped link and entry 2 the script's address.
    EXPECT_EQ(navigations->asked.at(1).second, WKNavigationType::LinkActivated);
}

TEST_F(WebPageScripting, PagesPostJSONToTheirHandlersAndUserScriptsRunAtTheStartAndTheEnd)
{
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto messages = std::make_shared<Messages>();
    auto controller = configuration->userContentController();
    ASSERT_TRUE(controller->addScriptMessageHandler(messages, "bridge"));
    // A name can be taken once. The refused second call must not double the deliveries either: the
    // count below is two messages, not four.
    EXPECT_FALSE(controller->addScriptMessageHandler(messages, "bridge"));
    // Runs before the page is parsed and leaves its finding on window, where the second user
    // script picks it up and posts both states together.
    controller->addUserScript({ "window.readyAtStart = document.readyState;", WKUserScriptInjectionTime::AtDocumentStart });
    controller->addUserScript({ "window.webkit.messageHandlers.bridge.postMessage({ start: window.readyAtStart, end: document.readyState })",
        WKUserScriptInjectionTime::AtDocumentEnd });
    // The inline script runs while the page is still being parsed, so its message comes ahead of
    // the one posted at the document's end.
    auto view = showPage("<script>window.webkit.messageHandlers.bridge.postMessage({ action: 'share', ids: [1, 2], text: '你好' });</script>",
        configuration);
    ASSERT_TRUE(testsupport::runUntil([&] { return messages->received.size() == 2; }, testsupport::scaled(10)));
    EXPECT_EQ(messages->received[0].first, "bridge");
    EXPECT_EQ(messages->received[0].second, Json::parse(R"({"action":"share","ids":[1,2],"text":"你好"})"));
    EXPECT_EQ(messages->received[1].second, Json::parse(R"({"start":"loading","end":"interactive"})"));

    // The app's own side of the bridge posts through the page too.
    EXPECT_TRUE(view->postScriptMessage("bridge", Json { { "n", 3 } }));
    // With no handler of that name the call reports false, and the wait below counts just the one
    // message that was accepted.
    EXPECT_FALSE(view->postScriptMessage("nobody", Json { { "n", 3 } }));
    ASSERT_TRUE(testsupport::runUntil([&] { return messages->received.size() == 3; }, testsupport::scaled(10)));
    // A brace list of pairs that start with a string becomes an object in this JSON library, so
    // this is {"n":3} and not an array.
    EXPECT_EQ(messages->received[2].second, Json({ { "n", 3 } }));
    controller->removeScriptMessageHandlerForName("bridge");
}

TEST_F(WebPageScripting, ScriptsAnswerWithTheirValueOrTheirError)
{
    auto view = showPage("<p id='p'>正文</p>");
    struct Case {
        const char* script;
        // Empty both for undefined and for a thrown error; only the error flag tells the two
        // apart.
        std::optional<std::string> result;
        bool error;
    };
    // A string comes back bare, without quotes, while an object comes back as compact JSON text.
    const std::vector<Case> cases = {
        { "1 + 2", "3", false },
        { "document.getElementById('p').textContent", "正文", false },
        { "({ a: [1, 'b'] })", R"({"a":[1,"b"]})", false },
        { "undefined", std::nullopt, false },
        { "throw new Error('坏了')", std::nullopt, true },
    };
    for (const auto& c : cases) {
        // Fresh for each script: the callback writes into these by reference, so the wait has to
        // see its answer before the round ends.
        bool answered = false;
        std::optional<std::string> result;
        std::optional<WebError> error;
        view->evaluateJavaScript(c.script, [&](std::optional<std::string> r, std::optional<WebError> e) {
            answered = true;
            result = std::move(r);
            error = std::move(e);
        });
        EXPECT_FALSE(answered) << c.script << ": answers later, on the loop";
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; }, testsupport::scaled(10))) << c.script;
        EXPECT_EQ(result, c.result) << c.script;
        EXPECT_EQ(error.has_value(), c.error) << c.script;
    }
}

// The older engine waits for the answer, with the loop turning, for at most
// the bound; a page that never answers gives "" and the app goes on.
TEST_F(WebPageScripting, TheOlderEngineAnswersAtOnceAndGivesUpOnAPageThatNeverAnswers)
{
    auto view = showWebView();
    view->loadHTMLString("<html><head><title>帮助</title></head><body><p id='p'>内容</p></body></html>", kBase);
    ASSERT_TRUE(waitForPage(*view));
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "帮助");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("1 + 1"), "2");
    // A null value and a script that throws both give "", so the caller cannot tell them apart
    // here.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("null"), "");
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("nosuchname.x"), "");

    // Posted but not yet run: nothing else turns the loop before the check, so the flag can only
    // be set from inside the waiting script call.
    bool ranMeanwhile = false;
    RunLoop::main().post([&] { ranMeanwhile = true; });
    const auto start = std::chrono::steady_clock::now();
    // Busy far past the bound, but not for ever: a test program killed
    // meanwhile leaves no web process spinning behind.
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("var until = Date.now() + 15000; while (Date.now() < until) {}"), "");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, WebView::kScriptAnswerSeconds);
    EXPECT_TRUE(ranMeanwhile) << "the loop turned while the page did not answer";
    // The app's screens still answer.
    window->setRootViewController(std::make_shared<ViewController>());
    driver.settle();
}
