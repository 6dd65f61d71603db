/*
 * Checks the line, pie, bar and funnel charts by their computed geometry, labels and touch
 * results, and by pixels where the drawing itself matters. A test sets the data, calls strokeChart
 * to build labels and shapes, and then reads them back or sends touches. Reveals and morphs need
 * time, so the run loop is advanced past one second before a final picture is compared. Figures
 * that are negative, not finite or missing run through the tables, because each chart must still
 * give a finite layout for them.
 */
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/charts/CrmFunnelChart.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/charts/CrmLineChartCirclePoint.h"
#include "crm/statistics/charts/CrmPieChart.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/charts/BarView.h"

namespace {

using platform::Point;
using platform::Rect;

// The values are copied into the callback, because the chart may ask for them long after the
// caller's vector is gone. The index is not checked, so it has to stay below itemCount.
std::shared_ptr<platform::LineChartData> series(std::vector<double> values, unsigned style = 1)
{
    auto data = std::make_shared<platform::LineChartData>();
    data->itemCount = values.size();
    data->getData = [values](std::size_t i) { return platform::LineChartDataItem { values[i] }; };
    data->inflexionPointStyle = style;
    data->color = platform::Color::rgb(10, 20, 30);
    return data;
}

std::vector<std::string> texts(const std::vector<std::shared_ptr<platform::ChartLabel>>& labels)
{
    std::vector<std::string> out;
    for (const auto& label : labels)
        out.push_back(label->text());
    return out;
}

// Start and current position are the same in each touch made here. A drag is therefore a Began
// followed by Moved calls, and the chart has to remember where the drag started.
platform::Touch touchAt(const std::shared_ptr<platform::View>& view, Point p, platform::Touch::Phase phase)
{
    platform::Touch touch;
    touch.phase = phase;
    touch.windowLocation = view->convertPointToWindow(p);
    touch.startWindowLocation = touch.windowLocation;
    touch.view = view;
    return touch;
}

// Writes each delegate call down as a short text, so one comparison covers which calls came, with
// what indexes and in what order.
struct Recorder : platform::ChartDelegate {
    std::vector<std::string> calls;
    void userClickedOnLinePoint(Point, std::int64_t line) override { calls.push_back("line " + std::to_string(line)); }
    void userClickedOnLineKeyPoint(Point, std::int64_t line, std::int64_t index) override
    {
        calls.push_back("key " + std::to_string(line) + " " + std::to_string(index));
    }
    void userClickedOnBarAtIndex(std::int64_t index) override { calls.push_back("bar " + std::to_string(index)); }
    void userClickedOnBarAtIndexAtPoint(std::int64_t index, Point) override
    {
        calls.push_back("barAt " + std::to_string(index));
    }
    void userClickedOnPieIndexItem(std::int64_t index) override { calls.push_back("pie " + std::to_string(index)); }
};

class CrmChartsTest : public apptest::AppTest {
protected:
    // Lives as long as the test. Time then passes through RunLoop::main().advance and not by
    // waiting.
    testsupport::VirtualClock clock;
};

// The top is the greatest value times 1.1, or 5.5 when there is nothing above 0, and the bottom is
// the least value. Five equal steps are then rounded: -10 to 55 goes by 13, and 0 to 5.5 by 1.1,
// whose last label 5.5 reads 6. From -6 to 8.8 the third label is -0.08, which must read 0.
TEST_F(CrmChartsTest, LineYLabelsFollowTheRange)
{
    struct Case {
        const char* name;
        std::vector<std::vector<double>> values;
        std::vector<std::string> labels;
        double min, max;
    } cases[] = {
        { "all zeros", { { 0, 0, 0 } }, { "0", "1", "2", "3", "4", "6" }, 0, 5.5 },
        { "up to 100", { { 0, 50, 100 } }, { "0", "22", "44", "66", "88", "110" }, 0, 110 },
        { "20 to 100", { { 20, 60, 100 } }, { "20", "38", "56", "74", "92", "110" }, 20, 110 },
        { "empty", { {} }, { "0", "1", "2", "3", "4", "6" }, 0, 5.5 },
        { "no series", {}, { "0", "1", "2", "3", "4", "6" }, 0, 5.5 },
        { "negative", { { -10, 50 } }, { "-10", "3", "16", "29", "42", "55" }, -10, 55 },
        { "a step through zero reads 0, not -0", { { -6, 8 } }, { "-6", "-3", "0", "3", "6", "9" }, -6, 8.8 },
        { "NaN and infinities read as 0", { { NAN, INFINITY, -INFINITY } }, { "0", "1", "2", "3", "4", "6" }, 0, 5.5 },
    };
    for (const auto& c : cases) {
        auto chart = std::make_shared<CrmLineChart>();
        chart->setFrame({ 0, 0, 320, 200 });
        CrmLineChart::Series data;
        for (const auto& v : c.values)
            data.push_back(series(v));
        chart->setChartData(data);
        chart->strokeChart();
        EXPECT_EQ(texts(chart->yChartLabels()), c.labels) << c.name;
        EXPECT_NEAR(chart->yValueMin(), c.min, 1e-3) << c.name;
        EXPECT_NEAR(chart->yValueMax(), c.max, 1e-3) << c.name;
        for (const auto& points : chart->pathPoints())
            for (const auto& p : points) {
                // One point of slack at the top, since the points' coordinates are cut to whole
                // numbers.
                EXPECT_GE(p.y, chart->chartMargin() - 1) << c.name << " stays inside the plot";
                EXPECT_LE(p.y, chart->chartMargin() + chart->chartCavanHeight()) << c.name;
            }
    }
}

// Twelve values leave eleven gaps of 250 / 11 = 22.7 points. Point 2 lies at 45 + 45.45 = 90.45,
// cut to 90, and its value 100 at 165 - 118.18 = 46.82, cut to 46. The second series has a single
// value, which the gap arithmetic must survive without dividing by zero.
TEST_F(CrmChartsTest, LinePointsControlPointsAndMarkers)
{
    auto chart = std::make_shared<CrmLineChart>();
    chart->setFrame({ 0, 0, 320, 200 });  // W 250, H 130, left 45
    std::vector<std::string> months;
    for (int i = 1; i <= 12; ++i)
        months.push_back(std::to_string(i));
    chart->setXLabels(months);
    std::vector<double> values { 0, 50, 100, 50, 0, 0, 0, 0, 0, 0, 0, 0 };
    chart->setChartData({ series(values), series({ 7 }) });
    chart->strokeChart();
    const auto& p = chart->pathPoints()[0];
    ASSERT_EQ(p.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(p[k].x, std::trunc(45 + k * 250.0 / 11)) << k;
        // Left edge and width are cut separately before the centre is taken: label 0 starts at 33
        // and is 22 wide, so its centre is 44, not 45.
        EXPECT_EQ(chart->xChartLabels()[k]->center().x, std::trunc(45 + k * 250.0 / 11 - 250.0 / 22) + std::trunc(250.0 / 11) / 2);
    }
    EXPECT_EQ(p[2], (Point { 90, std::trunc(35 + 130 - 100 / 110.0 * 130) }));
    const auto& seg = chart->curveSegments()[0][1];  // from P(1) to P(2)
    EXPECT_EQ(seg.start, p[1]);
    EXPECT_EQ(seg.end, p[2]);
    // Each control point leaves its end along the line between that end's two neighbours, by 0.02
    // of their distance. From point 1 that is 67 + (90 - 45) * 0.02 = 67.9.
    EXPECT_NEAR(seg.control1.x, p[1].x + (p[2].x - p[0].x) * 0.02, 1e-9);
    EXPECT_NEAR(seg.control2.y, p[2].y - (p[3].y - p[1].y) * 0.02, 1e-9);
    // Eleven segments with two ends each.
    EXPECT_EQ(chart->endPointsOfPath()[0].size(), 22u);
    // One value: one point at the left edge, no curve, its marker there.
    EXPECT_EQ(chart->pathPoints()[1], (std::vector<Point> { { 45, std::trunc(35 + 130 - 7 / 110.0 * 130) } }));
    EXPECT_TRUE(chart->curveSegments()[1].empty());
    ASSERT_TRUE(chart->points()[1]);
    EXPECT_EQ(chart->points()[1]->center(), chart->pathPoints()[1][0]);
    // A marker starts on the last point of its series.
    EXPECT_EQ(chart->points()[0]->center(), p[11]);
    chart->moveHighlightedPointToIndex(2);
    EXPECT_EQ(chart->points()[0]->center(), p[2]);
    EXPECT_EQ(chart->points()[1]->center(), chart->pathPoints()[1][0]) << "no point 2: the marker stays";

    // The reveal's final value is set at once; the shown one after the duration.
    EXPECT_LT(chart->shownStrokeEnd(0), 1);
    platform::RunLoop::main().advance(1.1);
    EXPECT_EQ(chart->shownStrokeEnd(0), 1);

    auto legend = chart->getLegendWithMaxWidth(300);
    ASSERT_TRUE(legend);
    // Two subviews for each of the two series. A chart without data has no legend at all.
    EXPECT_EQ(legend->subviews().size(), 4u);
    EXPECT_FALSE(std::make_shared<CrmLineChart>()->getLegendWithMaxWidth(300));
}

// The chart's pixels at twice the point size.
std::vector<std::uint32_t> drawnPixels(const platform::View& view)
{
    platform::Canvas canvas(view.bounds().size, 2);
    platform::ViewRenderer::draw(view, canvas);
    const auto px = canvas.pixels();
    std::vector<std::uint32_t> out;
    // Copied row by row and only to the width, because the stride may be longer and the padding
    // would spoil the comparison.
    for (int y = 0; y < px.height; ++y)
        out.insert(out.end(), px.data + std::size_t(y) * px.stride, px.data + std::size_t(y) * px.stride + std::size_t(px.width));
    return out;
}

// A chart that has been touched, morphed and resized must end with the same pixels as a new chart
// given the final state at once. Any curve kept from an earlier drawing would show up as a
// difference.
TEST_F(CrmChartsTest, LineCurvesDrawnAgainFollowNewDataAndSize)
{
    const std::vector<double> first { 10, 80, 30, 60 };
    const std::vector<double> second { 90, 20, 70, 5 };
    auto fresh = [&](const std::vector<double>& values, Rect frame) {
        auto chart = std::make_shared<CrmLineChart>();
        chart->setFrame(frame);
        chart->setChartData({ series(values), series({ 40, 40, 40, 40 }, 0) });
        chart->strokeChart();
        // Lets the reveal end, so that two charts are compared at rest.
        platform::RunLoop::main().advance(1.1);
        return chart;
    };
    auto chart = fresh(first, { 0, 0, 320, 200 });
    const auto once = drawnPixels(*chart);
    EXPECT_EQ(drawnPixels(*chart), once) << "drawn again unchanged";
    chart->touchesBegan({ touchAt(chart, chart->pathPoints()[0][1], platform::Touch::Phase::Began) });
    EXPECT_NE(drawnPixels(*chart), once) << "the marker moved";

    // New values morph in; once still, the chart shows them, not the
    // curves it drew before.
    chart->updateChartData({ series(second), series({ 40, 40, 40, 40 }, 0) });
    // Drawn in the middle of the morph with the result dropped: a picture kept from this moment
    // must not survive into the final one.
    drawnPixels(*chart);
    platform::RunLoop::main().advance(1.1);
    // The touch above left this marker on point 1, while a new chart starts on its last point, so
    // both are set to 3.
    chart->moveHighlightedPointToIndex(3);
    auto other = fresh(second, { 0, 0, 320, 200 });
    other->moveHighlightedPointToIndex(3);
    EXPECT_EQ(drawnPixels(*chart), drawnPixels(*other)) << "after new values";

    // A new size, and data set afresh.
    chart->setFrame({ 0, 0, 360, 220 });
    chart->setChartData({ series(first), series({ 40, 40, 40, 40 }, 0) });
    chart->strokeChart();
    platform::RunLoop::main().advance(1.1);
    auto bigger = fresh(first, { 0, 0, 360, 220 });
    // No marker is moved this time: the old chart's was left on index 3, which is also the last of
    // the four points, where the new one starts.
    EXPECT_EQ(drawnPixels(*chart), drawnPixels(*bigger)) << "after new data and size";
}

// The line is found by distance and the category by x alone. With y at 0 and x halfway between
// points 0 and 1, the second point is nearer on the plane, yet the tie in x gives 0; one point
// further right gives 1.
TEST_F(CrmChartsTest, LineTouchTestsPickTheLineAndTheNearestCategory)
{
    auto chart = std::make_shared<CrmLineChart>();
    chart->setFrame({ 0, 0, 320, 200 });
    auto recorder = std::make_shared<Recorder>();
    chart->setDelegate(recorder);
    chart->setChartData({ series({ 0, 100, 0 }), series({ 50, 50, 50 }) });
    chart->strokeChart();
    const auto& p0 = chart->pathPoints()[0];
    const auto& p1 = chart->pathPoints()[1];
    struct Case {
        const char* name;
        Point at;
        std::int64_t line;
        std::int64_t key;
    } cases[] = {
        { "on the flat line", { p1[0].x + 30, p1[0].y + 4 }, 1, 0 },
        { "far from both", { p0[0].x + 5, p0[0].y + 20 }, -1, 0 },
        { "exact tie between categories takes the left", { (p0[0].x + p0[1].x) / 2, 0 }, -1, 0 },
        { "nearer the middle", { (p0[0].x + p0[1].x) / 2 + 1, 0 }, -1, 1 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chart->lineIndexNear(c.at), c.line) << c.name;
        EXPECT_EQ(chart->keyPointIndexNear(c.at), c.key) << c.name;
    }
    // One touch makes two calls, first the line that was hit, then the key point. Its y is 3
    // points from the flat line, and the key call carries 0 as its line here. The markers of both
    // series move to the category.
    chart->touchesBegan({ touchAt(chart, { p0[2].x - 1, p1[2].y + 3 }, platform::Touch::Phase::Began) });
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "line 1", "key 0 2" }));
    EXPECT_EQ(chart->points()[0]->center(), p0[2]);
    EXPECT_EQ(chart->points()[1]->center(), p1[2]);
}

