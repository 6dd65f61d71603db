// The CRM statistics' charts at the sizes a year of daily figures reaches.
// (a) Four series of 2,500 values (10,000 points) from data to a drawn
//     canvas, against stroking the same polylines on the canvas alone: goal
//     at most 3 times; and one touch move (line test, markers, redraw) under
//     8 ms.
// (b) The ranking of 10,000 rows (CrmRankingBench.cpp).
// (c) A pie of 12 sectors redrawn for one drag move: under 4 ms.
#include "BenchGoal.h"
#include "BenchTime.h"
#include "CrmRankingBench.h"
#include "BenchTiming.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/charts/CrmPieChart.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ViewRenderer.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSeries = 4;
constexpr int kValues = 2500;
const platform::Rect kFrame { 0, 0, 375, 260 };

std::vector<std::vector<double>> figures()
{
    std::vector<std::vector<double>> all(kSeries);
    for (int s = 0; s < kSeries; ++s)
        for (int k = 0; k < kValues; ++k)
            all[s].push_back(50 + 40 * std::sin(k * 0.01 * (s + 1)) + s * 10);
    return all;
}

CrmLineChart::Series seriesOf(const std::vector<std::vector<double>>& all)
{
    CrmLineChart::Series data;
    for (const auto& values : all) {
        auto series = std::make_shared<platform::LineChartData>();
        series->itemCount = values.size();
        series->getData = [&values](std::size_t i) { return platform::LineChartDataItem { values[i] }; };
        series->inflexionPointStyle = 1;
        series->color = platform::Color::rgb(77, 186, 122);
        data.push_back(series);
    }
    return data;
}

// Data to pixels: the chart built, its curves computed, revealed and drawn.
std::shared_ptr<CrmLineChart> drawLineChart(const std::vector<std::vector<double>>& all)
{
    auto chart = std::make_shared<CrmLineChart>();
    chart->setFrame(kFrame);
    chart->setDuration(0);
    chart->setChartData(seriesOf(all));
    chart->strokeChart();
    platform::Canvas canvas(kFrame.size, 2);
    platform::ViewRenderer::draw(*chart, canvas);
    return chart;
}

// The chart's own points, as polylines.
std::vector<std::vector<platform::Point>> polylines;

// The same polylines stroked on the canvas alone.
void strokeOnly(const std::vector<std::vector<double>>&)
{
    platform::Canvas canvas(kFrame.size, 2);
    for (const auto& points : polylines) {
        platform::Path path;
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (k == 0)
                path.moveTo(points[k]);
            else
                path.lineTo(points[k]);
        }
        canvas.strokePath(path, platform::Color::rgb(77, 186, 122), 2);
    }
}

void LineChartDataToCanvas(benchmark::State& state)
{
    const auto all = figures();
    for (auto _ : state)
        benchmark::DoNotOptimize(drawLineChart(all));
}

void StrokePolylinesOnly(benchmark::State& state)
{
    const auto all = figures();
    polylines = drawLineChart(all)->pathPoints();
    for (auto _ : state)
        strokeOnly(all);
}

} // namespace

BENCHMARK(LineChartDataToCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(StrokePolylinesOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    const auto all = figures();
    polylines = drawLineChart(all)->pathPoints();
    // The chart and its yardstick taken in turn, so that both sides of a
    // run's ratio ran under the same load of the machine.
    const BenchRatio line = medianThreadRatio([&] { benchmark::DoNotOptimize(drawLineChart(all)); },
        [&] { strokeOnly(all); }, 21);
    std::printf("four series of 2,500 values: data to canvas %.2f ms, stroking the polylines %.2f ms (medians of 21 "
                "runs); load %s\n",
        line.workMs, line.yardstickMs, benchLoadAverage().c_str());
    reportGoal("four series of 2,500 values from data to a drawn canvas, times stroking the polylines alone", line.ratio,
        3, "x");

    auto chart = drawLineChart(all);
    if (chart->pathPoints().size() != kSeries || chart->pathPoints()[0].size() != kValues)
        benchFailed("the line chart", "not every value became a point");
    double x = 60;
    const double move = medianThreadMs([&] {
        platform::Touch touch;
        touch.windowLocation = { x, 120 };
        touch.view = chart;
        x += 3;
        chart->touchesMoved({ touch });
        platform::Canvas canvas(kFrame.size, 2);
        platform::ViewRenderer::draw(*chart, canvas);
    }, 15);
    reportGoal("a touch move over 10,000 points (line test, markers, redraw)", move, 8, "ms");

    CrmPieChart::Items items;
    for (int i = 0; i < 12; ++i)
        items.push_back({ 5.0 + i, platform::Color::rgb(20 * i, 120, 200 - 10 * i), "类别" + std::to_string(i + 1) });
    auto pie = std::make_shared<CrmPieChart>(kFrame, items);
    pie->setDuration(0);
    pie->strokeChart();
    platform::Touch start;
    start.windowLocation = { 300, 130 };
    start.view = pie;
    pie->touchesBegan({ start });
    double angle = 0;
    const double drag = medianThreadMs([&] {
        platform::Touch touch;
        angle += 0.05;
        touch.windowLocation = { 187.5 + 100 * std::cos(angle), 130 + 100 * std::sin(angle) };
        touch.view = pie;
        pie->touchesMoved({ touch });
        platform::Canvas canvas(kFrame.size, 2);
        platform::ViewRenderer::draw(*pie, canvas);
    }, 15);
    if (!pie->isRotating())
        benchFailed("the pie drag", "the disc did not turn");
    reportGoal("a pie of 12 sectors redrawn for one drag move", drag, 4, "ms");

    runRankingGoals();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
