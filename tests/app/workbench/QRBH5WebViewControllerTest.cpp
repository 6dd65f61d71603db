// The web-app container on the real web engine: pages of the fake service
// whose scripts call the bridge, the container's local pages, and the hooks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <filesystem>

#include <cairo.h>
#include <sys/stat.h>

#include "WebAppFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "shell/TestVC.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "support/VirtualDisplay.h"
#include "workbench/QRBH5WebViewController.h"
#include "workbench/WorkbenchScreens.h"

using namespace platform;

namespace {

// A web app of the test: "echo" answers the page's "text", "later" answers
// it on a later turn of the loop (as a function that asks the device does),
// and every special request the container judged is recorded.
class EchoContainer : public QRBH5WebViewController {
public:
    bool processSpecialRequestIfNeeded(const std::string& url, const WebView& view) override
    {
        // The base class decides first and its verdict is recorded afterwards, so an entry in
        // judged means that the container has finished handling that address.
        const bool handled = QRBH5WebViewController::processSpecialRequestIfNeeded(url, view);
        judged.push_back({ url, handled });
        return handled;
    }

    std::vector<std::pair<std::string, bool>> judged;
    // What the page's callback returned for each "echo" answer, in the order of the calls.
    std::vector<long> answerValues;
    // Work to run once while "later" waits for the page; a test uses it to close the screen at
    // that moment.
    std::function<void()> whileAnswering;

protected:
    std::map<std::string, BridgeMethod> bridgeMethods() override
    {
        // The functions hold the container weakly; a strong pointer in them would keep the screen
        // alive for as long as the table exists.
        std::weak_ptr<EchoContainer> weak = std::static_pointer_cast<EchoContainer>(shared_from_this());
        return {
            { "echo", [weak](const H5Info& info) {
                 // A missing "text" counts as empty. The call returns the value of the page's
                 // callback, which is kept so that a test can see it came back.
                 const long value = returnH5Result(Json::parse(info.args).value("text", ""), info);
                 if (auto self = weak.lock())
                     self->answerValues.push_back(value);
             } },
            { "later", [weak](const H5Info& info) {
                 // The info is copied into the posted work, because the caller's reference may be
                 // gone by the time it runs.
                 RunLoop::main().post([weak, info] {
                     // Posted just before the answer, so it runs when the loop turns during the
                     // wait for the page. The exchange empties the member, so the work happens
                     // once.
                     if (auto self = weak.lock(); self && self->whileAnswering)
                         RunLoop::main().post(std::exchange(self->whileAnswering, nullptr));
                     // Uses the copied info and not the container, so an answer is attempted even
                     // when the container is gone.
                     returnH5Result("稍后", info);
                 });
             } },
        };
    }
};

// The callback stores its four arguments and returns 7, a value the tests look for. slow() keeps
// the script engine busy for 8000 ms before returning 1. Every load starts with an empty answers
// array.
constexpr const char* kAppPage = R"(<html><head><meta charset='utf-8'><title>应用</title><script>
window.answers = [];
function cb(status, result, message, zero) { answers.push([status, result, message, zero]); return 7; }
function slow() { var until = Date.now() + 8000; while (Date.now() < until) {} return 1; }
</script></head><body><a id='next' href='next.html'>下一页</a></body></html>)";

// The whole call travels as percent-encoded JSON behind the bridge's prefix, so its quotes and
// braces can't break the address.
std::string bridgeURL(const Json& call) { return std::string(QRBH5WebViewController::kBridgePrefix) + percentEncode(call.dump()); }