// Angles run clockwise from three o'clock and the sectors start at twelve, which is 270. With
// values 1, 1 and 2 the first sector covers 270 to 360, so 300 falls in it and 10 in the second.
TEST_F(CrmChartsTest, PieSharesAnglesTextsAndTaps)
{
    using Item = platform::PieChartDataItem;
    auto pie = std::make_shared<CrmPieChart>(Rect { 0, 0, 300, 200 },
        CrmPieChart::Items { Item { 1, platform::Color::black(), "甲" }, Item { 1, platform::Color::black(), "乙" },
            Item { 2, platform::Color::black(), std::nullopt } });
    // Half the shorter side less 10: 200 / 2 - 10.
    EXPECT_EQ(pie->outerCircleRadius(), 90);
    EXPECT_EQ(pie->endPercentages(), (std::vector<double> { 0.25, 0.5, 1 }));
    EXPECT_EQ(pie->textForDescriptionLabelAtIndex(0), "25.0%\n甲");
    EXPECT_EQ(pie->textForDescriptionLabelAtIndex(2), "50.0%");
    EXPECT_DOUBLE_EQ(pie->angleForPoint({ 150, 10 }), 270);   // twelve o'clock
    EXPECT_DOUBLE_EQ(pie->angleForPoint({ 290, 100 }), 360);  // three o'clock
    EXPECT_DOUBLE_EQ(pie->angleForPoint({ 150, 190 }), 90);   // six o'clock
    // The first sector spans twelve to three o'clock.
    EXPECT_EQ(pie->itemIndexForAngle(300), 0);
    EXPECT_EQ(pie->itemIndexForAngle(10), 1);
    auto recorder = std::make_shared<Recorder>();
    pie->setDelegate(recorder);
    pie->didTouchAt({ 200, 60 });
    EXPECT_EQ(pie->indexHighlight(), 0);
    // A second tap on the same sector takes the highlight away but is still reported to the
    // delegate.
    pie->didTouchAt({ 200, 60 });
    EXPECT_EQ(pie->indexHighlight(), -1);
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "pie 0", "pie 0" }));

    // Shares of 3 % are not written; absolute values round.
    pie->setItems({ Item { 3, {}, "a" }, Item { 10, {}, "b" }, Item { 87, {}, "c" } });
    // 3 of 100 is too small a share to be written, while 10 of 100 is.
    EXPECT_EQ(pie->textForDescriptionLabelAtIndex(0), "");
    EXPECT_EQ(pie->textForDescriptionLabelAtIndex(1), "10.0%\nb");
    pie->setShowAbsoluteValues(true);
    pie->setItems({ Item { 12.6, {}, std::nullopt }, Item { 1, {}, std::nullopt } });
    EXPECT_EQ(pie->textForDescriptionLabelAtIndex(0), "13");

    // Negatives count as 0, a total of 0 selects and writes nothing.
    pie->setItems({ Item { -5, {}, "x" }, Item { 5, {}, "y" } });
    // The -5 must not reduce the total, or the 5 would be measured against 0.
    EXPECT_EQ(pie->endPercentages(), (std::vector<double> { 0, 1 }));
    EXPECT_EQ(pie->itemIndexForAngle(300), 1);
    pie->setItems({ Item { 0, {}, "x" }, Item { NAN, {}, "y" } });
    EXPECT_EQ(pie->endPercentages(), (std::vector<double> { 0, 0 }));
    EXPECT_EQ(pie->textForDescriptionLabelAtIndex(0), "");
    EXPECT_EQ(pie->itemIndexForAngle(300), -1);

    // A drag beyond 8 points turns the disc and selects nothing.
    pie->setItems({ Item { 1, {}, "a" }, Item { 1, {}, "b" } });
    pie->strokeChart();
    recorder->calls.clear();
    pie->touchesBegan({ touchAt(pie, { 250, 100 }, platform::Touch::Phase::Began) });
    // From (250, 100) to (150, 190) is about 134 points, well past the 8 that separate a tap from
    // a drag.
    pie->touchesMoved({ touchAt(pie, { 150, 190 }, platform::Touch::Phase::Moved) });
    EXPECT_TRUE(pie->isRotating());
    // Moving to the same point again leaves an angle of 0, so the angle is the turn of the latest
    // move and not the sum of the drag.
    pie->touchesMoved({ touchAt(pie, { 150, 190 }, platform::Touch::Phase::Moved) });
    EXPECT_DOUBLE_EQ(pie->rotationAngle(), 0);
    pie->touchesEnded({ touchAt(pie, { 150, 190 }, platform::Touch::Phase::Ended) });
    EXPECT_TRUE(recorder->calls.empty());

    // Both legend styles.
    pie->setLegendStyle(platform::ChartView::kLegendStyleStacked);
    auto stacked = pie->getLegendWithMaxWidth(200);
    pie->setLegendStyle(platform::ChartView::kLegendStyleSerial);
    auto serial = pie->getLegendWithMaxWidth(200);
    ASSERT_TRUE(stacked && serial);
    EXPECT_EQ(stacked->subviews()[3]->frame().x(), 16);
    EXPECT_GT(stacked->subviews()[3]->frame().y(), 0);
    // A third of the 168 points left is 56, so the view stands at 56 * 2 + 16 = 128 in the first
    // row. Stacked, it keeps x 16 and moves down.
    EXPECT_EQ(serial->subviews()[3]->frame().x(), std::trunc((200 - 32) / 3.0) * 2 + 16);
    EXPECT_EQ(serial->subviews()[3]->frame().y(), 0);
    EXPECT_FALSE(std::make_shared<CrmPieChart>(Rect { 0, 0, 10, 10 }, CrmPieChart::Items {})->getLegendWithMaxWidth(100));
}

