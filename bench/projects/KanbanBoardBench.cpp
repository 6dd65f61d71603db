// The board on screen with 5,000 cards in 50 lists, each figure against a
// limit:
//  (a) a confirmed move's reload: the server's project replaces the shown
//      copy, the board reloads with the heights kept from the reload before,
//      lays out and draws the next frame (goal: under 16 ms, one frame). The
//      data's share alone (every card's height asked again) is printed
//      beside it.
//  (b) opening the board from the cached lists to its first drawn frame:
//      the first of a fresh process (goal: under 100 ms, the median of five
//      processes) and the median of the openings after it (goal: under
//      16 ms, one frame).
//  (c) a card dragged across 10 columns of 200 cards with edge auto-scroll:
//      each finger move and each 1/60 s tick (hit test, switch, batch update
//      of the tables, layout; goal: under 16 ms each).
#include "BenchDisplay.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDKanbanView.h"
#include "projects/KVDKanbanViewUIModel.h"
#include "projects/KVDTaskCardCell.h"
#include "support/TestHome.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCell.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fresh process started by the one that reports: the board's openings
// alone, the first of them printed.
constexpr const char* kFirstOpeningFlag = "--first-opening";

constexpr double kFrameMs = 16;
constexpr double kFirstOpenMs = 100;
constexpr double kCardWidth = 335;

// `salt` makes every title new to the text engine's caches.
std::shared_ptr<KVDProject> benchBoard(int lists, int perList, const std::string& salt = {})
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
            board["tasks"].push_back({ { "id", std::to_string(100000 + n) }, { "title", title + " " + std::to_string(n) + salt },
                                       { "priority", n % 3 } });
        }
        boards.push_back(board);
    }
    project->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(boards));
    return project;
}

// The board screen's part: a window, the board below the bar with its
// neighbours in sight, and its data source.
struct BoardScreen {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<KVDKanbanView> board;
    std::shared_ptr<KVDKanbanViewUIModel> model = std::make_shared<KVDKanbanViewUIModel>();

    explicit BoardScreen(const std::shared_ptr<KVDProject>& project)
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        const platform::Rect bounds = screen->view()->bounds();
        board = KVDKanbanView::create({ 15, 64, bounds.width() - 30, bounds.height() - 64 });
        board->setClipsToBounds(false);
        screen->view()->setBackgroundColor(platform::Color::rgb(0x2F, 0x4F, 0x4F));
        model->setCurrentUserId("1001");
        model->attachKanbanView(board);
        screen->view()->addSubview(board);
        model->setUiProject(project);
        model->reloadData();
    }
    ~BoardScreen() { window->setRootViewController(nullptr); }
    // Layout and the drawn frame, as the display draws it.
    void frame()
    {
        screen->view()->layoutIfNeeded();
        benchDrawFrame(*screen->view());
    }
    std::size_t cardsOnScreen() const
    {
        std::size_t n = 0;
        const platform::Rect shown = screen->view()->bounds();
        for (const auto& table : board->visibleTables())
            for (const auto& cell : table->visibleCells())
                n += shown.intersects(cell->convertRect(cell->bounds(), screen->view().get()));
        return n;
    }
};

