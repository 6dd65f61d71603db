// The web engine behind the web views: (a) the first web view's first drawn
// page, cold, the web process started with it, goal under 2 s (the median of
// five fresh processes); (b) a second
// page in that warm view to its first drawn frame, goal under 150 ms at the
// median; (c) the script bridge's round trip (the page posts to a handler,
// the handler answers with a script, the page's callback posts again),
// goal under 1 ms on average over 1,000. The web process's resident memory
// is printed beside them.
//
// Without a display the benchmark starts its own (Xvfb).
#include "BenchDriver.h"
#include "BenchGoal.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/WKWebView.h"
#include "platform/ui/web/WebEngine.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/TestHome.h"
#include "support/VirtualDisplay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr double kColdLimitMs = 2000;
constexpr double kWarmLimitMs = 150;
constexpr double kBridgeLimitMs = 1;
constexpr int kWarmPages = 20;
constexpr int kBridgeTrips = 1000;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::string page(int n)
{
    return "<html><head><meta charset='utf-8'><title>第" + std::to_string(n) +
        "页</title></head><body style='font:20px sans-serif'><h1>审批 " + std::to_string(n) +
        "</h1><p>出差申请（北京—上海），三天，预算 3000 元。</p><ul><li>张三</li><li>李四</li></ul></body></html>";
}

// Loads and waits for the first frame drawn after the load ended.
bool loadUntilDrawn(WKWebView& view, const std::string& html)
{
    const auto before = view.pageImage();
    view.loadHTMLString(html, "https://bench.quorbel.test/");
    return RunLoop::main().runUntil([&] { return !view.isLoading() && view.pageImage() && view.pageImage() != before; }, 60);
}

class Bridge : public WKScriptMessageHandler {
public:
    explicit Bridge(WKWebView& view)
        : view_(view)
    {
    }
    void didReceiveScriptMessage(WKUserContentController&, const WKScriptMessage& message) override
    {
        const int n = message.body.is_number_integer() ? message.body.get<int>() : -1;
        last = n;
        if (n >= 0 && n < kBridgeTrips)
            view_.evaluateJavaScript("answer(" + std::to_string(n) + ")", nullptr);
    }
    int last = -1;

private:
    WKWebView& view_;
};

} // namespace

constexpr const char* kColdFlag = "--cold-page";

int main(int argc, char** argv)
{
    const bool coldOnly = argc > 1 && std::strcmp(argv[1], kColdFlag) == 0;
    testsupport::TempHome home;
    if (testsupport::ensureDisplay().empty())
        benchFailed("web engine", "no display and no Xvfb to start");
    RunLoop::main().bindToCurrentThread();
    web::setEngineEnabled(true);

    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto view = std::make_shared<WKWebView>(Rect(0, 0, 375, 667), configuration);
    auto bridge = std::make_shared<Bridge>(*view);
    configuration->userContentController()->addScriptMessageHandler(bridge, "bridge");

    // (a) Cold: the engine's libraries, the toolkit, the web process.
    auto start = Clock::now();
    if (!loadUntilDrawn(*view, page(0)))
        benchFailed("web engine, cold first page", "the page was never drawn");
    const double cold = msSince(start);
    if (coldOnly) {
        // A fresh process started by the one that reports.
        std::printf("cold %.4f\n", cold);
        return 0;
    }
    benchReportFreshProcesses("first web view's first drawn page, cold (web process started)", { kColdFlag }, "cold", kColdLimitMs,
        "ms", cold);

    // (b) Warm: another page in the same view.
    std::vector<double> warm;
    for (int n = 1; n <= kWarmPages; ++n) {
        start = Clock::now();
        if (!loadUntilDrawn(*view, page(n)))
            benchFailed("web engine, warm page", "a page was never drawn");
        warm.push_back(msSince(start));
    }
    std::sort(warm.begin(), warm.end());
    reportGoal("second page in a warm web view to its first drawn frame, median", warm[warm.size() / 2], kWarmLimitMs, "ms");

    // (c) The bridge: page → handler → script → page callback → page ...
    view->loadHTMLString("<html><body><script>function answer(n) { window.webkit.messageHandlers.bridge.postMessage(n + 1); }"
                         "</script></body></html>",
        "https://bench.quorbel.test/");
    if (!RunLoop::main().runUntil([&] { return !view->isLoading(); }, 60))
        benchFailed("web engine, bridge", "the bridge page did not load");
    start = Clock::now();
    view->evaluateJavaScript("window.webkit.messageHandlers.bridge.postMessage(0)", nullptr);
    if (!RunLoop::main().runUntil([&] { return bridge->last == kBridgeTrips; }, 120))
        benchFailed("web engine, bridge", "the round trips did not complete");
    reportGoal("script bridge round trip (postMessage, handler, evaluateJavaScript, page callback), mean", msSince(start) / kBridgeTrips,
        kBridgeLimitMs, "ms");

    if (auto* engine = web::sharedEngine())
        std::printf("web process resident memory: %.1f MB\n", double(engine->webProcessResidentKiB()) / 1024.0);
    configuration->userContentController()->removeScriptMessageHandlerForName("bridge");
    view.reset();
    return 0;
}