// Without maxima the scale ends at the greatest value, raised to an even number (7 to 8, 5 to 6),
// and a bar's grade is 1 for a positive value and 0 otherwise. With maxima the greatest one counts
// and the grade is value by maximum, held at 1: 3 of 10 is 0.3, 7 of 4 is 1.
TEST_F(CrmChartsTest, BarScaleGradesLabelsAndZones)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        std::optional<std::vector<double>> maxima;
        std::int64_t top;
        std::int64_t intervals;
        std::vector<double> grades;
    } cases[] = {
        { "all zero", { 0, 0 }, std::nullopt, 5, 4, { 0, 0 } },
        { "maxima", { 3, 7 }, std::vector<double> { 10, 4 }, 10, 4, { 0.3, 1 } },
        { "greatest 7 rounds up", { 7, 1 }, std::nullopt, 8, 4, { 1, 1 } },
        { "five distinct", { 1, 2, 3, 4, 5 }, std::nullopt, 6, 6, { 1, 1, 1, 1, 1 } },
        { "negative draws empty", { -4, 2 }, std::nullopt, 2, 4, { 0, 1 } },
        { "short maxima read 0", { 3, 2 }, std::vector<double> { 6 }, 6, 4, { 0.5, 1 } },
        { "NaN and infinity read 0", { NAN, INFINITY }, std::nullopt, 5, 4, { 0, 0 } },
        { "a huge figure is held at the largest scale", { 1e300, 1 }, std::nullopt, 1000000000000000, 4, { 1, 1 } },
    };
    for (const auto& c : cases) {
        auto chart = std::make_shared<CrmBarChart>(Rect { 0, 0, 318, 230 });
        std::vector<std::string> labels(c.values.size(), "月份");
        chart->setXLabels(labels);
        chart->setYValues(c.values);
        chart->setYMaxValues(c.maxima);
        chart->setShowChartBorder(true);
        // Stroked twice on purpose: the counts below fail if the second pass adds labels or bars
        // to the first instead of replacing them.
        chart->strokeChart();
        chart->strokeChart();
        EXPECT_EQ(chart->yValueMax(), c.top) << c.name;
        EXPECT_EQ(chart->yLabelSum(), c.intervals) << c.name;
        // One label more than intervals, because both ends of the scale are written.
        EXPECT_EQ(chart->yChartLabels().size(), static_cast<std::size_t>(c.intervals + 1)) << c.name;
        ASSERT_EQ(chart->bars().size(), c.grades.size()) << c.name;
        for (std::size_t i = 0; i < c.grades.size(); ++i)
            EXPECT_NEAR(chart->bars()[i]->grade(), c.grades[i], 1e-6) << c.name << " bar " << i;
        EXPECT_TRUE(chart->borderLine()) << c.name;
    }
    auto chart = std::make_shared<CrmBarChart>(Rect { 0, 0, 318, 230 });
    chart->setXLabels({ "一二三四五六", "一二三四", "x" });
    chart->setYValues({ 3, 7, 1 });
    chart->setYMaxValues(std::vector<double> { 10, 4, 0 });
    chart->strokeChart();
    // Top first, in steps of 2.5. The halves go to the even number, so 7.5 reads 8 and 2.5 reads
    // 2.
    EXPECT_EQ(texts(chart->yChartLabels()), (std::vector<std::string> { "10", "8", "5", "2", "0" }));
    // Names longer than four characters are cut to four and marked with dots; exactly four stay
    // whole.
    EXPECT_EQ(chart->xChartLabels()[0]->text(), "一二三四...");
    EXPECT_EQ(chart->xChartLabels()[1]->text(), "一二三四");
    const double C = 230 - 30 - 20;
    // A bar is as high as the larger of its value and its maximum on the scale of 10. The first
    // has 10 and fills the 180 points; the second has 7 over a maximum of 4 and takes 126.
    EXPECT_DOUBLE_EQ(chart->bars()[0]->frame().height(), C);
    EXPECT_DOUBLE_EQ(chart->bars()[1]->frame().height(), C * 0.7);
    auto beyond = std::make_shared<CrmBarChart>(Rect { 0, 0, 318, 230 });
    beyond->setXLabels({ "a" });
    beyond->setYValues({ 1e300 });
    beyond->strokeChart();
    EXPECT_DOUBLE_EQ(beyond->bars()[0]->frame().height(), C) << "a figure beyond the scale fills the plot";
    // Zones: from a bar's left edge to the next bar's left edge.
    const double col = chart->xLabelWidth();
    const double left0 = chart->barXPositionForIndex(0, chart->finalBarWidth());
    // The gap after a bar belongs to that bar. Left of the first bar and past the third column
    // there is none, which reads as -1.
    EXPECT_EQ(chart->barIndexAt({ left0 - 1, 50 }), -1);
    EXPECT_EQ(chart->barIndexAt({ left0 + 1, 50 }), 0);
    EXPECT_EQ(chart->barIndexAt({ left0 + col - 1, 50 }), 0);
    EXPECT_EQ(chart->barIndexAt({ left0 + col + 1, 50 }), 1);
    EXPECT_EQ(chart->barIndexAt({ left0 + 3 * col + 1, 50 }), -1);
    auto recorder = std::make_shared<Recorder>();
    chart->setDelegate(recorder);
    chart->setHightlightColor(platform::Color::rgb(255, 0, 0));
    chart->touchesBegan({ touchAt(chart, { left0 + col + 1, 50 }, platform::Touch::Phase::Began) });
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "bar 1", "barAt 1" }));
    EXPECT_EQ(chart->bars()[1]->barColor(), platform::Color::rgb(255, 0, 0));

    // No labels: no columns and nothing divided by zero.
    auto empty = std::make_shared<CrmBarChart>(Rect { 0, 0, 318, 230 });
    empty->setXLabels({});
    empty->setYValues({});
    empty->strokeChart();
    EXPECT_TRUE(empty->bars().empty());
    EXPECT_TRUE(empty->yChartLabels().empty());

    // xLabelSkip 3 of 12 shows 2, 5, 8, 11; horizontal label column a fifth.
    auto skip = std::make_shared<CrmBarChart>(Rect { 0, 0, 318, 230 });
    skip->setXLabelSkip(3);
    skip->setXLabels(std::vector<std::string>(12, "m"));
    EXPECT_EQ(skip->xChartLabels().size(), 4u);
    auto horizontal = std::make_shared<CrmBarChart>(Rect { 0, 0, 300, 200 });
    horizontal->setIsHorizontal(true);
    horizontal->setXLabels({ "a", "b" });
    horizontal->setYValues({ 1, 2 });
    horizontal->strokeChart();
    EXPECT_EQ(horizontal->finalXLabelWidth(), 60);
    EXPECT_EQ(horizontal->bars()[0]->frame().x(), 60);
}

