// Laying out and drawing a 20-row table screen to PNG, the cost every
// screenshot of a list screen pays. Goal: under 50 ms. Each screen shows texts
// no screen before it showed, as a newly opened list does, so no label finds
// its size in the measuring caches. The screen is tall enough for the 20 rows.
#include "GoalsReporter.h"
#include "UiBench.h"

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

constexpr int kRows = 20;
constexpr double kRowHeight = 60;

// Feeds the table as data source and delegate. Its texts come from the screen's serial and the
// row, so nothing has to be stored per row.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Rows(int screen) : screen_(screen) { }

    int numberOfRows(TableView&, int) override { return kRows; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        // Screen 0 has items 1 to 20, screen 1 has 21 to 40. The ranges don't overlap as long as
        // each screen gets its own serial.
        int item = screen_ * kRows + ip.row + 1;
        cell->textLabel()->setText("审批事项 " + std::to_string(item) + "：出差申请（北京—上海）");
        // The day stays one digit, 1 to 9, to fit after the 0. The number at the end spreads the
        // items out: item 21 gives 166,299 and so 66299.
        cell->detailTextLabel()->setText(
            "2026-03-0" + std::to_string(ip.row % 9 + 1) + " 09:30 张三 #" + std::to_string(item * 7919 % 100000));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, const IndexPath&) override { return kRowHeight; }

private:
    int screen_;
};

// Holds the rows as well as the views, so the data source and delegate stay alive while the screen
// is in use.
struct ListScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows;
};

// The screen as a list screen looks: navigation bar, 20 rows of two texts.
ListScreen buildScreen(int serial)
{
    ListScreen s;
    s.rows = std::make_shared<Rows>(serial);
    s.window = std::make_shared<Window>();
    auto screen = std::make_shared<ViewController>();
    screen->setTitle("待办");
    screen->setEdgesForExtendedLayout(RectEdge::None);
    s.table = std::make_shared<TableView>(screen->view()->bounds());
    s.table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row"); });
    s.table->setDataSource(s.rows);
    s.table->setDelegate(s.rows);
    s.table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    screen->view()->addSubview(s.table);
    s.window->setRootViewController(NavigationController::create(screen));
    s.window->makeKeyAndVisible();
    // Lays the screen out here, so callers get one that is ready to draw or to ask for its visible
    // rows.
    s.window->layoutIfNeeded();
    return s;
}

// Shared by both benchmarks and raised before each use, so serial 0 stays with the check in
// prepareTableScreen.
int serial = 0;

// Layout and drawing only, without encoding the PNG.
void TableScreenLayoutAndDraw(benchmark::State& state)
{
    for (auto _ : state) {
        // Building the screen is timed too; the clock is not paused for it.
        auto screen = buildScreen(++serial);
        Canvas canvas(screen.window->bounds().size, 2);
        ViewRenderer::draw(*screen.window, canvas);
        benchmark::DoNotOptimize(canvas.scale());
    }
}

void TableScreenToPng(benchmark::State& state)
{
    std::string path = (std::filesystem::path(Sandbox::tmp()) / "table.png").string();
    for (auto _ : state) {
        auto screen = buildScreen(++serial);
        if (!ViewRenderer::writePng(*screen.window, path))
            benchFailed("table screen to PNG", "cannot write " + path);
    }
}

} // namespace

BENCHMARK(TableScreenLayoutAndDraw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(TableScreenToPng)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

// Has to run before the benchmarks, which build their windows for the screen size set here.
void prepareTableScreen()
{
    // 20 rows of 60 points need 1,200 under the two bars; a lower screen would show and draw
    // fewer.
    Screen::main().setSize(375, MainScreen::kStatusBarHeight + MainScreen::kNavigationBarHeight + kRows * kRowHeight);
    auto screen = buildScreen(0);
    auto shown = screen.table->indexPathsForVisibleRows().size();
    if (shown != std::size_t(kRows))
        benchFailed("table screen to PNG", "the screen shows " + std::to_string(shown) + " rows, not 20 (table "
                + std::to_string(int(screen.table->frame().size.height)) + " pt high)");
}

std::vector<UiGoal> tableScreenGoals()
{
    // The name has to match the registered benchmark, since main looks its time up by it. Layout
    // and drawing alone has no goal.
    return { { "TableScreenToPng", "20-row table screen (new texts) laid out, drawn and written to PNG", 50 } };
}