std::string lowercased(std::string text)
{
    // tolower is undefined for negative values, and bytes of Chinese text are negative where char
    // is signed, hence the cast.
    for (auto& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string argsText(const char* callback, const std::string& text)
{
    // The arguments are JSON inside a string: dumped here and escaped once more when bridgeURL()
    // dumps the outer call.
    return Json { { "callbackFunction", callback }, { "text", text } }.dump();
}

} // namespace

class H5ContainerTest : public WebAppFixture {
protected:
    void SetUp() override
    {
        WebAppFixture::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked here before the service is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* path : { "/api/h5/app.html", "/api/h5/next.html" })
            service.on("GET", path, testsupport::FakeRestReply::text(kAppPage, 200, "text/html"));
        service.on("GET", "/api/h5/missing.html", testsupport::FakeRestReply::text("<html><body>没有</body></html>", 404, "text/html"));
    }
    void TearDown() override
    {
        // The pages go before the engine does.
        window->setRootViewController(std::make_shared<ViewController>());
        // Lets the replaced screen's remaining work run while the engine is still there; the
        // test's own reference goes after that.
        driver.settle();
        page.reset();
        WebAppFixture::TearDown();
    }

    std::string appURL(const std::string& page = "app.html") const { return service.url("/api/h5/" + page); }
    // The same server and page under the name localhost. Only the host differs from the service's
    // address, so a different treatment must come from comparing hosts.
    std::string foreignURL(const std::string& page = "app.html") const
    {
        return "http://localhost:" + std::to_string(service.port()) + "/api/h5/" + page;
    }

    // An address of a loopback port nobody listens on any more.
    static std::string closedPortURL()
    {
        // A short-lived service gets a port and gives it up at the end of the inner scope, leaving
        // a number that was valid a moment ago but has no listener.
        int port = 0;
        {
            testsupport::FakeRestService gone;
            port = gone.port();
        }
        return "http://127.0.0.1:" + std::to_string(port) + "/x.html";
    }
    void open(const std::string& url)
    {
        page = std::make_shared<EchoContainer>();
        // The address is set before the push, as showing the screen starts the load.
        page->setUrl(url);
        navigation->pushViewController(page, false);
        driver.settle();
    }
    // Waits until the container shows a page whose address holds the text.
    bool waitForShown(const std::string& part)
    {
        // The view is fetched anew on every turn, since the container may change which of its
        // views shows the page. An address alone isn't enough: loading must be over and the
        // loading view gone.
        return testsupport::runUntil([&] {
            auto web = page->webView();
            return web && !web->isLoading() && web->currentURL().find(part) != std::string::npos
                && page->loadingView()->isHidden();
        }, testsupport::scaled(20));
    }
    // The page's own script goes to the address, as its link or button would.
    void pageGoesTo(const std::string& url)
    {
        // Entries up to here belong to earlier navigations. Without this mark a repeated address
        // would be found at once and the wait would prove nothing.
        const std::size_t before = page->judged.size();
        // Dumping the address as JSON gives a quoted script string with quotes and backslashes
        // already escaped.
        const std::string script = "location.href = " + Json(url).dump();
        // On the newer engine the script is started without waiting for its result, which matters
        // because the call it makes may itself wait for the page.
        if (auto* wk = dynamic_cast<WKWebView*>(page->webView().get()))
            wk->evaluateJavaScript(script, nullptr);
        else
            QRBH5WebViewController::evaluateScript(*page->webView(), script);
        // Waits for the container's verdict, not for a page; a caller that expects a page to load
        // must also use waitForShown().
        ASSERT_TRUE(testsupport::runUntil([&] {
            // The engine writes the scheme and host in small letters.
            for (std::size_t i = before; i < page->judged.size(); ++i)
                if (lowercased(page->judged[i].first) == lowercased(url))
                    return true;
            return false;
        }, testsupport::scaled(10))) << url;
    }
    // Read from the page's own array, so it shows what the script received and not what the
    // container meant to send.
    Json answers() { return Json::parse(QRBH5WebViewController::evaluateScript(*page->webView(), "JSON.stringify(answers)")); }

    std::shared_ptr<EchoContainer> page;
};

// The same pages on the older engine, as on a system that lacks the newer.
enum class Engine { Newer, Older };

class H5ContainerOnBothEnginesTest : public H5ContainerTest, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override
    {
        // The version has to be lowered before the base set-up and any container, because the
        // engine is chosen from it.
        if (GetParam() == Engine::Older)
            Device::current().setSystemVersion("7.1");
        H5ContainerTest::SetUp();
    }
    void TearDown() override
    {
        // The screens go first, and the version is restored for the next test after that.
        H5ContainerTest::TearDown();
        Device::current().setSystemVersion(systemVersion);
    }
    // Hides the base version for the tests run on both engines. A container that fell back to the
    // other engine would otherwise pass unnoticed, so both its own claim and the class of the view
    // are checked.
    void open(const std::string& url)
    {
        H5ContainerTest::open(url);
        ASSERT_EQ(page->usesNewerEngine(), GetParam() == Engine::Newer);
        const bool newer = dynamic_cast<WKWebView*>(page->webView1().get()) != nullptr;
        ASSERT_EQ(newer, GetParam() == Engine::Newer);
    }

    // Initialised when the fixture is constructed, which is before SetUp() changes the version, so
    // this is the real one.
    std::string systemVersion = Device::current().systemVersion();
};