// Each percentage is what lies beyond a stage divided by that stage and everything beyond it, over
// the first five values; the sixth is left out. For 10, 6, 3, 1, 0 the first is 10 / 20 and the
// second 4 / 10. Negatives count as 0, so 12, -3, 5, 2, -1 starts with 7 / 19 = 36.84%. A list
// shorter than six expects 0.00% throughout.
TEST_F(CrmChartsTest, FunnelPercentagesStagesAndHighlight)
{
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> percents;
    } cases[] = {
        { { "10", "6", "3", "1", "0", "4" }, { "50.00%", "40.00%", "25.00%", "0.00%", "0.00%" } },
        { { "0", "0", "0", "0", "0", "9" }, { "0.00%", "0.00%", "0.00%", "0.00%", "0.00%" } },
        { { "nan", "inf", "3" }, { "0.00%", "0.00%", "0.00%", "0.00%", "0.00%" } },
        { {}, { "0.00%", "0.00%", "0.00%", "0.00%", "0.00%" } },
        { { "12", "-3", "5", "2", "-1", "4" }, { "36.84%", "100.00%", "28.57%", "0.00%", "0.00%" } },
    };
    for (const auto& c : cases) {
        CrmFunnelChart funnel({ 0, 0, 300, 260 });
        funnel.setValues(c.values);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(funnel.percentStrForIndex(i), c.percents[i]) << i;
    }

    auto colours = std::make_shared<CrmFunnelChart>(Rect { 0, 0, 300, 1000 });
    EXPECT_TRUE(colours->colorStages().empty()) << "no names: blank";
    colours->setNames({ "a", "b", "c", "d", "e", "f" });
    const auto stages = colours->colorStages();
    ASSERT_EQ(stages.size(), 6u);
    // The room left for the widest stage beside the labels. The funnel narrows to w / 2.3, t is
    // the part lost on each side, and h is the stage height at which five stages lose it at the
    // given angle.
    const double w = 300 - 16 - colours->labelWidth() - 8;
    const double t = (w - w / 2.3) / 2;
    const double h = t * std::tan(1.2217304763960306) / 5;
    EXPECT_NEAR(stages[1].corners[0].y - stages[0].corners[0].y, h, 1e-9) << "the slope limits a tall view";
    // A stage is drawn 2 points lower than its step, leaving a gap, so its edge covers only (h -
    // 2) / h of the step's inward shift.
    EXPECT_NEAR(stages[0].corners[3].x - stages[0].corners[0].x, (t / 5) * (h - 2) / h, 1e-9);
    EXPECT_EQ(stages[5].corners[3].x, stages[5].corners[0].x) << "the last stage is a rectangle";
    colours->touchesBegan({ touchAt(colours, { 100, 100 }, platform::Touch::Phase::Began) });
    EXPECT_EQ(colours->hightlightedIndex(), -1) << "style 0 ignores touches";

    auto pictures = std::make_shared<CrmFunnelChart>(Rect { 0, 0, 300, 330 });
    pictures->setStyle(1);
    // Six title labels are still made, and those without a name stay empty.
    pictures->setNames({ "a", "b" });  // fewer than six: clamped
    pictures->setValues({ "10", "6", "3", "1", "0", "4" });
    std::vector<std::int64_t> told;
    pictures->didTouchedIndex = [&](std::int64_t i) { told.push_back(i); };
    pictures->strokeChart();
    EXPECT_EQ(pictures->hightlightedIndex(), 0);
    ASSERT_EQ(pictures->titleLabels().size(), 6u);
    EXPECT_EQ(pictures->titleLabels()[5]->text(), "");
    EXPECT_EQ(pictures->percentLabels()[0]->text(), "50.00%");
    const double top = pictures->startPoint().y;
    struct Touch {
        // Touches above the first stage or below the last count as that stage and do not miss.
        double y;
        std::int64_t stage;
    } touches[] = { { top + 100, 2 }, { top - 30, 0 }, { top + 1000, 5 } };
    for (const auto& touch : touches) {
        pictures->touchesBegan({ touchAt(pictures, { 100, touch.y }, platform::Touch::Phase::Began) });
        EXPECT_EQ(pictures->hightlightedIndex(), touch.stage) << touch.y;
    }
    // The leading 0 comes from strokeChart itself, which highlights the first stage in this style
    // and reports it before any touch.
    EXPECT_EQ(told, (std::vector<std::int64_t> { 0, 2, 0, 5 }));
    platform::RunLoop::main().advance(1.1);
    EXPECT_EQ(pictures->shownReveal(), 1);
}

