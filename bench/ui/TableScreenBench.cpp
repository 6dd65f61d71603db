// Laying out and drawing a 20-row table screen to PNG, the cost every
// screenshot of a list screen pays. Goal: under 50 ms.
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        cell->textLabel()->setText("审批事项 " + std::to_string(ip.row + 1) + "：出差申请（北京—上海）");
        cell->detailTextLabel()->setText("2026-03-0" + std::to_string(ip.row % 9 + 1) + " 09:30 张三");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, const IndexPath&) override { return 60; }
};

// The screen as a list screen looks: navigation bar, 20 rows of two texts.
std::shared_ptr<Window> buildScreen(const std::shared_ptr<Rows>& rows)
{
    auto window = std::make_shared<Window>();
    auto screen = std::make_shared<ViewController>();
    screen->setTitle("待办");
    auto table = std::make_shared<TableView>(Rect(0, 0, 375, 603));
    table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row"); });
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    screen->view()->addSubview(table);
    screen->setEdgesForExtendedLayout(RectEdge::None);
    window->setRootViewController(NavigationController::create(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
}

// Layout and drawing only, without encoding the PNG.
void TableScreenLayoutAndDraw(benchmark::State& state)
{
    RunLoop::main().bindToCurrentThread();
    auto rows = std::make_shared<Rows>();
    for (auto _ : state) {
        auto window = buildScreen(rows);
        Canvas canvas(window->bounds().size, 2);
        ViewRenderer::draw(*window, canvas);
        benchmark::DoNotOptimize(canvas.scale());
    }
    state.counters["goal_ms"] = 50;
}

void TableScreenToPng(benchmark::State& state)
{
    RunLoop::main().bindToCurrentThread();
    std::string path = (std::filesystem::temp_directory_path() / "quorbel-bench-table.png").string();
    auto rows = std::make_shared<Rows>();
    for (auto _ : state) {
        auto window = buildScreen(rows);
        if (!ViewRenderer::writePng(*window, path))
            state.SkipWithError("cannot write the PNG");
    }
    std::filesystem::remove(path);
    state.counters["goal_ms"] = 50;
}

} // namespace

BENCHMARK(TableScreenLayoutAndDraw)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(TableScreenToPng)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