void BM_ConfirmedMoveReload(benchmark::State& state)
{
    auto confirmed = benchBoard(50, 100);
    BoardScreen screen(confirmed);
    screen.frame();
    double med = 0, medData = 0;
    BenchRuns medRuns, medDataRuns;
    for (auto _ : state) {
        // The server confirms a move: its project replaces the shown copy.
        auto answered = confirmed->copy();
        answered->moveTaskFromWhichBoard(3, 10, 40, 0);
        auto start = BenchClock::now();
        screen.model->setUiProject(answered);
        screen.model->data().beginReload();
        for (std::size_t b = 0; b < screen.model->data().numberOfLists(); ++b)
            for (std::size_t s = 0; s < screen.model->data().numberOfSections(b); ++s)
                benchmark::DoNotOptimize(screen.model->data().heightForCard(KVDKanbanIndexPath::forCard(s, b), kCardWidth,
                    [](const QRBTask& task, double width) { return KVDTaskCardCell::heightForTask(std::make_shared<QRBTask>(task), width); }));
        const double data = benchMsSince(start);
        start = BenchClock::now();
        screen.model->setUiProject(answered);
        screen.model->reloadData();
        screen.frame();
        const double ms = benchMsSince(start);
        med = medRuns.add(ms);
        medData = medDataRuns.add(data);
        state.SetIterationTime(ms / 1000);
    }
    std::printf("5,000 cards: a confirmed move's reload to the drawn frame %.2f ms (the data's heights alone %.2f ms)\n", med, medData);
    reportGoal("a confirmed move's reload of 5,000 cards to the next drawn frame, heights kept", med, kFrameMs, "ms");
}
BENCHMARK(BM_ConfirmedMoveReload)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenBoard(benchmark::State& state)
{
    double med = 0, medLaidOut = 0, medTitles = 0;
    BenchRuns medRuns, medLaidOutRuns, medTitlesRuns;
    std::size_t onScreen = 0;
    int run = 0;
    for (auto _ : state) {
        // Titles the text engine has not seen, for the opening and for the
        // measure alike; the lists as the local cache gives them back.
        const auto cached = benchBoard(50, 100, " #" + std::to_string(run++));
        const auto titles = benchBoard(50, 100, " #" + std::to_string(run++));
        auto start = BenchClock::now();
        {
            BoardScreen screen(cached);
            screen.screen->view()->layoutIfNeeded();
            const double laidOut = benchMsSince(start);
            screen.frame();
            const double ms = benchMsSince(start);
            med = medRuns.add(ms);
            medLaidOut = medLaidOutRuns.add(laidOut);
            state.SetIterationTime(ms / 1000);
            onScreen = screen.cardsOnScreen();
        }
        // The least any opening does: the titles of the cards it shows,
        // measured at the card's text width.
        const platform::Font font = platform::Font::systemFont(15);
        start = BenchClock::now();
        std::size_t n = 0;
        for (const auto& list : titles->taskBoards()) {
            for (std::size_t t = 0; t < list->count() && n < onScreen; ++t, ++n)
                benchmark::DoNotOptimize(platform::measureText(list->getTaskSafelyForWhichTask(t)->taskName(), font, kCardWidth - 28));
            if (n >= onScreen)
                break;
        }
        const double measured = benchMsSince(start);
        medTitles = medTitlesRuns.add(measured);
    }
    std::printf("opening 5,000 cards in 50 lists: laid out %.2f ms, first drawn frame %.2f ms (median of %zu; the first "
                "of the process %.2f ms); measuring the %zu titles on screen %.3f ms\n",
                medLaidOut, med, medRuns.count(), medRuns.first(), onScreen, medTitles);
    // Measuring a dozen titles takes hundredths of a millisecond: a multiple
    // of it says nothing a user feels. The budgets are the user's: the first
    // opening of the process within 100 ms, later ones within a frame.
    if (benchStartedWith(kFirstOpeningFlag)) {
        std::printf("first %.4f\n", medRuns.first());
        return;
    }
    benchReportFreshProcesses("opening 5,000 cards from the cached lists to the first drawn frame, first of a fresh process",
        { "--benchmark_filter=^BM_OpenBoard/", kFirstOpeningFlag }, "first", kFirstOpenMs, "ms",
        medRuns.first());
    reportGoal("opening 5,000 cards from the cached lists to the first drawn frame, opened again (median of 5)",
               medRuns.warmMedian(), kFrameMs, "ms");
}
BENCHMARK(BM_OpenBoard)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DragTick(benchmark::State& state)
{
    testsupport::VirtualClock clock;
    BoardScreen screen(benchBoard(10, 200));
    screen.frame();
    auto cell = screen.board->cellForIndexPath(KVDKanbanIndexPath::forCard(2, 0));
    const platform::Point start = cell->convertPointToWindow({ cell->bounds().width() / 2, cell->bounds().height() / 2 });
    screen.window->sendTouch(platform::Touch::Phase::Began, start);
    clock.advance(1);
    screen.screen->view()->layoutIfNeeded();
    // Near the right edge the board slides on by itself, 8 points a tick.
    const double edge = screen.board->frame().maxX() - 4;
    double worstMove = 0, worstTick = 0;
    int step = 0;
    for (auto _ : state) {
        const double x = std::min(edge, start.x + 10 * (step + 1));
        const double y = start.y + 40 * std::sin(step / 7.0);
        auto begin = BenchClock::now();
        screen.window->sendTouch(platform::Touch::Phase::Moved, { x, y });
        screen.screen->view()->layoutIfNeeded();
        const double move = benchMsSince(begin);
        begin = BenchClock::now();
        clock.advance(1.0 / 60);
        screen.screen->view()->layoutIfNeeded();
        const double tick = benchMsSince(begin);
        worstMove = std::max(worstMove, move);
        worstTick = std::max(worstTick, tick);
        state.SetIterationTime((move + tick) / 1000);
        ++step;
    }
    const auto shown = screen.board->movingIndexPath();
    std::printf("a card dragged across 10 columns of 200: slowest move %.3f ms, slowest tick %.3f ms, now over column %zu\n",
                worstMove, worstTick, shown ? shown->whichBoard() : std::size_t(0));
    screen.window->sendTouch(platform::Touch::Phase::Ended, { edge, start.y });
    clock.advance(1);
    reportGoal("one finger move of a card dragged across 10 columns of 200 (hit test, switch, batch update, layout)", worstMove,
               kFrameMs, "ms");
    reportGoal("one 1/60 s auto-scroll tick of the same drag", worstTick, kFrameMs, "ms");
}
BENCHMARK(BM_DragTick)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The benchmarks read their own flags (the board's fresh processes): only the
// library's are taken out here.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
