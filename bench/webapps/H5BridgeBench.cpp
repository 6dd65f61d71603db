// The web-app container's script bridge on the real engine: 1,000 calls from
// a page, each a navigation to a bridge address that the container decodes,
// answers with a 10 KB result and waits for the page's callback to have run,
// from the page's first navigation to the last answer evaluated. The page
// chains its calls (each callback makes the next navigation), so the time
// between two calls reaching the container is one call's round trip: its
// median is held to one frame (16 ms), and the slowest is printed beside it.
// JSON-encoding the same results alone is printed for the record: at a few
// microseconds a call it says nothing a user feels.
#include "BenchGoal.h"
#include "BenchTime.h"

#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/web/WebEngineLoader.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "support/VirtualDisplay.h"
#include "workbench/QRBH5WebViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalls = 1000;
constexpr std::size_t kResultBytes = 10 * 1024;
constexpr double kRoundTripLimitMs = 16;
constexpr int kEncodingRounds = 20;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Text as a service's answer holds it: Chinese, Latin, quotes, a backslash,
// line breaks, a "</script>", and a number of its own.
std::string result(int n)
{
    const std::string piece = "审批单 \"出差申请\" 北京—上海，预算 3000 元；备注：C:\\temp\\单据 </script>\n";
    std::string text = "{\"n\":" + std::to_string(n) + "} ";
    while (text.size() < kResultBytes)
        text += piece;
    text.resize(kResultBytes);
    // Whole characters only: cut back to the start of the last one.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

// The page calls the bridge, and its callback calls it again until the
// count is reached.
std::string benchPage()
{
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>bench</title><script>"
           "var calls=0,bytes=0;"
           "function call(){location.href='bridge-js://invoke?'+encodeURIComponent(JSON.stringify({functionname:'benchResult',"
           "args:JSON.stringify({callbackFunction:'answered'})}));}"
           "function answered(status,result,message){calls++;bytes+=result.length;if(calls<" + std::to_string(kCalls) +
           ")call();return calls;}"
           "</script></head><body>bench</body></html>";
}

class BenchContainer : public QRBH5WebViewController {
public:
    std::vector<std::string> results;
    int answered = 0;
    // Inside the calls: the answer from its script's making to the page's
    // callback having run (the rest of a call is the page's navigation
    // reaching the container).
    double answeringMs = 0;
    // When each call reached the container.
    std::vector<Clock::time_point> arrivals;

protected:
    std::map<std::string, BridgeMethod> bridgeMethods() override
    {
        return { { "benchResult", [this](const H5Info& info) {
                      const auto& text = results[std::size_t(answered) % results.size()];
                      ++answered;
                      const auto t = Clock::now();
                      arrivals.push_back(t);
                      returnH5Result(text, info);
                      answeringMs += msSince(t);
                  } } };
    }
};

} // namespace

int main()
{
    testsupport::TempHome home;
    if (testsupport::ensureDisplay().empty())
        benchFailed("web-app bridge", "no display and no Xvfb to start");
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    platform::web::setEngineEnabled(true);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    if (!platform::web::sharedEngine())
        benchFailed("web-app bridge", "the web engine did not start");

    std::vector<std::string> results;
    for (int n = 0; n < kCalls; ++n)
        results.push_back(result(n));

    testsupport::FakeRestService service;
    service.on("GET", "/h5/bench.html", testsupport::FakeRestReply::text(benchPage(), 200, "text/html; charset=utf-8"));

    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    platform::testing::ScreenDriver driver(window);
    auto navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    window->setRootViewController(navigation);
    driver.settle();

    auto container = std::make_shared<BenchContainer>();
    container->results = results;
    container->setUrl(service.url("/h5/bench.html"));
    container->setTrustedPageBase(service.url("/"));
    navigation->pushViewController(container, false);
    driver.settle();
    if (!loop.runUntil([&] {
            auto web = container->webView();
            return web && web->title() == "bench" && !web->isLoading();
        }, 60))
        benchFailed("web-app bridge", "the page did not load");
    auto web = container->webView();

    // The calls: from the page's first navigation to the last answer run.
    const auto start = Clock::now();
    web->stringByEvaluatingJavaScriptFromString("setTimeout(call,0)");
    if (!loop.runUntil([&] { return container->answered >= kCalls; }, 600))
        benchFailed("web-app bridge", "the calls did not all arrive");
    const double bridgeMs = msSince(start);
    const std::string counted = web->stringByEvaluatingJavaScriptFromString("calls");
    if (counted != std::to_string(kCalls))
        benchFailed("web-app bridge", "the page ran " + counted + " callbacks");

    // The same results JSON-encoded alone, the median of a few rounds.
    BenchRuns encodings;
    std::size_t encodedBytes = 0;
    for (int round = 0; round < kEncodingRounds; ++round) {
        const auto t = Clock::now();
        for (const auto& text : results)
            encodedBytes += nlohmann::json(text).dump().size();
        encodings.add(msSince(t));
    }
    const double encodeMs = encodings.median();
    // Of the answer, the app's own part: the callback script made from the
    // result (the JSON string literal and the call around it).
    const auto scripting = Clock::now();
    std::size_t scriptBytes = 0;
    for (const auto& text : results)
        scriptBytes += QRBH5WebViewController::callbackScript("answered", 0, text, "").value_or("").size();
    const double scriptMs = msSince(scripting);
    std::printf("bridge: %d calls in %.1f ms (%.3f ms a call); JSON-encoding the results alone %.3f ms (%zu bytes a round)\n",
        kCalls, bridgeMs, bridgeMs / kCalls, encodeMs, encodedBytes / kEncodingRounds);
    std::printf("a call: navigation to the container %.3f ms, answer %.3f ms (of which the script's making %.3f ms, %zu bytes; "
                "the rest the engine's evaluation round trip)\n",
        (bridgeMs - container->answeringMs) / kCalls, container->answeringMs / kCalls, scriptMs / kCalls, scriptBytes / kCalls);
    std::vector<double> trips;
    for (std::size_t i = 1; i < container->arrivals.size(); ++i)
        trips.push_back(std::chrono::duration<double, std::milli>(container->arrivals[i] - container->arrivals[i - 1]).count());
    std::sort(trips.begin(), trips.end());
    if (trips.empty())
        benchFailed("web-app bridge", "no round trip was timed");
    const double medianTrip = trips.size() % 2 ? trips[trips.size() / 2] : (trips[trips.size() / 2 - 1] + trips[trips.size() / 2]) / 2;
    std::printf("a call's round trip (one call reaching the container to the next, %zu trips): median %.3f ms, slowest "
                "%.3f ms; the whole run / JSON-encoding alone %.1fx\n",
        trips.size(), medianTrip, trips.back(), encodeMs > 0 ? bridgeMs / encodeMs : 0);
    reportGoal("web-app bridge: a call with a 10 KB result, round trip from the page's navigation to the next, median",
        medianTrip, kRoundTripLimitMs, "ms");

    navigation->popViewController(false);
    driver.settle();
    return 0;
}