INSTANTIATE_TEST_SUITE_P(Engines, H5ContainerOnBothEnginesTest, ::testing::Values(Engine::Newer, Engine::Older),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             // Gives the two runs readable names instead of the numbers 0 and 1.
                             return info.param == Engine::Newer ? "Newer" : "Older";
                         });

TEST_P(H5ContainerOnBothEnginesTest, BridgeCallsFromTheServicesPageAreAnsweredWithEveryValueAsAScriptString)
{
    open(appURL());
    ASSERT_TRUE(waitForShown("app.html"));
    if (GetParam() == Engine::Newer) {
        ASSERT_EQ(page->webView(), page->webView2()) << "pages end up in the second view";
    }
    // Holds what could end a script string early: both kinds of quotes, a closing script tag, a
    // backslash and, as the bytes E2 80 A8, the line separator U+2028, which older script engines
    // treat as a line break.
    const std::string awkward = "it's \"quoted\" </script><script>answers.push('injected')</script>\\ \xE2\x80\xA8 end";
    struct Case {
        const char* what;
        std::string url;
        Json answer;  // null: no answer
    };
    // An answer is status, result, message and a final 0. The echo of "好" gives [0, "好", "", 0]
    // and an unknown function gives status 1 with its message. Function names are case-sensitive,
    // so "Echo" is unknown, while the scheme and host may be in capitals.
    const std::vector<Case> cases = {
        { "a call", bridgeURL({ { "functionname", "echo" }, { "args", argsText("cb", "好") } }), { 0, "好", "", 0 } },
        { "scheme and host in capitals", "BRIDGE-JS://INVOKE?" + percentEncode(Json { { "functionname", "echo" },
              { "args", argsText("cb", "大写") } }.dump()), { 0, "大写", "", 0 } },
        { "JSON that cannot be read", std::string(QRBH5WebViewController::kBridgePrefix) + "%7Bnot%20json", nullptr },
        { "an unknown function", bridgeURL({ { "functionname", "Echo" }, { "args", argsText("cb", "x") } }),
              { 1, "", QRBH5WebViewController::kUnknownCallMessage, 0 } },
        { "args as an object", bridgeURL({ { "functionname", "echo" }, { "args", { { "callbackFunction", "cb" }, { "text", "对象" } } } }),
              { 0, "对象", "", 0 } },
        { "a quote, a backslash and </script> in the result", bridgeURL({ { "functionname", "echo" }, { "args", argsText("cb", awkward) } }),
              { 0, awkward, "", 0 } },
        { "a callback name that is code", bridgeURL({ { "functionname", "echo" }, { "args", argsText("cb(9);answers.push", "x") } }), nullptr },
        { "a callback that is not a name", bridgeURL({ { "functionname", "echo" }, { "args", argsText("1cb", "x") } }), nullptr },
    };
    for (const auto& c : cases) {
        const Json before = answers();
        // A failed ASSERT in the helper leaves only the helper; this wrapper makes it end the test
        // too.
        ASSERT_NO_FATAL_FAILURE(pageGoesTo(c.url)) << c.what;
        const Json after = answers();
        if (c.answer.is_null()) {
            EXPECT_EQ(after, before) << c.what;
        } else {
            // Exactly one more answer: a result that broke out of its string and ran as script
            // would add a second entry.
            ASSERT_EQ(after.size(), before.size() + 1) << c.what;
            EXPECT_EQ(after.back(), c.answer) << c.what;
        }
        EXPECT_EQ(page->webView()->currentURL(), appURL()) << c.what << ": the page stays";
    }
    // The page's callback's value comes back to the function.
    ASSERT_FALSE(page->answerValues.empty());
    // The 7 returned by cb travelled from the page through returnH5Result() to the native
    // function.
    EXPECT_EQ(page->answerValues.front(), 7);
}

