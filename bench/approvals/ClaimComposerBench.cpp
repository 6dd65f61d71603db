// The expense claim composer on a claim of 1,000 items in 20 big categories,
// each figure against a limit measured in the same run:
//  (a) from the "reimburse/{id}" reply text to the laid-out composer,
//      against parsing the same text alone (goal: 3x or less);
//  (b) adding one item to it: totals, groups, reload and layout (goal: under
//      16 ms);
//  (c) building its save body on the first save of a freshly loaded claim,
//      against serialising that body (goal: 2x or less, the first save of
//      a fresh process, the median of five, and the median of fresh claims).
#include "ApprovalBenchStage.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/QZComposeAccountViewController.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimRules.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using approvalbench::Clock;
constexpr int kGroups = 20;
constexpr int kItemsPerGroup = 50;
constexpr double kOpenGoalRatio = 3;
constexpr double kAddGoalMs = 16;
constexpr double kBodyGoalRatio = 2;
// A fresh process started by the one that reports: the saves alone, the
// first of them printed.
constexpr const char* kFirstSaveFlag = "--first-save";

Json itemFieldsOf(int n)
{
    return Json::array({ { { "id", "d" }, { "type", "date" }, { "name", "日期" }, { "value", std::to_string(1772442000000 + n * 86400000LL) } },
        { { "id", "why" }, { "type", "textarea" }, { "name", "报销说明" }, { "value", "第" + std::to_string(n) + "笔：客户拜访的交通费" } },
        { { "id", "files" }, { "type", "attachment" }, { "name", "附件" }, { "value", R"([{"id":"f1","fileName":"发票.pdf"}])" } } });
}

// The stored claim as "reimburse/{id}" answers it.
std::string claimText()
{
    Json bigs = Json::array();
    int n = 0;
    for (int g = 0; g < kGroups; ++g) {
        Json smalls = Json::array();
        for (int i = 0; i < kItemsPerGroup; ++i, ++n)
            smalls.push_back({ { "id", "s" + std::to_string(i % 3) }, { "name", "小类" + std::to_string(i % 3) },
                { "amount", std::to_string(10 + n) + "." + std::to_string(n % 100) }, { "children", itemFieldsOf(n) } });
        bigs.push_back({ { "id", "b" + std::to_string(g) }, { "name", "大类" + std::to_string(g) }, { "amount", "0" },
            { "children", smalls } });
    }
    return Json { { "id", "c1" }, { "type", "reimburse" }, { "process", Json::array({ "2001" }) },
        { "categories", Json::array({ { { "id", "root" }, { "children", bigs } } }) } }.dump();
}

struct Screen : approvalbench::Stage {
    std::shared_ptr<QZComposeAccountViewController> composer;
};

Screen showComposer()
{
    Screen made;
    made.composer = QZComposeAccountViewController::create();
    static_cast<approvalbench::Stage&>(made) = approvalbench::pushInWindow(made.composer);
    while (platform::RunLoop::main().runOnce(0)) { }
    return made;
}

std::size_t itemCount(const QZComposeAccountViewController& composer)
{
    std::size_t n = 0;
    for (const auto& group : composer.accounts())
        n += group.size();
    return n;
}

