// The board's own work on a board of 5,000 cards in 50 lists, each figure
// against a limit:
//  (a) a confirmed move's reload: the server's project replaces the shown
//      copy and every card's height is asked again, with the heights kept
//      from the reload before (goal: under 16 ms, one frame). The first,
//      cold reload that measures every title with the text engine is printed
//      beside it.
//  (c) one finger move or auto-scroll tick of a card dragged across 10
//      columns of 200 cards: the auto-scroll step, the switch's move of the
//      shown place, and every card place of the columns translated back to
//      the data for its height (goal: under 16 ms).
// Both stop short of the drawn frame: the board view that lays out and draws
// them comes with the board screens.
#include "BenchGoal.h"

#include "projects/KVDAutoScrollController.h"
#include "projects/KVDKanbanBoardData.h"
#include "projects/KVDKanbanDrag.h"
#include "tasks/KVDProject.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCell.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using BoardClock = std::chrono::steady_clock;
constexpr double kFrameMs = 16;
constexpr double kCardWidth = 335;

double boardMsSince(BoardClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BoardClock::now() - start).count();
}

std::shared_ptr<KVDProject> benchBoard(int lists, int perList)
{
    static const char* const kWords[] = { "首页", "改版", "接口", "联调", "测试", "发布", "设计", "评审", "文案", "优化", "Review", "API" };
    auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "5003" },
        { "leadersInfo", Json::array({ { { "id", "1001" } } }) } });
    Json boards = Json::array();
    for (int l = 0; l < lists; ++l) {
        Json board { { "id", "l" + std::to_string(l) }, { "title", "列表" + std::to_string(l) }, { "sequence", l + 1 },
                     { "tasks", Json::array() } };
        for (int t = 0; t < perList; ++t) {
            const int n = l * perList + t;
            std::string title;
            for (int w = 0; w <= n % 9; ++w)
                title += kWords[(n * 7 + w) % 12];
            board["tasks"].push_back({ { "id", std::to_string(100000 + n) }, { "title", title + " " + std::to_string(n) },
                                       { "priority", n % 3 } });
        }
        boards.push_back(board);
    }
    project->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(boards));
    return project;
}

double askEveryHeight(KVDKanbanBoardData& data)
{
    auto measure = [](const QRBTask& task, double width) {
        return QRBTaskCell::heightForTask(std::make_shared<QRBTask>(task), width);
    };
    double sum = 0;
    data.beginReload();
    for (std::size_t b = 0; b < data.numberOfLists(); ++b)
        for (std::size_t s = 0; s < data.numberOfSections(b); ++s)
            sum += data.heightForCard(KVDKanbanIndexPath::forCard(s, b), kCardWidth, measure);
    return sum;
}

void BM_ConfirmedMoveReload(benchmark::State& state)
{
    auto confirmed = benchBoard(50, 100);
    KVDKanbanBoardData data;
    data.setCurrentUserId("1001");
    data.setUiProject(confirmed);
    auto start = BoardClock::now();
    benchmark::DoNotOptimize(askEveryHeight(data));
    const double cold = boardMsSince(start);
    double best = 0;
    for (auto _ : state) {
        // The server confirms a move: its project replaces the shown copy.
        auto answered = confirmed->copy();
        answered->moveTaskFromWhichBoard(3, 10, 40, 0);
        start = BoardClock::now();
        data.setUiProject(answered);
        const double sum = askEveryHeight(data);
        const double ms = boardMsSince(start);
        benchmark::DoNotOptimize(sum);
        best = best == 0 ? ms : std::min(best, ms);
        state.SetIterationTime(ms / 1000);
    }
    std::printf("5,000 cards: first reload measuring every title %.1f ms, a confirmed move's reload %.2f ms\n", cold, best);
    reportGoal("a confirmed move's reload of 5,000 cards with heights kept (board data, before layout)", best, kFrameMs, "ms");
}
BENCHMARK(BM_ConfirmedMoveReload)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DragTick(benchmark::State& state)
{
    auto project = benchBoard(10, 200);
    KVDKanbanBoardData data;
    data.setCurrentUserId("1001");
    data.setUiProject(project);
    auto measure = [](const QRBTask& task, double width) {
        return QRBTaskCell::heightForTask(std::make_shared<QRBTask>(task), width);
    };
    askEveryHeight(data);
    auto count = [&](std::size_t b) { return data.numberOfSections(b); };
    KVDKanbanDrag drag(KVDKanbanIndexPath::forCard(50, 0));
    double worst = 0;
    std::size_t step = 0;
    for (auto _ : state) {
        const auto start = BoardClock::now();
        // The step, the switch one place on, and every shown card asked again.
        const auto offset = KVDAutoScrollController::steppedOffset({ double(step) * 8, 0 },
            KVDAutoScrollController::distanceForFrames({ 340, 100, 275, 80 }, { 0, 0, 375, 667 }, { 8, 8 }),
            KVDAutoScrollController::kAxisHorizontal, { 10 * 345.0, 667 }, { 375, 667 });
        benchmark::DoNotOptimize(offset);
        const std::size_t column = std::min<std::size_t>(9, step / 20);
        drag.setShown(KVDKanbanIndexPath::forCard(step % 200, column));
        double sum = 0;
        for (std::size_t b = 0; b < 10; ++b)
            for (std::size_t s = 0; s < drag.shownCount(b, data.numberOfSections(b)); ++s) {
                const auto shownPath = KVDKanbanIndexPath::forCard(s, b);
                if (drag.isPlaceholder(shownPath))
                    continue;
                sum += data.heightForCard(drag.adaptedIndexPath(shownPath, count), kCardWidth, measure);
            }
        benchmark::DoNotOptimize(sum);
        const double ms = boardMsSince(start);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        ++step;
    }
    std::printf("a card dragged across 10 columns of 200: slowest move or tick %.3f ms\n", worst);
    reportGoal("one move or tick of a card dragged across 10 columns of 200 (translation and heights, before layout)", worst,
               kFrameMs, "ms");
}
BENCHMARK(BM_DragTick)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
