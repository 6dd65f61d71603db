// The share sheet is what the user of another app waits for after choosing
// Quorbel in the share menu. Goals:
// - QuorbelShare from its start (fork and exec) to its first frame on the
//   display with the sheet in it, against the platform's window drawing an
//   empty screen from its own start (a program that starts as QuorbelShare
//   does and shows nothing), the two started in turn in the same run: the
//   sheet within 300 ms, as the app's own launch. The processes' processor
//   time until their first frame (every thread), which a busy machine does
//   not stretch, and its ratio are printed beside it;
// - the scope picker over 2,000 groups laid out (its rows read, the visible
//   cells made) in under 16 ms.
// The sheet made and drawn inside this process, first and warm, is printed
// as well: it tells the sheet's own work from a program's start.
#include "BenchDisplay.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchProcess.h"
#include "BenchTime.h"

#include "ConfigMenuTableViewController.h"
#include "ShareViewController.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/display/DisplayWindow.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <nlohmann/json.hpp>

namespace {

constexpr int kScopes = 2000;
constexpr double kPickerLimitMs = 16;
constexpr double kStartLimitMs = 300;
constexpr int kProcessRuns = 7;
constexpr int kAnswerTimeoutMs = 30000;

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

// The processor time every thread of the process has had so far, in ms.
double processCpuMs(pid_t pid)
{
    double ns = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0;
        if (in >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

struct Start {
    double wall = 0;
    double cpu = 0;
};

// A program started and timed until it announces its first frame; then
// asked to end.
Start timeToFirstFrame(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log)
{
    const auto started = BenchClock::now();
    BenchChild child = benchStart(args, env, log, false, true);
    const auto line = benchReadLine(child.report, kAnswerTimeoutMs);
    Start s { benchMsSince(started), processCpuMs(child.pid) };
    benchSend(child, "quit\n");
    const int status = benchFinish(child, 20000);
    if (!line || *line != "first frame" || status != 0)
        benchFailed("share sheet from start", args.front() + " drew no frame or failed (its output: " + log + ")");
    return s;
}

void measureFromStart(const std::string& home)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(benchProgramPath()).parent_path();
    const std::string share = (folder.parent_path() / "share-extension/QuorbelShare").string();
    const std::string empty = (folder / "bench-empty-window").string();
    if (!fs::exists(share) || !fs::exists(empty))
        benchFailed("share sheet from start", "build QuorbelShare and bench-empty-window beside this program");
    char pattern[] = "/tmp/quorbel-share-bench-XXXXXX";
    if (!mkdtemp(pattern))
        benchFailed("share sheet from start", "no temporary folder");
    const std::string scratch = pattern;
    const std::string log = scratch + "/programs.log";
    BenchDisplayServer display(scratch);
    auto env = display.env();
    env.push_back(std::string(platform::DisplayWindow::kFirstFrameFdVariable) + "=3");
    const std::vector<std::string> sheetArgs { share, "--home", home, "--url",
        "https://www.qinghe-tech.example.com/news/2026-release", "--text", "青禾科技发布新版协同办公平台" };
    const std::vector<std::string> emptyArgs { empty, "--home", home };
    // One of each not counted: the files come into the page cache.
    timeToFirstFrame(emptyArgs, env, log);
    timeToFirstFrame(sheetArgs, env, log);
    BenchRuns sheetWall, sheetCpu, emptyWall, emptyCpu, ratio;
    for (int run = 0; run < kProcessRuns; ++run) {
        const Start e = timeToFirstFrame(emptyArgs, env, log);
        const Start s = timeToFirstFrame(sheetArgs, env, log);
        emptyWall.add(e.wall);
        emptyCpu.add(e.cpu);
        sheetWall.add(s.wall);
        sheetCpu.add(s.cpu);
        ratio.add(s.cpu / e.cpu);
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    std::printf("QuorbelShare from start to the sheet's first frame (%s): wall %.1f ms, CPU %.1f ms; the empty "
                "screen's program: wall %.1f ms, CPU %.1f ms; CPU ratio %.2fx (median of the runs' ratios %.2fx), wall "
                "ratio %.2fx; load %s\n",
        display.isVirtual() ? "a virtual display" : "the display", sheetWall.median(), sheetCpu.median(),
        emptyWall.median(), emptyCpu.median(), sheetCpu.median() / emptyCpu.median(), ratio.median(),
        sheetWall.median() / emptyWall.median(), benchLoadAverage().c_str());
    // What the user waits for is the sheet on the display; the empty
    // screen's program stays beside it to tell the platform's share.
    reportGoal("QuorbelShare from start to the sheet drawn (median of " + std::to_string(kProcessRuns) + ")",
        sheetWall.median(), kStartLimitMs, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    auto& suite = platform::UserDefaults::suite(ShareViewController::kSuiteName);
    suite.setString("Bearer bench-token", ShareViewController::kAuthorizationKey);
    suite.setString("http://127.0.0.1:9/api/", ShareViewController::kApiUrlKey);
    suite.setObject(Json::array({ { { "title", "全公司" }, { "targetId", "1000" } } }), ShareViewController::kContactArrayKey);

    if (!suite.synchronize())
        benchFailed("share sheet", "the shared suite was not written");
    measureFromStart(home.path());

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
    }
    if (pickerRuns.count() > 0)
        reportGoal("scope picker over 2,000 groups laid out (median)", pickerRuns.median(), kPickerLimitMs, "ms");
    return 0;
}