void BM_ClaimOf1000ItemsOpened(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    const std::string text = claimText();
    double med = 0, medParse = 0;
    BenchRuns medRuns, medParseRuns;
    std::size_t items = 0;
    for (auto _ : state) {
        auto screen = showComposer();
        auto start = Clock::now();
        const Json parsed = dictionaryWithJsonString(text);
        const double parse = approvalbench::msSince(start);
        benchmark::DoNotOptimize(parsed.size());

        start = Clock::now();
        screen.composer->refreshWithSourceData(dictionaryWithJsonString(text));
        screen.composer->tableView()->reloadData();
        screen.composer->tableView()->layoutIfNeeded();
        const double open = approvalbench::msSince(start);
        items = itemCount(*screen.composer);
        med = medRuns.add(open);
        medParse = medParseRuns.add(parse);
        state.SetIterationTime(open / 1000);
    }
    if (items != std::size_t(kGroups * kItemsPerGroup))
        benchFailed("claim of 1,000 items opened", "not every item was read");
    std::printf("claim of 1,000 items: laid out in %.1f ms, its text parsed in %.2f ms\n", med, medParse);
    reportGoal("claim of 1,000 items from its reply text to the laid-out composer, as a multiple of parsing its text",
        med / medParse, kOpenGoalRatio, "x");
}
BENCHMARK(BM_ClaimOf1000ItemsOpened)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AddOneItem(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto screen = showComposer();
    screen.composer->refreshWithSourceData(dictionaryWithJsonString(claimText()));
    screen.composer->tableView()->reloadData();
    screen.composer->tableView()->layoutIfNeeded();
    double med = 0;
    BenchRuns medRuns;
    int added = 0;
    for (auto _ : state) {
        auto item = std::make_shared<QZSingleReimItem>(Json { { "id", "b" + std::to_string(added % kGroups) },
            { "name", "大类" }, { "amount", "12.5" },
            { "children", Json::array({ { { "id", "s1" }, { "name", "小类1" }, { "children", itemFieldsOf(added) } } }) } });
        auto start = Clock::now();
        screen.composer->addItem(item);
        screen.composer->tableView()->layoutIfNeeded();
        const double add = approvalbench::msSince(start);
        ++added;
        med = medRuns.add(add);
        state.SetIterationTime(add / 1000);
    }
    if (itemCount(*screen.composer) != std::size_t(kGroups * kItemsPerGroup + added))
        benchFailed("adding items", "an item went missing");
    std::printf("one item added to a claim of 1,000 in %.2f ms\n", med);
    reportGoal("one item added to a claim of 1,000 items (totals, groups, reload)", med, kAddGoalMs, "ms");
}
BENCHMARK(BM_AddOneItem)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A save is what the user does once per claim: each sample saves a claim
// freshly loaded from its reply text (set up outside the timed part), so
// nothing an earlier save worked out is there to reuse. The first sample is
// the process's first save; the median is taken over all of them.
void BM_SaveBody(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    const std::string text = claimText();
    std::vector<double> builds, dumps;
    std::size_t groups = 0;
    std::shared_ptr<QZComposeAccountViewController> last;
    for (auto _ : state) {
        auto screen = showComposer();
        screen.composer->refreshWithSourceData(dictionaryWithJsonString(text));
        auto start = Clock::now();
        Json body = reimclaim::saveBody("root", screen.composer->accounts(), false);
        const double build = approvalbench::msSince(start);
        start = Clock::now();
        const std::string saved = body.dump();
        const double dump = approvalbench::msSince(start);
        benchmark::DoNotOptimize(saved.size());
        groups = body["children"].size();
        builds.push_back(build);
        dumps.push_back(dump);
        state.SetIterationTime(build / 1000);
        last = screen.composer;
    }
    if (groups != std::size_t(kGroups) || !last)
        benchFailed("the save body", "not every group was sent");
    // The same claim saved again (its update, saving on leaving), for
    // comparison only.
    double again = 0;
    BenchRuns againRuns;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        Json body = reimclaim::saveBody("root", last->accounts(), false);
        const double build = approvalbench::msSince(start);
        benchmark::DoNotOptimize(body.size());
        again = againRuns.add(build);
    }
    const double serialise = benchMedian(dumps);
    const double first = builds.front(), median = benchMedian(builds);
    if (benchStartedWith(kFirstSaveFlag)) {
        // A fresh process started by the one that reports.
        std::printf("first %.6f\nfirst_ms %.6f\nserialise_ms %.6f\n", first / serialise, first, serialise);
        return;
    }
    std::printf("save body of 1,000 items built in %.2f ms on the first save, %.2f ms median of %zu fresh claims, "
                "%.2f ms saved again; serialised in %.2f ms\n",
        first, median, builds.size(), again, serialise);
    // Serialising takes well under a millisecond: what the user waits for is
    // the first save's own time, printed beside the multiple.
    const std::string firstGoal =
        "save body of a freshly loaded claim of 1,000 items, first save of a fresh process, as a multiple of serialising it";
    const auto fresh = benchFiguresOfFreshProcesses(firstGoal, { "--benchmark_filter=^BM_SaveBody/", kFirstSaveFlag },
        { "first", "first_ms", "serialise_ms" });
    std::printf("save body, first save of a fresh process: %.2f ms, serialising %.2f ms (medians of %zu processes; "
                "%.2fx in this process)\n",
        benchMedian(fresh.at("first_ms")), benchMedian(fresh.at("serialise_ms")), fresh.at("first").size(), first / serialise);
    reportGoal(firstGoal + " (median of " + std::to_string(fresh.at("first").size()) + " processes)",
        benchMedian(fresh.at("first")), kBodyGoalRatio, "x");
    reportGoal("save body of a freshly loaded claim of 1,000 items, median, as a multiple of serialising it",
        median / serialise, kBodyGoalRatio, "x");
}
BENCHMARK(BM_SaveBody)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
