// The console's click inside a shown web page: the element a selector or its
// text finds is scrolled into view and clicked with the finger, so the page
// gets a real (trusted) click, on both engines.
#include "WebEngineFixture.h"

#include "platform/ui/testing/ConsoleDriver.h"
#include "support/FakeRestService.h"

#include <sstream>

using namespace platform;
using testsupport::FakeRestReply;

namespace {

// Serves one page from the fake service and points the console's webtap command at it, once in a
// WebView and once in a WKWebView. Each click handler adds the element's id and the event's
// isTrusted flag to a hits array, which the test empties before a command and reads back by script
// afterwards. The remaining tests cover the until command on the same page and the errors given
// when no page shows or no target is named.
constexpr const char* kClickPage = R"(<html><head><meta charset='utf-8'><title>点击</title></head>
<body style='margin:0;font:20px sans-serif'>
<button id='first' onclick='hit(this,event)'>第一个</button>
<a id='row' href='#' onclick='hit(this,event);return false'><b>李四</b><br>第四季度预算表</a>
<input id='send' type='button' value='发送' onclick='hit(this,event)'>
<div style='height:3000px'></div>
<button id='far' onclick='hit(this,event)'>最下面</button>
<span id='gone' style='display:none' onclick='hit(this,event)'>看不见</span>
<script>var hits=[];function hit(el,e){hits.push(el.id+(e.isTrusted?':trusted':':script'));}</script>
</body></html>)";

} // namespace

class ConsoleWebTap : public WebEngineFixture {
protected:
    void SetUp() override
    {
        WebEngineFixture::SetUp();
        // A skip in the base class returns only from the base's SetUp, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        service.on("GET", "/click", FakeRestReply::text(kClickPage, 200, "text/html; charset=utf-8"));
    }

    // Runs the table against a page in a view of the kind.
    template <typename Kind>
    void clickThroughTheTable()
    {
        auto view = showWebView<Kind>();
        HttpRequest request;
        request.url = service.url("/click");
        view->loadRequest(request);
        ASSERT_TRUE(waitForPage(*view));
        // Both kinds are read through the WebView base, so one table serves them.
        WebView& page = *view;
        struct Case {
            const char* target;
            const char* hit;   // what the page heard, or nothing
            const char* error; // what the console said instead
        };
        // 发送 is found by the input's value attribute, and 最下面 lies below a 3000px block, so it has
        // to be scrolled to first. The last target reads '\"</script> once the C++ escapes are
        // resolved: its quotes and backslash would break a script that took it in unescaped, and
        // only the start of its message is compared.
        const std::vector<Case> cases = {
            { "#first", "first:trusted", nullptr },
            { "第一个", "first:trusted", nullptr },
            { "第四季度预算表", "row:trusted", nullptr },
            { "发送", "send:trusted", nullptr },
            { "最下面", "far:trusted", nullptr },
            { "#gone", nullptr, "error: \"#gone\" takes no room in the page" },
            { "没有这个", nullptr, "error: nothing in the page matches \"没有这个\"" },
            { "'\\\"</script>", nullptr, "error: nothing in the page matches" },
        };
        platform::testing::ConsoleDriver console(driver);
        for (const auto& c : cases) {
            // The first two rows expect the same "first:trusted", so a hit left over from one
            // would let the other pass without a click.
            page.stringByEvaluatingJavaScriptFromString("hits=[]");
            std::ostringstream out;
            console.execute(std::string("webtap ") + c.target, out);
            if (c.hit) {
                EXPECT_EQ(out.str().find("error:"), std::string::npos) << c.target << "\n" << out.str();
                std::string heard;
                // The page may hear the click after execute has returned, so the hits are polled
                // and the first answer that is not empty is kept.
                EXPECT_TRUE(testsupport::runUntil([&] {
                    heard = page.stringByEvaluatingJavaScriptFromString("hits.join(',')");
                    return !heard.empty();
                }, testsupport::scaled(10))) << c.target;
                // A click made by script would read "first:script" and fail here.
                EXPECT_EQ(heard, c.hit) << c.target;
            } else {
                EXPECT_NE(out.str().find(c.error), std::string::npos) << c.target << "\n" << out.str();
                EXPECT_EQ(page.stringByEvaluatingJavaScriptFromString("hits.join(',')"), "") << c.target;
            }
        }
    }

    testsupport::FakeRestService service;
};

TEST_F(ConsoleWebTap, ClicksWhatASelectorOrItsTextFindsOnBothEngines)
{
    {
        SCOPED_TRACE("older engine");
        clickThroughTheTable<WebView>();
    }
    {
        SCOPED_TRACE("newer engine");
        clickThroughTheTable<WKWebView>();
    }
}

TEST_F(ConsoleWebTap, UntilFindsTextInTheShownPage)
{
    auto view = showWebView<WKWebView>();
    HttpRequest request;
    request.url = service.url("/click");
    view->loadRequest(request);
    ASSERT_TRUE(waitForPage(*view));
    platform::testing::ConsoleDriver console(driver);
    std::ostringstream out;
    console.execute("until 第四季度预算表", out);
    EXPECT_EQ(out.str().find("error:"), std::string::npos) << out.str();
}

TEST_F(ConsoleWebTap, SaysSoWhenNoPageShows)
{
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    driver.settle();
    std::ostringstream out;
    platform::testing::ConsoleDriver console(driver);
    console.execute("webtap #first", out);
    // Both commands write to the same stream, so the two checks below each look for their own
    // message in it.
    console.execute("webtap", out);
    EXPECT_NE(out.str().find("error: no web page shows where a finger reaches it"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("error: webtap takes a CSS selector"), std::string::npos) << out.str();
}