// Style 0 picks no stage by itself: strokeChart reports the highlight set beforehand, once, and
// keeps silent for -1. Without names nothing is drawn, so the highlight is not reported either.
TEST_F(CrmChartsTest, FunnelStyleZeroReportsItsHighlightedStageWhenItHasOne)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::int64_t highlighted;
        std::vector<std::int64_t> told;
    } cases[] = {
        { "nothing highlighted", { "a", "b", "c", "d", "e", "f" }, -1, {} },
        { "a stage highlighted", { "a", "b", "c", "d", "e", "f" }, 3, { 3 } },
        { "no names, nothing drawn", {}, 3, {} },
    };
    for (const auto& c : cases) {
        CrmFunnelChart funnel({ 0, 0, 300, 260 });
        funnel.setNames(c.names);
        funnel.setValues({ "10", "6", "3", "1", "0", "4" });
        funnel.setHightlightedIndex(c.highlighted);
        std::vector<std::int64_t> told;
        funnel.didTouchedIndex = [&](std::int64_t i) { told.push_back(i); };
        funnel.strokeChart();
        EXPECT_EQ(told, c.told) << c.name;
    }
}

// Rows of the drawn chart that hold anything but blank pixels.
std::vector<int> rowsDrawn(const platform::Image& image)
{
    // Filled from top to bottom with each row at most once, so back() is the lowest row that holds
    // something.
    std::vector<int> rows;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.colorAt(x, y).a > 0) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(CrmChartsTest, FunnelWipeLeavesAllBelowItsEdgeBlankHalfWayThrough)
{
    for (const std::int64_t style : { 0, 1 }) {
        auto funnel = std::make_shared<CrmFunnelChart>(Rect { 0, 0, 300, 330 });
        funnel->setStyle(style);
        funnel->setNames({ "初步接洽", "需求确定", "方案报价", "谈判审核", "赢单", "输单" });
        funnel->setValues({ "10", "6", "3", "1", "0", "4" });
        funnel->strokeChart();
        platform::RunLoop::main().advance(0.5);
        // The reveal runs from 0 to 1 over the view's 330 points, so the product is the y below
        // which nothing may show yet.
        const double edge = funnel->shownReveal() * 330;
        // Keeps the check honest: the wipe must be under way but far from done, or a blank lower
        // part would mean nothing.
        ASSERT_GT(edge, 100) << style;
        ASSERT_LT(edge, 230) << style;
        // At scale 1 a pixel row is one point, so rows compare directly with the edge; ceil allows
        // for the row the edge crosses.
        const auto half = platform::ViewRenderer::render(*funnel, 1);
        const auto halfRows = rowsDrawn(*half);
        ASSERT_FALSE(halfRows.empty()) << style << ": the top shows";
        EXPECT_LE(halfRows.back(), std::ceil(edge)) << style << ": nothing below the edge";

        platform::RunLoop::main().advance(0.6);
        const auto whole = platform::ViewRenderer::render(*funnel, 1);
        const auto wholeRows = rowsDrawn(*whole);
        ASSERT_FALSE(wholeRows.empty());
        // Shows that the lower rows were blank because of the wipe and not because the funnel ends
        // there.
        EXPECT_GT(wholeRows.back(), edge + 20) << style << ": the lower stages once revealed";
    }
}

} // namespace
