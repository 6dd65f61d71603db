// The workbench's notification centre with a store of 20,000 subjects in 12
// kinds, 1,000 of them unread. (a) One subject's unread change from the store
// to the card regrouped, the tab badge set and the open list rebuilt and
// drawn (goal under 16 ms, one frame; copying the store's list and sorting
// it once is printed beside it). The card's 0.01 s coalescing wait runs
// on the virtual clock: it is a pause, not work. (b) The notification list
// opened to its first frame: its first opening in a fresh process (goal
// under 100 ms, the median of five processes) and the median of the later
// ones (goal under 16 ms); reading the subjects from
// the store alone is printed beside them. (c) A 300-entry apps reply to the
// stored layout and the drawn card (goal under 16 ms at the median; parsing
// the reply alone is printed beside it).
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchTime.h"
#include "GoalsReporter.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "workbench/NotifyCenterItem.h"
#include "workbench/NotifyCenterVC.h"
#include "workbench/AppLayout.h"
#include "workbench/QZAppsView.h"
#include "workbench/QZWorkConsoleCell_apps.h"
#include "workbench/QZWorkConsoleCell_notifyCenter.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSubjects = 20'000;
constexpr int kUnread = 1'000;
constexpr std::array<const char*, 12> kKinds = { "101", "102", "103", "104", "105", "106", "107", "213", "221", "405", "600", "601" };

