// Redrawing a scrolling 20-row table in the desktop window: what one frame
// costs while a finger moves the list a few points a frame. A frame lays the
// table out, draws the key window, finds what changed against what the
// screen shows and sends those rectangles to the display server, which has
// answered before the frame counts as done. Goal: under 8 ms a frame at the
// median. The PNG renderer drawing the same frames at the same density gives
// the ratio of what the window adds.
//
// Without a display the benchmark starts its own (Xvfb, at the phone's
// density, on a free display number).
#include "BenchGoal.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/display/DisplayWindow.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Scrolls a 20-row table through one list of offsets twice, once through the window on the display
// and once through the PNG renderer, and compares the median frame times. main makes sure there is
// a display, then the benchmark library runs the one benchmark, which opens the window, builds the
// screen and works out the offsets. Both passes use the same screen and offsets, so their medians
// can be divided. The display has to be there before the window opens and has to outlast it.
extern char** environ;

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kWindowRows = 20;
constexpr double kWindowRowHeight = 60;
constexpr double kWindowStep = 8;  // points a frame
constexpr int kWindowSweeps = 4;   // down and up again, twice
constexpr double kWindowFrameLimitMs = 8;
constexpr const char* kWindowGoal = "window frame of a scrolling 20-row table (layout, draw, changed rectangles sent), median";

class WindowBenchRows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return kWindowRows; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        cell->textLabel()->setText("审批事项 " + std::to_string(ip.row + 1) + "：出差申请（北京—上海）");
        // The remainder keeps the day to one digit, as the fixed 0 before it needs: row 8 gives 09
        // and row 9 starts again at 01.
        cell->detailTextLabel()->setText("2026-03-0" + std::to_string(ip.row % 9 + 1) + " 09:30 张三");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, const IndexPath&) override { return kWindowRowHeight; }
};

struct WindowBenchScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<WindowBenchRows> rows;
};

WindowBenchScreen buildScreen()
{
    WindowBenchScreen s;
    s.rows = std::make_shared<WindowBenchRows>();
    s.window = std::make_shared<Window>();
    auto screen = std::make_shared<ViewController>();
    screen->setTitle("待办");
    screen->setEdgesForExtendedLayout(RectEdge::None);
    s.table = std::make_shared<TableView>(screen->view()->bounds());
    s.table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    s.table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row"); });
    s.table->setDataSource(s.rows);
    s.table->setDelegate(s.rows);
    screen->view()->addSubview(s.table);
    s.window->setRootViewController(NavigationController::create(screen));
    // The display draws the key window, so this comes before any frame. The layout after it
    // settles the table's size, from which sweepOffsets works out how far the list can scroll.
    s.window->makeKeyAndVisible();
    s.window->layoutIfNeeded();
    return s;
}

// The offsets of the frames: down the list and back, a step a frame.
std::vector<double> sweepOffsets(const TableView& table)
{
    const double end = std::max(0.0, table.maximumContentOffset().y);
    std::vector<double> offsets;
    // Even sweeps go down from 0, odd ones up from the end. With an end of 196 points a sweep has
    // 25 offsets: 0 to 192 going down, 196 to 4 going up. If the end is a multiple of the step,
    // the turn repeats an offset.
    for (int sweep = 0; sweep < kWindowSweeps; ++sweep) {
        for (double y = 0; y <= end; y += kWindowStep)
            offsets.push_back(sweep % 2 ? end - y : y);
    }
    return offsets;
}

// Sorts its own copy, so the caller's values keep their order. The index is p times the count,
// rounded down: of 100 values the median is v[50], the upper of the middle two, and p90 is v[90].
// The bound keeps p = 1 from reading past the end.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_WindowTableScroll(benchmark::State& state)
{
    auto display = DisplayWindow::open();
    if (!display)
        benchFailed(kWindowGoal, "no window could be opened");
    for (auto _ : state) {
        auto screen = buildScreen();
        const auto offsets = sweepOffsets(*screen.table);
        // Four sweeps reach 100 frames only with 25 offsets each, so the list has to scroll at
        // least 192 points.
        if (offsets.size() < 100)
            benchFailed(kWindowGoal, "the table does not scroll (" + std::to_string(offsets.size()) + " frames)");
        // Drawn before the clock starts, so that the cost of showing the whole screen for the
        // first time is in no figure.
        display->drawFrame();

        std::vector<double> window, renderer;
        std::size_t rects = 0;
        for (double y : offsets) {
            auto start = Clock::now();
            screen.table->setContentOffset({ 0, y });
            rects += display->drawFrame();
            window.push_back(millisecondsSince(start));
            display->pumpEvents();
        }
        for (double y : offsets) {
            auto start = Clock::now();
            screen.table->setContentOffset({ 0, y });
            // This pass does not go through drawFrame, so the layout is asked for here and counts
            // in the time, as does making a new canvas for each frame.
            screen.window->layoutIfNeeded();
            Canvas canvas(screen.window->bounds().size, display->scale());
            ViewRenderer::draw(*screen.window, canvas);
            benchmark::DoNotOptimize(canvas.scale());
            renderer.push_back(millisecondsSince(start));
        }
        if (rects == 0)
            benchFailed(kWindowGoal, "no frame sent anything to the screen");

        const double median = percentile(window, 0.5);
        const double rendererMedian = percentile(renderer, 0.5);
        state.SetIterationTime(median / 1000);
        state.counters["frames"] = double(window.size());
        state.counters["renderer_ms"] = rendererMedian;
        std::printf("window %.0fx%.0f pixels: %zu frames, median %.2f ms, p90 %.2f ms; PNG renderer's drawing of the same "
                    "frames median %.2f ms; ratio %.2f\n",
            display->pixelSize().width, display->pixelSize().height, window.size(), median, percentile(window, 0.9),
            rendererMedian, rendererMedian > 0 ? median / rendererMedian : 0.0);
        reportGoal(kWindowGoal, median, kWindowFrameLimitMs, "ms");
    }
}
// One iteration already holds the frames of both passes. The time it reports is the median window
// frame set by hand, in seconds, not how long the iteration took.
BENCHMARK(BM_WindowTableScroll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A display of the benchmark's own when none is there; ended with it.
struct OwnDisplay {
    OwnDisplay()
    {
        if (DisplayWindow::isDisplayPresent())
            return;
        // Xvfb writes the display number it chose, and a newline, to the descriptor given after
        // -displayfd. The child inherits the pipe's write end for that.
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::vector<std::string> args { "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "800x1400x24", "-dpi",
            "192", "-nolisten", "tcp" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
        ::close(ready[1]);
        // This process has closed its write end, so if Xvfb dies without answering, the read meets
        // the end of the pipe at once instead of waiting out the 30 seconds. An answer of 99 and a
        // newline becomes DISPLAY :99.
        std::string number;
        char c = 0;
        pollfd watch { ready[0], POLLIN, 0 };
        while (pid > 0 && ::poll(&watch, 1, 30'000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty())
            benchFailed(kWindowGoal, "no display, and Xvfb did not start one (scripts/setup installs it)");
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        std::printf("no display: the window opens on Xvfb at :%s\n", number.c_str());
    }
    ~OwnDisplay()
    {
        // Only a server started here has a positive pid. Waiting for it after the signal leaves no
        // dead child behind.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

} // namespace

int main(int argc, char** argv)
{
    // Declared first, so DISPLAY is set before a window opens and the server is ended after
    // everything else in main is gone.
    OwnDisplay display;
    testsupport::TempHome home;
    RunLoop::main().bindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