TEST_P(H5ContainerOnBothEnginesTest, PagesOfOtherHostsReachNeitherTheBridgeNorTheHooks)
{
    // An ordinary page reached through an address with "exitweb" in its query; the server has to
    // have it, or the error page would hide the difference.
    service.on("GET", "/api/h5/gone.html", testsupport::FakeRestReply::text(kAppPage, 200, "text/html"));
    open(foreignURL());
    ASSERT_TRUE(waitForShown("localhost"));
    const std::string call = bridgeURL({ { "functionname", "echo" }, { "args", argsText("cb", "外") } });
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(call));
    // Handled is true although nothing was called: the container claims the address so that the
    // engine won't try to load it, and the two checks below show that no function ran.
    EXPECT_TRUE(page->judged.back().second) << "refused, never loaded";
    EXPECT_EQ(answers(), Json::array());
    EXPECT_TRUE(page->answerValues.empty());

    // Its link that happens to say "exitweb" is an ordinary link.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(foreignURL("gone.html?next=exitweb")));
    // Not handled, so the engine follows it like any other link.
    EXPECT_FALSE(page->judged.back().second);
    ASSERT_TRUE(waitForShown("gone.html"));
    EXPECT_EQ(navigation->topViewController(), page);
}

// Frames of another host inside the service's page, named and unnamed,
// scripted and sandboxed, call the bridge, the hooks and a telephone number
// as the page would: none of it reaches the container, and the page's own
// call still does.
TEST_F(H5ContainerTest, FramesOfOtherHostsNeverSpeakForThePage)
{
    const std::string frameCall = bridgeURL({ { "functionname", "echo" }, { "args", argsText("cb", "来自框架") } });
    // The calls are written into the script as a JSON array and made 30 ms apart, so that each
    // navigation starts before the next replaces it. They cover a bridge call, two hooks, a
    // telephone number and a title change.
    const std::string frameScript = "<html><body><script>var calls = " + Json::array({ frameCall, "bridge-js://invoke?exitweb",
        "x-hook://refreshweb", "tel:10086", "app://title/%E6%A1%86" }).dump() + R"(;
var i = 0;
function next() {
  if (i < calls.length) { location.href = calls[i++]; setTimeout(next, 30); return; }
  parent.postMessage('done', '*');
  // Last, a page of the service's own host, in the frame.
  location.href = )" + Json(appURL("app.html?frame=refreshweb")).dump() + R"(;
}
next();
</script></body></html>)";
    service.on("GET", "/api/h5/frame.html", testsupport::FakeRestReply::text(frameScript, 200, "text/html"));
    // A frame whose sandbox forbids scripts can still navigate, so this one makes its call through
    // a meta refresh.
    service.on("GET", "/api/h5/still.html", testsupport::FakeRestReply::text(
        "<html><head><meta http-equiv='refresh' content='0;url=" + frameCall + "'></head><body></body></html>", 200,
        "text/html"));
    // The outer page has the same callback as the app page and also counts the frames' "done"
    // messages.
    const std::string framed = std::string(R"(<html><head><meta charset='utf-8'><script>
window.answers = []; window.done = 0;
function cb(status, result, message, zero) { answers.push([status, result, message, zero]); return 7; }
addEventListener('message', function (e) { if (e.data === 'done') done++; });
</script></head><body>)") + "<iframe src='" + foreignURL("frame.html?unnamed") + "'></iframe>"
        + "<iframe name='main' src='" + foreignURL("frame.html?named") + "'></iframe>"
        + "<iframe sandbox='allow-scripts' src='" + foreignURL("frame.html?sandboxed") + "'></iframe>"
        + "<iframe sandbox src='" + foreignURL("still.html") + "'></iframe></body></html>";
    service.on("GET", "/api/h5/framed.html", testsupport::FakeRestReply::text(framed, 200, "text/html"));

    open(appURL("framed.html"));
    ASSERT_TRUE(waitForShown("framed.html"));
    // Three, not four: the frame without scripts can't send a message, so it isn't part of the
    // count.
    ASSERT_TRUE(testsupport::runUntil(
        [&] { return QRBH5WebViewController::evaluateScript(*page->webView(), "String(done)") == "3"; },
        testsupport::scaled(20)))
        << "the frames made their calls";
    // The page's own call comes after the frames' on the same channel.
    const std::string ownCall = bridgeURL({ { "functionname", "echo" }, { "args", argsText("cb", "页面") } });
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(ownCall));
    // One answer in all, the page's own; a frame's call that got through would have put "来自框架" in
    // the array.
    EXPECT_EQ(answers(), Json::array({ Json::array({ 0, "页面", "", 0 }) }));
    // Frame addresses may or may not be judged, but whichever was handled has to be the page's own
    // call.
    for (const auto& [url, handled] : page->judged)
        EXPECT_TRUE(!handled || url == ownCall || lowercased(url) == lowercased(ownCall)) << url;
    EXPECT_EQ(navigation->topViewController(), page) << "no frame closed the container";
    EXPECT_NE(page->webView()->currentURL().find("framed.html"), std::string::npos);
    // The frames end on a page of the service's own host, and even that must not replace the
    // address a reload would go to.
    EXPECT_EQ(page->lastUrl(), appURL("framed.html"));
}