Json subject(int n, unsigned unread)
{
    return { { "id", "n" + std::to_string(n) }, { "objectId", std::to_string(10'000 + n) }, { "objectType", kKinds[std::size_t(n) % kKinds.size()] },
        { "subType", "leave" }, { "title", "通知 " + std::to_string(n) }, { "status", 1 }, { "unread", unread }, { "version", "1" },
        { "lastSubjectMessage", { { "createdById", "1002" }, { "operation", "评论了" }, { "createdAt", 1'772'442'000'000LL - n * 1000LL } } } };
}

struct Stage {
    testsupport::TempHome home;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<QZWorkConsoleCell_notifyCenter> card;
    int flips = 0;
};

Stage& stage()
{
    static Stage* s = [] {
        auto* made = new Stage();
        auto& loop = platform::RunLoop::main();
        loop.useVirtualClock(1'772'442'000);
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        auto& store = LocalCache::instance();
        if (!store.openCommonDB() || !store.openNotifyCenterDB())
            benchFailed("workbench", "the store did not open");
        if (!loop.runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB(); }, 30))
            benchFailed("workbench", "the notification centre did not load");
        Json all = Json::array();
        for (int i = 0; i < kSubjects; ++i)
            all.push_back(subject(i, i % (kSubjects / kUnread) == 0 ? 3 : 0));
        store.mergeNotifyCenterItems(all);
        if (store.getAllLocalNotifyCenterItems().size() != std::size_t(kSubjects))
            benchFailed("workbench", "the subjects were not stored");
        // The sign-in stores what its first replies bring (the unread counts
        // among them) before the workbench asks for anything: the value table
        // has been written, its write-ahead log made, by then.
        store.storeValueForKey(std::string("3"), "UNREAD_COMMENT_COUNT");
        made->navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        made->window->setRootViewController(made->navigation);
        made->window->makeKeyAndVisible();
        made->card = QZWorkConsoleBaseCell::create<QZWorkConsoleCell_notifyCenter>();
        made->card->recount();
        loop.runUntil([] { return false; }, 0.05);
        return made;
    }();
    return *s;
}

void drawList(NotifyCenterVC& list)
{
    list.view()->layoutIfNeeded();
    if (auto window = list.view()->window())
        window->layoutIfNeeded();
    auto image = platform::ViewRenderer::render(*list.view(), 1);
    benchmark::DoNotOptimize(image);
}

void OneUnreadChangeThroughCardBadgeAndList(benchmark::State& state)
{
    auto& s = stage();
    auto& loop = platform::RunLoop::main();
    auto list = NotifyCenterVC::create();
    s.navigation->pushViewController(list, false);
    loop.runUntil([] { return false; }, 0.02);
    drawList(*list);
    for (auto _ : state) {
        const int recounts = s.card->recounts();
        const int rebuilds = list->rebuilds();
        const int n = (++s.flips % kUnread) * (kSubjects / kUnread);
        Json change = subject(n, s.flips % 2 ? 5 : 3);
        change["status"] = 4;
        const auto start = Clock::now();
        LocalCache::instance().mergeNotifyCenterItems(Json::array({ change }));
        while (list->rebuilds() == rebuilds || s.card->recounts() == recounts) {
            loop.runOnce(0);
            loop.advance(QZWorkConsoleCell_notifyCenter::kRecountDelay);
        }
        drawList(*list);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(tabBadgeCount(0));
    }
    s.navigation->popViewController(false);
    loop.runUntil([] { return false; }, 0.02);
}
BENCHMARK(OneUnreadChangeThroughCardBadgeAndList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

void CopyAndSortTheStoreList(benchmark::State& state)
{
    stage();
    for (auto _ : state) {
        auto items = LocalCache::instance().getAllLocalNotifyCenterItems();
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->tmUpdated() > b->tmUpdated(); });
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(CopyAndSortTheStoreList)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

// Every opening of the notification list, across repetitions; only (a)'s
// open list came before the first.
BenchRuns notifyListOpens;

void NotifyListOpenedColdToFirstFrame(benchmark::State& state)
{
    auto& s = stage();
    auto& loop = platform::RunLoop::main();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto list = NotifyCenterVC::create();
        s.navigation->pushViewController(list, false);
        drawList(*list);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        notifyListOpens.add(seconds * 1e3);
        state.SetIterationTime(seconds);
        state.PauseTiming();
        s.navigation->popViewController(false);
        loop.runUntil([] { return false; }, 0.01);
        state.ResumeTiming();
    }
}
BENCHMARK(NotifyListOpenedColdToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

void ReadTheSubjectsFromTheStore(benchmark::State& state)
{
    stage();
    for (auto _ : state) {
        auto items = LocalCache::instance().getAllLocalNotifyCenterItems();
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(ReadTheSubjectsFromTheStore)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

// A "workbench" reply of 300 entries as a server of a newer edition may send
// it: codes this client does not know among the twelve it does.
const std::string& appsReplyText()
{
    static const std::string text = [] {
        Json main = Json::array(), more = Json::array(), hidden = Json::array();
        for (int i = 0; i < 300; ++i) {
            const int code = i < 12 ? i + 1 : 100 + i;
            Json app = { { "code", i % 2 ? Json(std::to_string(code)) : Json(code) }, { "title", "应用" + std::to_string(code) } };
            (i < 100 ? main : i < 200 ? more : hidden).push_back(app);
        }
        return Json({ { "status", "0" }, { "data", { { "mainConsoleComponentList", main }, { "moreConsoleComponentList", more },
            { "hiddenConsoleComponentList", hidden } } } }).dump();
    }();
    return text;
}

// From the reply's text to the stored layout and the drawn card, through
// what the card's fetch does with its reply. The first pass is what the
// first workbench shown after launch meets (the icons decoded, the tiles
// made, the first drawing, the layout's first write); later ones, with the
// layout unchanged, are what every refresh of the workbench meets. Both are
// told; the median is the goal's figure. The store has been written
// before (see stage()), as the app's sign-in has written it before the
// workbench asks for its apps.
void AppsReplyToStoredLayoutAndDrawnCard(benchmark::State& state)
{
    stage();
    auto card = QZWorkConsoleBaseCell::create<QZWorkConsoleCell_apps>();
    card->setFrame({ 0, 0, 375, 500 });
    std::vector<double> times, parse, shown, drawn;
    for (auto _ : state) {
        const auto start = Clock::now();
        const Json reply = Json::parse(appsReplyText());
        const auto parsed = Clock::now();
        card->loadReply(reply["data"], std::nullopt);
        const auto loaded = Clock::now();
        card->setFrame({ 0, 0, 375, card->cellHeight() });
        card->layoutIfNeeded();
        auto image = platform::ViewRenderer::render(*card, 1);
        benchmark::DoNotOptimize(image);
        const auto end = Clock::now();
        auto ms = [](Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
        times.push_back(ms(start, end));
        parse.push_back(ms(start, parsed));
        shown.push_back(ms(parsed, loaded));
        drawn.push_back(ms(loaded, end));
    }
    if (times.empty())
        return;
    if (card->appsView()->visibleApps().size() != 13 || !AppLayout::loadStoredLayout().layout.main.is_array()
        || AppLayout::loadStoredLayout().layout.main.size() != 100)
        benchFailed("workbench", "the apps reply was not stored and shown");
    state.counters["first_ms"] = times.front();
    state.counters["first_draw_ms"] = drawn.front();
    state.counters["first_reply_ms"] = shown.front();
    state.counters["median_ms"] = benchMedian(times);
    state.counters["parse_ms"] = benchMedian(parse);
    state.counters["reply_ms"] = benchMedian(shown);
    state.counters["draw_ms"] = benchMedian(drawn);
}
BENCHMARK(AppsReplyToStoredLayoutAndDrawnCard)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

void ParseTheAppsReplyAlone(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        Json reply = Json::parse(appsReplyText());
        benchmark::DoNotOptimize(reply);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["median_ms"] = benchMedian(times);
}
BENCHMARK(ParseTheAppsReplyAlone)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

// A drag across the full grid (twelve apps and More): each finger move, and
// the drop with its store write.
void DragAcrossTheFullGrid(benchmark::State& state)
{
    stage();
    auto grid = QZAppsView::create(3, QZAppsView::kMainCellName);
    grid->setFrame({ 0, 0, 375, 600 });
    grid->apps = Json { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    grid->reloadData(true);
    grid->layoutIfNeeded();
    auto& loop = platform::RunLoop::main();
    double moves = 0, drops = 0;
    int moveCount = 0, dropCount = 0;
    for (auto _ : state) {
        auto tile = grid->tiles()[0];
        grid->handleTileEvent(tile, AppTileEvent::PressBegan, 0, 0);
        const double w = grid->tileWidth(0), h = grid->tileHeight();
        for (int step = 0; step < 12; ++step) {
            const auto start = Clock::now();
            grid->handleTileEvent(tile, AppTileEvent::PressMoved, w * (step % 3) + w / 2, h * (step / 3) + h / 2);
            // Each move is a frame: the grid laid out and drawn.
            grid->layoutIfNeeded();
            auto frame = platform::ViewRenderer::render(*grid, 1);
            benchmark::DoNotOptimize(frame);
            moves += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            ++moveCount;
        }
        const auto start = Clock::now();
        grid->handleTileEvent(tile, AppTileEvent::PressEnded, 0, 0);
        drops += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++dropCount;
        state.PauseTiming();
        loop.advance(1);
        loop.runUntil([] { return false; }, 0.001);
        grid->loseState();
        state.ResumeTiming();
    }
    state.counters["move_ms"] = moves / std::max(1, moveCount);
    state.counters["drop_ms"] = drops / std::max(1, dropCount);
}
BENCHMARK(DragAcrossTheFullGrid)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

} // namespace

constexpr const char* kFirstOpeningFlag = "--first-opening";

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // A fresh process started by the one that reports: the list's openings
    // alone, the first of them printed.
    if (argc > 1 && std::strcmp(argv[1], kFirstOpeningFlag) == 0) {
        GoalsReporter opened([](const GoalsReporter&) { std::printf("first %.4f\n", notifyListOpens.first()); });
        benchmark::RunSpecifiedBenchmarks(&opened);
        benchmark::Shutdown();
        LocalCache::instance().closeDB();
        return 0;
    }
    GoalsReporter reporter([](const GoalsReporter& runs) {
        const double changeMs = runs.time("OneUnreadChange"), sortMs = runs.time("CopyAndSort");
        const double openMs = runs.time("NotifyListOpened"), readMs = runs.time("ReadTheSubjects");
        // Copying and sorting the list takes a fraction of a millisecond: a
        // multiple of it says nothing a user feels, the frame budget does.
        if (changeMs > 0 && sortMs > 0)
            std::printf("workbench: one unread change %.2f ms, %.1fx copying and sorting the store's list (%.3f ms)\n",
                changeMs, changeMs / sortMs, sortMs);
        if (changeMs > 0)
            reportGoal("workbench: one unread change to card, badge and list drawn", changeMs, 16, "ms");
        // Reading the subjects takes a few milliseconds: a multiple of it says
        // nothing a user feels; the first opening's and a later one's budgets do.
        if (openMs > 0 && readMs > 0)
            std::printf("workbench: notification list opened %.2f ms (median), %.1fx reading the subjects alone (%.2f ms)\n",
                openMs, openMs / readMs, readMs);
        if (notifyListOpens.count() > 1) {
            // This process's own first opening came after the benchmarks
            // before it.
            benchReportFreshProcesses("workbench: notification list, first opening of a fresh process to its first frame",
                { "--benchmark_filter=NotifyListOpenedColdToFirstFrame", kFirstOpeningFlag }, "first",
                100, "ms", notifyListOpens.first());
            reportGoal("workbench: notification list opened again to its first frame (median)", notifyListOpens.warmMedian(),
                16, "ms");
        }
        // Medians: the mean of 50 passes carries the first one, which is told
        // on its own (first_ms).
        const double appsMs = runs.counter("AppsReplyToStored", "median_ms"), parseMs = runs.counter("ParseTheAppsReply", "median_ms");
        // Parsing the reply alone takes a fraction of a millisecond: a
        // multiple of it says nothing the user feels, the frame budget does.
        if (appsMs > 0 && parseMs > 0) {
            std::printf("workbench: a 300-entry apps reply to the stored layout and the drawn card %.2f ms (median), "
                        "%.1fx parsing it alone (%.2f ms)\n", appsMs, appsMs / parseMs, parseMs);
            reportGoal("workbench: a 300-entry apps reply to the stored layout and the drawn card (median)", appsMs, 16, "ms");
        }
        if (const double move = runs.counter("DragAcross", "move_ms"); move > 0)
            reportGoal("workbench: one finger move of a drag across the full grid", move, 16, "ms");
        if (const double drop = runs.counter("DragAcross", "drop_ms"); drop > 0)
            reportGoal("workbench: the drop with its store write", drop, 50, "ms");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    LocalCache::instance().closeDB();
    return 0;
}
