// The share sheet is what the user of another app waits for after choosing
// Quorbel in the share menu. Goals:
// - the sheet from nothing (the request with its link, the window, the
//   screen reading the shared suite, the link loaded, laid out and drawn
//   once into the canvas the display keeps): the first of the process (fonts
//   loaded, the worker threads started), which is what the user of another
//   app meets, under 100 ms, and the median of the later runs within one
//   frame. The same window drawing an empty screen is timed beside it and the
//   ratio printed: an empty frame costs a small fraction of a millisecond, too
//   little to measure the sheet against;
// - the scope picker over 2,000 groups laid out (its rows read, the visible
//   cells made) in under 16 ms.
#include "BenchDisplay.h"
#include "BenchGoal.h"
#include "BenchRuns.h"

#include "ConfigMenuTableViewController.h"
#include "ShareViewController.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr int kScopes = 2000;
constexpr double kPickerLimitMs = 16;
constexpr double kFirstSheetLimitMs = 100;
constexpr double kFrameMs = 16;

std::shared_ptr<platform::ExtensionContext> sharedPage()
{
    platform::ExtensionItem item;
    item.attributedContentText = "青禾科技发布新版协同办公平台";
    item.attachments.push_back(
        platform::ItemProvider::withItem({ "public.url" }, "https://www.qinghe-tech.example.com/news/2026-release"));
    return std::make_shared<platform::ExtensionContext>(std::vector<platform::ExtensionItem> { std::move(item) });
}

// The window drawing an empty screen: the yardstick, timed in the same
// iteration as the sheet so that both meet the same load. Both draw into
// the canvas the display keeps, as the program's frames are drawn.
double emptyScreenMs()
{
    const auto start = BenchClock::now();
    auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
    window->setRootViewController(std::make_shared<platform::ViewController>());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    benchDrawFrame(*window, platform::MainScreen::scale());
    return benchMsSince(start);
}

double shareSheetMs()
{
    const auto start = BenchClock::now();
    auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
    auto sheet = std::make_shared<ShareViewController>();
    sheet->setExtensionContext(sharedPage());
    window->setRootViewController(sheet);
    window->makeKeyAndVisible();
    platform::RunLoop::main().runUntil([&] { return !sheet->isFetchingLink(); }, 5);
    window->layoutIfNeeded();
    benchDrawFrame(*window, platform::MainScreen::scale());
    return benchMsSince(start);
}

BenchRuns emptyRuns, sheetRuns, pickerRuns;
// The CPU time of every thread while each was made: on a busy machine the
// wall time is mostly the wait for a core.
BenchRuns emptyCpuRuns, sheetCpuRuns;

void BM_ShareSheetAgainstEmptyScreen(benchmark::State& state)
{
    for (auto _ : state) {
        double cpu = benchProcessCpuMs();
        emptyRuns.add(emptyScreenMs());
        emptyCpuRuns.add(benchProcessCpuMs() - cpu);
        cpu = benchProcessCpuMs();
        const double ms = sheetRuns.add(shareSheetMs());
        sheetCpuRuns.add(benchProcessCpuMs() - cpu);
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_ShareSheetAgainstEmptyScreen)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScopePicker(benchmark::State& state)
{
    std::vector<Json> scopes;
    for (int i = 0; i < kScopes; ++i)
        scopes.push_back({ { "title", "项目群 " + std::to_string(i + 1) }, { "targetId", std::to_string(5000 + i) } });
    auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
    window->makeKeyAndVisible();
    for (auto _ : state) {
        const auto start = BenchClock::now();
        auto picker = std::make_shared<ConfigMenuTableViewController>();
        picker->setOptionNames(scopes);
        picker->setSelectedGroupId("6999");
        window->setRootViewController(platform::NavigationController::create(picker));
        window->layoutIfNeeded();
        picker->tableView()->layoutIfNeeded();
        benchmark::DoNotOptimize(picker->tableView()->visibleCells().size());
        const double ms = pickerRuns.add(benchMsSince(start));
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_ScopePicker)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    auto& suite = platform::UserDefaults::suite(ShareViewController::kSuiteName);
    suite.setString("Bearer bench-token", ShareViewController::kAuthorizationKey);
    suite.setString("http://127.0.0.1:9/api/", ShareViewController::kApiUrlKey);
    suite.setObject(Json::array({ { { "title", "全公司" }, { "targetId", "1000" } } }), ShareViewController::kContactArrayKey);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (sheetRuns.count() > 0) {
        if (emptyRuns.median() <= 0)
            benchFailed("share sheet", "the empty screen was not timed");
        std::printf("share sheet drawn: median %.2f ms, CPU %.2f ms (first of the process %.2f ms, CPU %.2f ms); empty "
                    "screen %.2f ms, CPU %.2f ms (first %.2f ms); ratio of medians %.1fx; load %s\n",
            sheetRuns.median(), sheetCpuRuns.median(), sheetRuns.first(), sheetCpuRuns.first(), emptyRuns.median(),
            emptyCpuRuns.median(), emptyRuns.first(), sheetRuns.median() / emptyRuns.median(), benchLoadAverage().c_str());
        reportGoal("share sheet from nothing to drawn, the first of the process", sheetRuns.first(), kFirstSheetLimitMs, "ms");
        reportGoal("share sheet from nothing to drawn, median of the later runs", sheetRuns.warmMedian(), kFrameMs, "ms");
    }
    if (pickerRuns.count() > 0)
        reportGoal("scope picker over 2,000 groups laid out (median)", pickerRuns.median(), kPickerLimitMs, "ms");
    return 0;
}