TEST_P(H5ContainerOnBothEnginesTest, TheServicesPagesCloseAndReloadThroughTheHooks)
{
    open(appURL());
    ASSERT_TRUE(waitForShown("app.html"));
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(appURL("next.html")));
    ASSERT_TRUE(waitForShown("next.html"));
    EXPECT_EQ(page->lastUrl(), appURL("next.html"));
    // The page is the same after a reload, so a growing number of requests is what shows it.
    const std::size_t requests = service.requestCount();
    // The hook's word is matched whatever its capitals, and from a page of the service the host
    // named in the address doesn't matter.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo("https://anywhere.example/RefreshWeb"));
    EXPECT_TRUE(page->judged.back().second);
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() > requests; }, testsupport::scaled(10)));
    EXPECT_EQ(service.requests().back().path, "/api/h5/next.html") << "the page last shown loads again";

    ASSERT_TRUE(waitForShown("next.html"));
    // Both words appear in the address and the screen closes, so "exitweb" goes before
    // "refreshweb".
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(appURL("close.html?a=exitweb&b=refreshweb")));
    ASSERT_TRUE(testsupport::runUntil([&] { return navigation->topViewController() != page; }, testsupport::scaled(10)));
}

TEST_P(H5ContainerOnBothEnginesTest, LocalPagesStandInForMissingAndFailingPagesAndReloadGoesWhereTheUserWas)
{
    // Offline at the start: the container's own page, and a reload from it
    // goes to the start page.
    Reachability::shared().setOverride(NetworkStatus::NotReachable);
    open(appURL());
    ASSERT_TRUE(waitForShown("/fail/index.html"));
    // The local page is on show, but the remembered address is still the one asked for; the reload
    // below depends on that.
    EXPECT_EQ(page->lastUrl(), appURL());
    Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
    ASSERT_NO_FATAL_FAILURE(pageGoesTo("refreshweb://reload"));
    ASSERT_TRUE(waitForShown("app.html"));

    // The text expected in the shown address, and the address a reload should go to afterwards.
    struct Case {
        const char* what;
        std::string link;
        const char* shown;
        std::string lastUrl;
    };
    // The two failures differ in what is remembered: a 404 came from the service, so missing.html
    // becomes the last address, while a host that gives no answer leaves it at next.html.
    const std::vector<Case> cases = {
        { "a page of the service", appURL("next.html"), "next.html", appURL("next.html") },
        { "a page the service does not have", appURL("missing.html"), "/fail/error.html", appURL("missing.html") },
        { "a host that does not answer", closedPortURL(), "/fail/indexBack.html", appURL("next.html") },
    };
    for (const auto& c : cases) {
        // Every case has to start from next.html, or the last address expected after the
        // unanswered host would be that of the case before.
        if (page->webView()->currentURL().find("next.html") == std::string::npos) {
            ASSERT_NO_FATAL_FAILURE(pageGoesTo(appURL("next.html"))) << c.what;
            ASSERT_TRUE(waitForShown("next.html")) << c.what;
        }
        ASSERT_NO_FATAL_FAILURE(pageGoesTo(c.link)) << c.what;
        ASSERT_TRUE(waitForShown(c.shown)) << c.what << ": " << page->webView()->currentURL();
        EXPECT_EQ(page->lastUrl(), c.lastUrl) << c.what;
    }
    // From the local page the user goes back to where they were.
    ASSERT_NO_FATAL_FAILURE(pageGoesTo("refreshweb://reload"));
    // The last case remembered next.html, so the reload goes there and not to the start page
    // app.html.
    ASSERT_TRUE(waitForShown("next.html"));
}

