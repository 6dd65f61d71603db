// The share sheet is what the user of another app waits for after choosing
// Quorbel in the share menu. Goals:
// - the sheet from nothing (the request with its link, the window, the
//   screen reading the shared suite, the link loaded, laid out and drawn
//   once) at most twice what the same window costs to draw an empty screen,
//   measured in the same run;
// - the scope picker over 2,000 groups laid out (its rows read, the visible
//   cells made) in under 16 ms.
#include "BenchGoal.h"

#include "ConfigMenuTableViewController.h"
#include "ShareViewController.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

constexpr int kScopes = 2000;
constexpr double kPickerLimitMs = 16;
constexpr double kSheetRatioLimit = 2;

std::shared_ptr<platform::ExtensionContext> sharedPage()
{
    platform::ExtensionItem item;
    item.attributedContentText = "青禾科技发布新版协同办公平台";
    item.attachments.push_back(
        platform::ItemProvider::withItem({ "public.url" }, "https://www.qinghe-tech.example.com/news/2026-release"));
    return std::make_shared<platform::ExtensionContext>(std::vector<platform::ExtensionItem> { std::move(item) });
}

void BM_EmptyScreen(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
        window->setRootViewController(std::make_shared<platform::ViewController>());
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(platform::ViewRenderer::render(*window));
    }
}
BENCHMARK(BM_EmptyScreen)->Unit(benchmark::kMillisecond);

void BM_ShareSheet(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
        auto sheet = std::make_shared<ShareViewController>();
        sheet->setExtensionContext(sharedPage());
        window->setRootViewController(sheet);
        window->makeKeyAndVisible();
        platform::RunLoop::main().runUntil([&] { return !sheet->isFetchingLink(); }, 5);
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(platform::ViewRenderer::render(*window));
    }
}
BENCHMARK(BM_ShareSheet)->Unit(benchmark::kMillisecond);

void BM_ScopePicker(benchmark::State& state)
{
    std::vector<Json> scopes;
    for (int i = 0; i < kScopes; ++i)
        scopes.push_back({ { "title", "项目群 " + std::to_string(i + 1) }, { "targetId", std::to_string(5000 + i) } });
    auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
    window->makeKeyAndVisible();
    for (auto _ : state) {
        auto picker = std::make_shared<ConfigMenuTableViewController>();
        picker->setOptionNames(scopes);
        picker->setSelectedGroupId("6999");
        window->setRootViewController(platform::NavigationController::create(picker));
        window->layoutIfNeeded();
        picker->tableView()->layoutIfNeeded();
        benchmark::DoNotOptimize(picker->tableView()->visibleCells().size());
    }
}
BENCHMARK(BM_ScopePicker)->Unit(benchmark::kMillisecond);

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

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
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto empty = reporter.seconds["BM_EmptyScreen"];
    const auto sheet = reporter.seconds["BM_ShareSheet"];
    if (empty <= 0 || sheet <= 0)
        benchFailed("share sheet", "a benchmark did not run");
    reportGoal("share sheet from nothing to drawn, against an empty screen drawn in the same window (ratio)",
        sheet / empty, kSheetRatioLimit, "x");
    reportGoal("scope picker over 2,000 groups laid out", reporter.seconds["BM_ScopePicker"] * 1000, kPickerLimitMs, "ms");
    return 0;
}
