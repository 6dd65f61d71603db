// The punch clock on the user's path. (a) One second of the clock with a
// new fix: the timer's tick (clock and date labels), the fix reaching the
// map's marker and the screen, the judgement of the day, and drawing again
// what the second changed (the screen names it) into the kept picture of
// the window; goal under 4 ms. Drawing the whole window instead is shown
// beside it. (b) The first drawn frame once the session
// and the day have come back: the screen's refresh (area, rows, clock,
// toolbars, windows label), its layout and its drawing; goal under 50 ms.
#include "BenchGoal.h"
#include "FieldWorkBench.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RegionRenderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/AttendanceService.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "work/attendances/LocationConvert.h"
#include "work/attendances/QRBKaoqinManager.h"
#include "work/attendances/QRBKaoqinViewController.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr double kOfficeLat = 39.9158;
constexpr double kOfficeLon = 116.4658;

// The punch clock in a window against a fake attendance service, its day
// loaded, the phone at the office, the main loop on a virtual clock.
struct PunchClock {
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    testsupport::AttendanceService attendance { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<QRBKaoqinViewController> screen;
    std::unique_ptr<platform::testing::ScreenDriver> driver;

    PunchClock()
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        // The core read afresh in this home, then pointed at the fake service.
        QZUser::resetForTesting();
        ServerEnvironment::instance().reset();
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                                { "file", { { "baseUri", service.url("/files/") } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        QZClient::instance().setAccessToken("T1");
        const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
        platform::LocationServices::shared().setPosition(wgs.latitude, wgs.longitude, 10);
        attendance.setDay(testsupport::AttendanceService::dayAt(clock.now() - 600, kOfficeLat, kOfficeLon, 300));
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        screen = QRBKaoqinViewController::create();
        navigation->pushViewController(screen, false);
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        if (!testsupport::runUntil([&] { return screen->kaoqinManager()->checkinListHasArrived(); }, 20))
            benchFailed("punch clock", "the day did not load (" + std::to_string(service.requestCount()) + " requests, "
                + std::to_string(attendance.tokenRequests()) + " for the session)");
        clock.advance(1.1);
    }
};

PunchClock& punchClock()
{
    static PunchClock* made = new PunchClock();
    return *made;
}

double secondMs = 0;
double wholeSecondMs = 0;
int wholeRedraws = 0;
double frameMs = 0;

void ClockSecondWithFix(benchmark::State& state)
{
    auto& p = punchClock();
    const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
    platform::RegionRenderer renderer;
    p.window->layoutIfNeeded();
    p.screen->takeChangedRegions();
    renderer.drawAll(*p.window);
    int n = 0;
    int whole = 0;
    double total = 0;
    unsigned statuses = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The phone moves a little; a second passes: the tick, the fix, the
        // judgement and the redraw of what changed.
        platform::LocationServices::shared().setPosition(wgs.latitude + (n % 2 ? 0.0001 : 0), wgs.longitude, 10);
        p.clock.advance(1.0);
        statuses |= p.screen->kaoqinManager()->checkinStatus();
        p.window->layoutIfNeeded();
        const auto changed = p.screen->takeChangedRegions();
        if (changed.whole) {
            renderer.drawAll(*p.window);
            ++whole;
        } else {
            renderer.drawRegions(*p.window, changed.rects);
        }
        benchmark::DoNotOptimize(renderer);
        total += msSince(start);
        ++n;
    }
    benchmark::DoNotOptimize(statuses);
    wholeRedraws = whole;
    secondMs = n ? total / n : 0;
}
BENCHMARK(ClockSecondWithFix)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same second drawing the whole window, as a frame without the
// screen's knowledge of what changed would.
void ClockSecondWholeWindow(benchmark::State& state)
{
    auto& p = punchClock();
    const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        platform::LocationServices::shared().setPosition(wgs.latitude + (n % 2 ? 0.0001 : 0), wgs.longitude, 10);
        p.clock.advance(1.0);
        p.window->layoutIfNeeded();
        auto image = platform::ViewRenderer::render(*p.window);
        benchmark::DoNotOptimize(image);
        total += msSince(start);
        ++n;
    }
    wholeSecondMs = n ? total / n : 0;
}
BENCHMARK(ClockSecondWholeWindow)->Unit(benchmark::kMillisecond)->Iterations(50);

void FirstFrameAfterReplies(benchmark::State& state)
{
    auto& p = punchClock();
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        p.screen->refreshUI();
        p.window->layoutIfNeeded();
        auto image = platform::ViewRenderer::render(*p.window);
        benchmark::DoNotOptimize(image);
        total += msSince(start);
        ++n;
    }
    frameMs = n ? total / n : 0;
}
BENCHMARK(FirstFrameAfterReplies)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // This thread is the app's main thread, as a test program's is.
    platform::RunLoop::main().bindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportGoal("punch clock: one second with a fix (tick, marker, judgement, redraw)", secondMs, 4, "ms");
    std::printf("punch clock: the same second drawing the whole window: %.2f ms; seconds that drew it all: %d of 50\n",
                wholeSecondMs, wholeRedraws);
    reportGoal("punch clock: first drawn frame after the session and the day", frameMs, 50, "ms");
    reportFieldWorkGoals();
    return 0;
}