// A start page that cannot be had, however the load fails: the container's
// own failure page, and a reload from it goes to the start page again.
TEST_P(H5ContainerOnBothEnginesTest, AStartPageThatCannotBeLoadedEndsInTheFailurePage)
{
    struct Case {
        const char* what;
        std::string url;
    };
    // The two failures take different routes: one is a connection refused by the system, the other
    // is stopped inside the engine before any connection.
    const std::vector<Case> cases = {
        { "a port nobody listens on", closedPortURL() },
        // The engine refuses a few well-known ports without connecting.
        { "a port the engine refuses", "http://127.0.0.1:1/" },
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(open(c.url)) << c.what;
        ASSERT_TRUE(waitForShown("/fail/index.html")) << c.what << ": " << page->webView()->currentURL()
                                                      << (page->webView()->isLoading() ? " (loading)" : "");
        // The failed address stays remembered, which lets a reload from the failure page try it
        // again.
        EXPECT_EQ(page->lastUrl(), c.url) << c.what;
        EXPECT_TRUE(page->loadingView()->isHidden()) << c.what;
        // Each case pushes a new container, so the old one is taken off first.
        navigation->popViewController(false);
        driver.settle();
    }
}

// The local pages are shown from copies in the sandbox's caches, made
// before the first page may have started the engine: the user's alone
// whatever umask the app started with.
TEST_F(H5ContainerTest, TheLocalPagesCopiesAreTheUsersAlone)
{
    // With umask 022 plain creation would give folders 0755 and files 0644, so private modes can
    // only come from the container setting them.
    const mode_t saved = ::umask(022);
    Reachability::shared().setOverride(NetworkStatus::NotReachable);
    open(appURL());
    // Kept in a variable, so that the umask is restored before an ASSERT can leave the test; it
    // belongs to the whole process.
    const bool shown = waitForShown("/fail/index.html");
    ::umask(saved);
    ASSERT_TRUE(shown);
    namespace fs = std::filesystem;
    const fs::path folder = Sandbox::caches() + "/web-pages";
    // The recursive walk lists what is inside the folder but not the folder itself, so that is
    // added by hand.
    std::vector<fs::path> paths = { folder };
    for (auto& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(entry.path());
    std::vector<std::string> loose;
    std::size_t files = 0;
    for (const auto& path : paths) {
        struct stat info {};
        // lstat looks at an entry itself; stat would follow a link and judge its target.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
        files += S_ISREG(info.st_mode);
        // The mask 07777 takes in the setuid, setgid and sticky bits as well, so a folder has to
        // be exactly 0700 and anything else exactly 0600.
        if ((info.st_mode & 07777) != (S_ISDIR(info.st_mode) ? 0700u : 0600u))
            loose.push_back(path.string());
    }
    // An empty folder would pass the check on modes without proving anything.
    EXPECT_GE(files, 1u);
    EXPECT_EQ(loose, std::vector<std::string>());
}

// The developer page opens the container as the app's own pages do: in the
// navigation bar's place, its strip under the status bar and the page right
// below; its own button leads back and brings the bar again.
TEST_F(H5ContainerTest, TheDeveloperPageOpensTheContainerInTheNavigationBarsPlace)
{
    registerWorkbenchScreens();
    auto container = std::dynamic_pointer_cast<QRBH5WebViewController>(
        ScreenFactoryRegistry::make(TestVC::kWebAppContainer, closedPortURL()));
    // The container is already made, so its factory can leave the shared registry before an
    // assertion ends the test.
    ScreenFactoryRegistry::unregisterFactory(TestVC::kWebAppContainer);
    ASSERT_TRUE(container);
    navigation->pushViewController(container, false);
    driver.settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    // The colour of the window's picture at a point.
    auto colourAt = [&](double x, double y) -> std::uint32_t {
        auto image = ViewRenderer::render(*window->rootViewController()->view());
        if (!image)
            return 0;
        cairo_surface_t* surface = image->cairoSurface();
        // Cairo requires a flush before the pixels are read directly, as drawing may still be
        // pending.
        cairo_surface_flush(surface);
        // Pixels per point: an image twice as wide as the window gives 2, so the point (10, 10) is
        // read at pixel (20, 20).
        const double scale = double(cairo_image_surface_get_width(surface)) / window->bounds().width();
        // The stride counts bytes and may include padding, so the row is found in bytes before the
        // cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(surface) + int(y * scale) * cairo_image_surface_get_stride(surface));
        // Drops the top byte, which isn't part of the colour, and leaves red, green and blue for
        // the comparison.
        return row[int(x * scale)] & 0xffffff;
    };
    constexpr std::uint32_t strip = 0x6ACE81;
    constexpr std::uint32_t failurePage = 0xF4F4F4;
    const double barBottom = MainScreen::kStatusBarHeight + MainScreen::kNavigationBarHeight;
    std::uint32_t top = 0;
    std::uint32_t belowBar = 0;
    // The page is drawn some time after its address is set, so the colour is polled along with it.
    // Both colours live outside the lambda so that a failure can print the last ones seen.
    EXPECT_TRUE(testsupport::runUntil([&] {
        auto web = container->webView();
        top = colourAt(10, 10);
        belowBar = colourAt(10, barBottom + 10);
        return web && web->currentURL().find("/fail/index.html") != std::string::npos && belowBar == failurePage;
    }, testsupport::scaled(20))) << std::hex << "under the status bar " << top << ", below where the bar would end " << belowBar;
    EXPECT_EQ(top, strip);

    ASSERT_TRUE(driver.tap(QRBH5WebViewController::kBackButtonId));
    EXPECT_NE(navigation->topViewController(), container);
    // The container hid the bar for itself, so leaving it by its own button has to bring the bar
    // back for the screen below.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(H5ContainerTest, AnAnswerWaitsForThePageWithinTheBoundAndAScreenClosedMeanwhileGoesAfterIt)
{
    open(appURL());
    ASSERT_TRUE(waitForShown("app.html"));
    auto web = std::dynamic_pointer_cast<WKWebView>(page->webView());
    ASSERT_NE(web, nullptr);
    QRBH5WebViewController::H5Info info { argsText("slow", ""), "slow", web, 0 };
    const auto start = std::chrono::steady_clock::now();
    // slow() would return 1 after eight seconds, so 0 means that the wait was given up; the check
    // on the elapsed time makes sure it wasn't given up early.
    EXPECT_EQ(QRBH5WebViewController::returnH5Result("x", info), 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), WebView::kScriptAnswerSeconds);

    // Closed while a later answer waits: still whole until the wait is over.
    std::weak_ptr<EchoContainer> weak = page;
    bool aliveInside = false;
    // Runs inside the wait for the page's answer. It pops the screen and drops the test's own
    // reference, so whatever still holds the container at that point is the running call.
    page->whileAnswering = [&] {
        navigation->popViewController(false);
        page.reset();
        aliveInside = !weak.expired() && weak.lock()->webView2() != nullptr;
    };
    const std::size_t before = page->judged.size();
    // Sent through the view without waiting, while the script from the first part may still be
    // keeping the page busy.
    web->evaluateJavaScript("location.href = " + Json(bridgeURL({ { "functionname", "later" }, { "args", argsText("cb", "") } })).dump(), nullptr);
    // The page is busy with the slow answer for a while yet.
    ASSERT_TRUE(testsupport::runUntil([&] { return page ? page->judged.size() > before : true; }, testsupport::scaled(20)));
    // Being kept through the wait must not turn into a leak, so the container has to be released
    // once the answer is over.
    ASSERT_TRUE(testsupport::runUntil([&] { return weak.expired(); }, testsupport::scaled(20)));
    EXPECT_TRUE(aliveInside);
}

TEST_F(H5ContainerTest, AfterAMemoryWarningTheScreenMakesItsViewsAgainWhenShown)
{
    open(appURL());
    ASSERT_TRUE(waitForShown("app.html"));
    ASSERT_NO_FATAL_FAILURE(pageGoesTo(appURL("next.html")));
    ASSERT_TRUE(waitForShown("next.html"));
    page->didReceiveMemoryWarning();
    // Both views are given up at once even though the screen is on top; the remembered address is
    // what lets it recover.
    EXPECT_EQ(page->webView1(), nullptr);
    EXPECT_EQ(page->webView2(), nullptr);
    // Covering the screen and uncovering it makes it appear again, which is when the views are
    // rebuilt.
    navigation->pushViewController(std::make_shared<ViewController>(), false);
    driver.settle();
    navigation->popViewController(false);
    driver.settle();
    // The new views load next.html, where the user was, and not the start address given to open().
    ASSERT_TRUE(waitForShown("next.html"));
    EXPECT_NE(page->webView(), nullptr);
}
