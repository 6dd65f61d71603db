/*
 * Turns series of values into smooth curves with axis labels, touch markers and a legend, and
 * draws them. Data flows one way: setChartData makes one layer per series and settles the value
 * range with its Y labels, strokeChart turns values into whole-point positions and cubic pieces
 * and starts the reveal, and drawContent strokes the result. updateChartData feeds new values to
 * the existing layers and blends from the old curves. One index names the same series in
 * chartData_, layers_, pathPoints_, curves_ and points_. Margin, fixed range and label settings
 * therefore belong before the data, since the range and the generated labels are computed when it
 * arrives.
 */
#include "crm/statistics/charts/CrmLineChart.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "crm/statistics/charts/CrmChartFormat.h"
#include "crm/statistics/charts/CrmLineChartCirclePoint.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Canvas;
using platform::ChartLabel;
using platform::Color;
using platform::Font;
using platform::LineChartData;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Cuts toward zero, so 12.9 gives 12 and -3.7 gives -3; NaN and infinity give 0, which keeps
// frames and points finite. Whole coordinates also let lineIndexNear compare points with exact
// equality.
double lineChartWhole(double v)
{
    return std::isfinite(v) ? std::trunc(v) : 0;
}

// A marker of the legend: a filled circle of the diameter in the colour.
std::shared_ptr<platform::ImageView> legendDot(double diameter, Point center, Color color)
{
    // At least one point wide, so that a series without marker or line width still gets a bitmap
    // with some area.
    const double d = std::max(diameter, 1.0);
    Canvas canvas({ d, d }, 2);
    canvas.fillEllipse({ 0, 0, d, d }, color);
    auto view = std::make_shared<platform::ImageView>(std::move(canvas).takeImage());
    view->setFrame({ center.x - d / 2, center.y - d / 2, d, d });
    return view;
}

// Equal inputs give exactly equal results, so two pieces that share an end still share it halfway
// through a morph, and CurveStroke keeps them in one stroke.
Point lerpPoint(Point a, Point b, double t)
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
}

// How far a control point may stray from its segment's chord for the piece
// to be drawn straight: a fifth of a point shows on no screen, and a year of
// daily figures makes thousands of such pieces.
constexpr double kFlatEnough = 0.2;

// Tells whether c lies within kFlatEnough of the line through a and b. The cross product is the
// distance times the chord's length, so squaring both sides saves a square root. For a = (0,0), b
// = (100,50), c = (96,50) the cross product is -200, and 40000 is more than 0.04 * 12500 = 500, so
// the piece stays a curve.
bool nearChord(Point a, Point b, Point c)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double cross = (c.x - a.x) * dy - (c.y - a.y) * dx;
    const double length2 = dx * dx + dy * dy;
    // A chord of no length has no direction, and the test below would then accept every c, so the
    // plain distance to a is used.
    if (length2 <= 0)
        return std::hypot(c.x - a.x, c.y - a.y) <= kFlatEnough;
    return cross * cross <= kFlatEnough * kFlatEnough * length2;
}

// A series' curve as one path: one stroke through every piece that starts
// where the last one ended (the joins then meet without caps), a flat piece
// as a line, and a run of flat pieces within a device pixel of the last point
// drawn left out until the run moves on, so a year of daily figures costs
// what the screen can show.
struct CurveStroke {
    static constexpr double kMinStep = 0.5;

    platform::Path path;
    std::optional<Point> pen;      // the last point drawn
    std::optional<Point> pending;  // a flat piece's end left out so far

    void add(const CrmLineCurveSegment& seg)
    {
        // The run has logically reached the left-out end, if there is one, so the next piece is
        // compared with that and not with the last point drawn.
        const std::optional<Point> at = pending ? pending : pen;
        if (!at || !(*at == seg.start)) {
            finish();
            path.moveTo(seg.start);
            pen = seg.start;
        }
        // A cubic stays within the hull of its ends and control points, so testing the two control
        // points bounds how far the whole piece strays sideways.
        if (nearChord(seg.start, seg.end, seg.control1) && nearChord(seg.start, seg.end, seg.control2)) {
            // Measured from the last point drawn, not from the last one left out, so small steps
            // add up. With the pen at x = 10 and ends at 10.2, 10.4 and 10.6, the first two are
            // held back and the third draws one line from 10 to 10.6.
            if (std::hypot(seg.end.x - pen->x, seg.end.y - pen->y) < kMinStep) {
                pending = seg.end;
                return;
            }
            // The held-back point is dropped for good: it lies less than kMinStep from the pen,
            // where the new line begins.
            pending.reset();
            path.lineTo(seg.end);
        } else {
            // curveTo begins at the path's current point, so a held-back end has to be drawn first
            // or the curve would start short of seg.start.
            finish();
            path.curveTo(seg.control1, seg.control2, seg.end);
        }
        pen = seg.end;
    }
    // Draws the end of the run left out.
    void finish()
    {
        if (!pending)
            return;
        path.lineTo(*pending);
        pen = pending;
        pending.reset();
    }
};

} // namespace

// What one series needs for drawing beyond its geometry: its look and its two animations. The type
// is complete only in this source file, so code that creates or destroys layers_ has to live here
// too.
struct CrmLineChart::LineLayer {
    Color stroke = CrmLineChart::kDefaultLineColor;
    double lineWidth = 2;
    platform::ChartAnimation strokeEnd;
    platform::ChartAnimation morph;
    // The pieces shown before the latest updateChartData. They are used only while morph runs and
    // only if their number equals that of the new curve.
    std::vector<CrmLineCurveSegment> morphFrom;
};

CrmLineChart::CrmLineChart(Rect frame)
    : ChartView(frame)
{
    setupDefaultValues();
    setBackgroundColor(Color::clear());
    setClipsToBounds(true);
    setUserInteractionEnabled(true);
    setOpaque(false);
    // While the base constructor runs, virtual calls do not reach this class, so the plot size has
    // to be worked out here for the frame passed in.
    recomputePlotSize();
}

// Defaulted here because destroying the unique_ptrs in layers_ needs the full LineLayer.
CrmLineChart::~CrmLineChart() = default;

// A frame 370 wide with a margin of 35 leaves a plot of 300. Labels and paths already computed
// keep their places until a label setter, strokeChart or updateChartData runs again.
void CrmLineChart::recomputePlotSize()
{
    chartCavanWidth_ = frame().width() - 2 * chartMargin_;
    chartCavanHeight_ = frame().height() - 2 * chartMargin_;
}

void CrmLineChart::boundsSizeChanged(Size)
{
    recomputePlotSize();
}

void CrmLineChart::setChartMargin(double margin)
{
    chartMargin_ = margin;
    recomputePlotSize();
}

// --- Labels ---

void CrmLineChart::setXLabels(std::vector<std::string> labels)
{
    const double span = showLabel_ ? chartCavanWidth_ : frame().width();
    // Labels stand at the ends of equal steps, so n labels share n - 1 steps; a single label or
    // none would otherwise divide by zero or wrap around.
    const double divisor = labels.size() < 2 ? 1.0 : static_cast<double>(labels.size() - 1);
    setXLabelsWithWidth(std::move(labels), span / divisor);
}

// The texts and the width are kept even while labels are hidden, because calculateChartPath
// derives xLabelWidth_ from the number of texts. The old label views must leave the superview
// before the list is cleared, as the list is how they are found again.
void CrmLineChart::setXLabelsWithWidth(std::vector<std::string> labels, double width)
{
    xLabels_ = std::move(labels);
    xLabelWidth_ = width;
    for (auto& label : xChartLabels_)
        label->removeFromSuperview();
    xChartLabels_.clear();
    if (!showLabel_)
        return;
    const double m = chartMargin_;
    for (std::size_t i = 0; i < xLabels_.size(); ++i) {
        // Centres label i on the x that pointForIndex gives value i when there are as many labels
        // as values. With a plot of 300, margin 35, offset 10 and 4 labels the width is 100, so
        // label 1 starts at 35 + 10 + 100 - 50 = 95 and has its centre at 145.
        auto label = std::make_shared<ChartLabel>(Rect { lineChartWhole(m + yAxisOffset_ + i * width - width / 2),
            lineChartWhole(m + chartCavanHeight_), lineChartWhole(width), lineChartWhole(m) });
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setText(xLabels_[i]);
        label->setFont(xLabelFont_);
        label->setTextColor(xLabelColor_);
        addSubview(label);
        // Moved only after addSubview has used the pointer; the other way round an empty pointer
        // would be added.
        xChartLabels_.push_back(std::move(label));
    }
}

// Switching the generated labels off keeps prepareYLabelRangeAndYLabels from replacing these at
// the next data. yLabelNum_ counts steps, not labels: 6 texts give 5, and an empty list gives -1.
void CrmLineChart::setYLabels(std::vector<std::string> labels)
{
    showGenYLabels_ = false;
    yLabelNum_ = static_cast<std::int64_t>(labels.size()) - 1;
    const double span = showLabel_ ? chartCavanHeight_ : frame().height();
    const double height = labels.empty() ? 0 : span / static_cast<double>(labels.size());
    setYLabelsWithHeight(std::move(labels), height);
}

// Called directly, this changes neither showGenYLabels_ nor yLabelNum_: the spacing follows the
// current yLabelNum_, and the labels outlast the next data only if generation is off.
void CrmLineChart::setYLabelsWithHeight(std::vector<std::string> labels, double height)
{
    yLabels_ = std::move(labels);
    yLabelHeight_ = height;
    for (auto& label : yChartLabels_)
        label->removeFromSuperview();
    yChartLabels_.clear();
    if (!showLabel_)
        return;
    // Spaced as the generated labels are: the plot's height shared by the
    // steps between them.
    const double steps = yLabelNum_ < 2 ? 1.0 : static_cast<double>(yLabelNum_);
    for (std::size_t i = 0; i < yLabels_.size(); ++i) {
        const double y = chartMargin_ + chartCavanHeight_ - (chartCavanHeight_ / steps) * i - yLabelHeight_ / 2;
        yChartLabels_.push_back(makeYLabel({ 0, lineChartWhole(y), lineChartWhole(chartMargin_),
            lineChartWhole(yLabelHeight_) }, yLabels_[i], true));
    }
}

// The caller has to put the result into yChartLabels_, since clearing that list is what takes old
// labels off the chart.
std::shared_ptr<ChartLabel> CrmLineChart::makeYLabel(Rect frame, const std::string& text, bool rightAligned)
{
    auto label = std::make_shared<ChartLabel>(frame);
    if (rightAligned)
        label->setTextAlignment(platform::TextAlignment::Right);
    label->setText(text);
    label->setFont(yLabelFont_);
    label->setTextColor(yLabelColor_);
    addSubview(label);
    return label;
}

// The first setting present wins: the caller's formatter, then grouped thousands, then the
// printf-style format, which defaults to no decimals.
std::string CrmLineChart::formatYLabel(double value) const
{
    if (yLabelBlockFormatter)
        return yLabelBlockFormatter(value);
    if (thousandsSeparator_)
        return crmGroupedChartNumber(value);
    return crmFormatChartNumber(yLabelFormat_.value_or("%1.0f"), value);
}

// --- Range ---

void CrmLineChart::prepareYLabelRangeAndYLabels()
{
    float minValue = FLT_MAX;
    // Starting at 0 means that data with only negative values still has 0 as its maximum, so the
    // scale reaches above zero.
    float maxValue = 0;
    bool any = false;
    for (const auto& series : chartData_) {
        if (!series)
            continue;
        for (std::size_t k = 0; k < series->itemCount; ++k) {
            // pointForIndex passes values through the same function, so the range and the plotted
            // positions agree on values that are not finite.
            const float v = static_cast<float>(crmFiniteChartValue(series->valueAt(k)));
            minValue = std::min(minValue, v);
            maxValue = std::max(maxValue, v);
            any = true;
        }
    }
    // Without values the scale reads as all zeros, not from the largest float.
    if (!any)
        minValue = 0;
    // A negative value lowers the scale's start rather than falling below
    // the plot.
    yValueMin_ = yFixedValueMin_ > kNotFixed ? yFixedValueMin_ : minValue;
    // A tenth of headroom above the largest value, so 200 gives 220. Maxima below 5 share a top of
    // 5.5, which keeps small or all-zero data from getting a scale of almost no height.
    yValueMax_ = yFixedValueMax_ > kNotFixed ? yFixedValueMax_ : (maxValue < 5 ? 5.5 : 1.1 * maxValue);

    // The range above is still needed for the points; only the caller's own labels are left alone.
    if (!showGenYLabels_)
        return;
    for (auto& label : yChartLabels_)
        label->removeFromSuperview();
    yChartLabels_.clear();
    if (!showLabel_ || yLabelNum_ < 0)
        return;
    const double m = chartMargin_;
    const double H = chartCavanHeight_;
    const double steps = static_cast<double>(yLabelNum_);
    // The value between two labels. A range from 0 to 5.5 with 5 steps gives 1.1 and six labels,
    // from 0 up to 5.5.
    const double s = steps > 0 ? (yValueMax_ - yValueMin_) / steps : 0;
    // Zero steps still give one label, the range's start at the bottom, as long as the range has
    // some width.
    if (s != 0 || (steps == 0 && yValueMax_ != yValueMin_)) {
        const double n = yLabelNum_ < 2 ? 1.0 : steps;
        for (std::int64_t g = 0; g <= yLabelNum_; ++g) {
            const double y = m + H - (H / n) * g - yLabelHeight_ / 2;
            yChartLabels_.push_back(makeYLabel({ 0, lineChartWhole(y), lineChartWhole(m), lineChartWhole(yLabelHeight_) },
                formatYLabel(yValueMin_ + s * g), true));
        }
        return;
    }
    // A range of no width: the bottom, the value and twice the value.
    const double ys[] = { H, H / 2, 0 };
    // With both ends fixed at 10 the texts read 0, 10 and 20; for such a range pointForIndex puts
    // every point at half the plot's height.
    const double vs[] = { 0, yValueMax_, 2 * yValueMax_ };
    for (int i = 0; i < 3; ++i)
        yChartLabels_.push_back(makeYLabel({ 0, lineChartWhole(ys[i]), lineChartWhole(m), lineChartWhole(yLabelHeight_) },
            formatYLabel(vs[i]), false));
}

// --- Curves ---

Point CrmLineChart::pointForIndex(std::size_t k, const LineChartData& series) const
{
    const std::size_t n = series.itemCount;
    // An index past the end takes the last value.
    if (n > 0 && k >= n)
        k = n - 1;
    const double m = chartMargin_;
    const double divisor = n > 1 ? static_cast<double>(n - 1) : 1.0;
    // The first value sits at the left edge and the last at the right; a single value sits at the
    // left. With margin 35, offset 10, a plot of 300 and 4 values, value 1 lands at 35 + 10 + 100
    // = 145.
    const double x = m + yAxisOffset_ + k * chartCavanWidth_ / divisor;
    const double range = yValueMax_ - yValueMin_;
    const double v = crmFiniteChartValue(series.valueAt(k));
    // The share of the range above its start, not limited to 0 to 1: a value outside a fixed range
    // lands outside the plot. For a range from 0 to 110, a plot of 200 and margin 35, the value 55
    // gives 0.5 and y = 35 + 200 - 100 = 135.
    const double r = range == 0 ? 0.5 : (v - yValueMin_) / range;
    const double y = m + chartCavanHeight_ - r * chartCavanHeight_;
    return { lineChartWhole(x), lineChartWhole(y) };
}

void CrmLineChart::calculateChartPath()
{
    // The lists keep their storage from one path to the next and are sized
    // once per series: a year of daily figures fills about a megabyte of
    // them, which would otherwise go back to the heap and be faulted in
    // afresh for the next data.
    const std::size_t count = chartData_.size();
    pathPoints_.resize(count);
    endPointsOfPath_.resize(count);
    curves_.resize(count);
    // Makes the cached picture of the curves stale. Any new code that changes curves_, or a
    // layer's colour or width, has to raise the version as well, or drawContent may go on showing
    // the old picture.
    ++curvesVersion_;
    if (!showLabel_) {
        chartCavanWidth_ = frame().width() - 2 * chartMargin_ - 2;
        chartCavanHeight_ = frame().height() - 2 * chartMargin_ - 2;
        xLabelWidth_ = chartCavanWidth_ / (xLabels_.size() < 2 ? 1.0 : static_cast<double>(xLabels_.size() - 1));
    }
    // Grown but not rebuilt, so that markers already on the chart are reused.
    if (points_.size() < count)
        points_.resize(count);
    const double t = intensity_;
    for (std::size_t i = 0; i < count; ++i) {
        auto& p = pathPoints_[i];
        auto& ends = endPointsOfPath_[i];
        auto& segments = curves_[i];
        p.clear();
        ends.clear();
        segments.clear();
        const auto& series = chartData_[i];
        const std::size_t n = series ? series->itemCount : 0;
        // An empty or null series keeps its slot with empty lists, so later indices stay aligned;
        // n - 1 below also relies on n being at least 1.
        if (n == 0)
            continue;
        p.reserve(n);
        ends.reserve(2 * (n - 1));
        segments.reserve(n - 1);
        for (std::size_t k = 0; k < n; ++k)
            p.push_back(pointForIndex(k, *series));
        auto at = [&](std::size_t k) { return p[std::min(k, n - 1)]; };
        for (std::size_t k = 1; k < n; ++k) {
            // Neighbours beyond either end are replaced by the end point itself, so the first and
            // last pieces need no special case.
            const Point prev = at(k - 1), cur = at(k), before = at(k >= 2 ? k - 2 : 0), next = at(k + 1);
            const Point c1 { prev.x + (cur.x - before.x) * t, prev.y + (cur.y - before.y) * t };
            // The tangent at a point follows the line between its two neighbours, so adjoining
            // pieces meet without a kink. For (0,0), (100,50), (200,0) and an intensity of 0.02,
            // the first piece has control points (2,1) and (96,50), and the second starts with
            // (104,50), in line with (96,50) and (100,50).
            const Point c2 { cur.x - (next.x - prev.x) * t, cur.y - (next.y - prev.y) * t };
            segments.push_back({ prev, c1, c2, cur });
            ends.push_back(prev);
            ends.push_back(cur);
        }
        if (series->inflexionPointStyle == 1) {
            auto& marker = points_[i];
            if (!marker)
                marker = std::make_shared<CrmLineChartCirclePoint>();
            marker->setBaseColor(series->color.value_or(kDefaultLineColor));
            // Until a touch moves it, the marker rests on the last value.
            marker->setCenter(p[n - 1]);
            if (marker->superviewPtr() != this)
                addSubview(marker);
            else
                bringSubviewToFront(marker.get());
        }
    }
}

// The lists are compared by pointer, so a series object edited in place counts as unchanged. An
// empty list always goes through and clears the layers. The curves of the new data are computed
// only by the strokeChart that follows.
void CrmLineChart::setChartData(const Series& data)
{
    if (!data.empty() && data == chartData_)
        return;
    layers_.clear();
    ++curvesVersion_;
    for (const auto& series : data) {
        auto layer = std::make_unique<LineLayer>();
        layer->lineWidth = series ? series->lineWidth : 2;
        layers_.push_back(std::move(layer));
    }
    chartData_ = data;
    prepareYLabelRangeAndYLabels();
}

void CrmLineChart::strokeChart()
{
    calculateChartPath();
    for (std::size_t i = 0; i < layers_.size() && i < chartData_.size(); ++i) {
        auto& layer = *layers_[i];
        const auto& series = chartData_[i];
        layer.stroke = series && series->color ? series->color->withAlpha(series->alpha) : kDefaultLineColor;
        layer.lineWidth = series ? series->lineWidth : 2;
        // A morph left over from updateChartData is ended, so that the reveal shows the new curve
        // and not a blend with an older one.
        layer.morph.finish();
        layer.strokeEnd.start(0, 1, duration_);
    }
}

void CrmLineChart::updateChartData(const Series& data)
{
    // A copy, because calculateChartPath refills curves_ in place and the old pieces are needed as
    // the start of the morph.
    auto before = curves_;
    // Only the series that have a line already take new values.
    chartData_ = data;
    if (chartData_.size() > layers_.size())
        chartData_.resize(layers_.size());
    prepareYLabelRangeAndYLabels();
    calculateChartPath();
    for (std::size_t i = 0; i < layers_.size() && i < chartData_.size(); ++i) {
        auto& layer = *layers_[i];
        layer.morphFrom = i < before.size() ? std::move(before[i]) : std::vector<CrmLineCurveSegment> {};
        // Only the shape is animated; the reveal is not restarted, and colour and width stay as
        // strokeChart last set them.
        layer.morph.start(0, 1, kMorphDuration);
    }
}

double CrmLineChart::shownStrokeEnd(std::size_t series) const
{
    return series < layers_.size() ? layers_[series]->strokeEnd.presentationValue() : 0;
}

// --- Markers ---

void CrmLineChart::moveHighlightedPointToIndex(std::int64_t index)
{
    if (index < 0)
        return;
    // Both lists are bounded because they can differ in length, and a series too short to have
    // this index keeps its marker where it is.
    for (std::size_t i = 0; i < points_.size() && i < pathPoints_.size(); ++i)
        if (points_[i] && static_cast<std::size_t>(index) < pathPoints_[i].size())
            points_[i]->setCenter(pathPoints_[i][static_cast<std::size_t>(index)]);
}

void CrmLineChart::moveHighlightedPoint(Point point, std::int64_t lineIndex)
{
    if (lineIndex >= 0 && static_cast<std::size_t>(lineIndex) < points_.size() && points_[lineIndex])
        points_[lineIndex]->setCenter(point);
}

// --- Legend ---

Size CrmLineChart::sizeOfString(const std::string& text, double width, const Font& font)
{
    return platform::measureText(text, font, width > 0 ? width : 0);
}

std::shared_ptr<platform::View> CrmLineChart::getLegendWithMaxWidth(double maxWidth) const
{
    if (chartData_.empty())
        return nullptr;
    const Font font = legendFont().value_or(Font::systemFont(12));
    // One share more than there are series. With a width of 300, two series and a marker width of
    // 6, a slot is 100, the dots are centred at 82 and 182, and the first caption starts at 93. A
    // null series leaves its slot empty.
    const double slot = maxWidth / static_cast<double>(chartData_.size() + 1);
    const double rowHeight = sizeOfString("Test", 0, font).height;
    auto legend = std::make_shared<platform::View>(Rect { 0, 0, maxWidth, rowHeight });
    for (std::size_t i = 0; i < chartData_.size(); ++i) {
        const auto& series = chartData_[i];
        if (!series)
            continue;
        const double p = series->inflexionPointWidth;
        const Size size = sizeOfString(series->dataTitle, std::max(slot - p / 2 - 8, 1.0), font);
        const double x = slot * (i + 1) - p - 12;
        const Color color = series->color.value_or(kDefaultLineColor).withAlpha(series->alpha);
        legend->addSubview(legendDot(p + series->lineWidth, { x, rowHeight / 2 }, color));
        auto caption = std::make_shared<platform::Label>(Rect { x + p / 2 + 8, 0, size.width, size.height });
        caption->setText(series->dataTitle);
        caption->setTextColor(legendFontColor().value_or(Color::black()));
        caption->setFont(font);
        caption->setNumberOfLines(0);
        legend->addSubview(caption);
    }
    return legend;
}

// --- Touches ---

std::int64_t CrmLineChart::lineIndexNear(Point t) const
{
    // Goes backwards because later series are drawn on top, so the uppermost line is tested first.
    for (std::size_t i = endPointsOfPath_.size(); i-- > 0;) {
        const auto& ends = endPointsOfPath_[i];
        for (std::size_t s = 0; s + 1 < ends.size(); s += 2) {
            const Point a = ends[s], b = ends[s + 1];
            const float length = std::hypot(static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y));
            // Two values on the same whole point form a segment without direction, which would
            // mean dividing by zero below.
            if (!(length > 0))
                continue;
            const float cross = static_cast<float>((t.y - a.y) * (b.x - a.x) - (t.x - a.x) * (b.y - a.y));
            // The cross product divided by the length is the perpendicular distance. For a =
            // (0,0), b = (100,0) and a touch at (50,4) it is 400 / 100 = 4, which is within
            // kTouchDistance.
            if (std::fabs(cross) / length > kTouchDistance)
                continue;
            // The first series (in drawing order) whose curve runs through
            // the segment's start owns the touch.
            for (std::size_t j = 0; j < endPointsOfPath_.size(); ++j)
                if (std::find(endPointsOfPath_[j].begin(), endPointsOfPath_[j].end(), a) != endPointsOfPath_[j].end())
                    return static_cast<std::int64_t>(j);
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

// Only the first series' x positions are searched, and handleTouch applies the index to all
// series. On a tie the lower index wins: between points at 45 and 145, a touch at 95 gives the
// first.
std::int64_t CrmLineChart::keyPointIndexNear(Point t) const
{
    if (pathPoints_.empty() || pathPoints_[0].empty())
        return -1;
    std::int64_t best = 0;
    float bestDistance = FLT_MAX;
    for (std::size_t k = 0; k < pathPoints_[0].size(); ++k) {
        const float d = std::fabs(static_cast<float>(pathPoints_[0][k].x) - static_cast<float>(t.x));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::int64_t>(k);
        }
    }
    return best;
}

void CrmLineChart::handleTouch(const std::vector<platform::Touch>& touches)
{
    if (touches.empty())
        return;
    const Point location = touches.front().locationIn(this);
    // The locked pointer keeps the delegate alive through both callbacks.
    auto delegate = delegate_.lock();
    const auto line = lineIndexNear(location);
    if (line >= 0 && delegate)
        delegate->userClickedOnLinePoint(location, line);
    // Looked up after the line callback, so a delegate that changes the data there is followed by
    // an index into the new points.
    const auto key = keyPointIndexNear(location);
    if (key < 0)
        return;
    for (std::size_t i = 0; i < pathPoints_.size(); ++i)
        if (static_cast<std::size_t>(key) < pathPoints_[i].size())
            moveHighlightedPoint(pathPoints_[i][static_cast<std::size_t>(key)], static_cast<std::int64_t>(i));
    // The markers have already moved when the delegate hears of it. A key of 0 or more also means
    // that pathPoints_[0] exists and holds that index.
    if (delegate)
        delegate->userClickedOnLineKeyPoint(pathPoints_[0][static_cast<std::size_t>(key)], 0, key);
}

void CrmLineChart::touchesBegan(const std::vector<platform::Touch>& touches)
{
    handleTouch(touches);
}

void CrmLineChart::touchesMoved(const std::vector<platform::Touch>& touches)
{
    handleTouch(touches);
}

// --- Drawing ---

void CrmLineChart::drawContent(Canvas& canvas) const
{
    const double m = chartMargin_;
    const double o = yAxisOffset_;
    const double W = chartCavanWidth_;
    const double H = chartCavanHeight_;
    if (showCoordinateAxis_) {
        canvas.drawLine({ m + o, m + H + 2 }, { m + o + W, m + H + 2 }, axisColor_, axisWidth_);
        const Font unitFont = Font::systemFont(11);
        if (!yUnit_.empty()) {
            const double h = sizeOfString(yUnit_, 30, unitFont).height;
            canvas.drawText(yUnit_, { m + 15, 0, 30, h }, unitFont, Color::black(), platform::TextAlignment::Left, 0,
                platform::LineBreakMode::TruncatingTail);
        }
        if (!xUnit_.empty()) {
            const double h = sizeOfString(xUnit_, 30, unitFont).height;
            canvas.drawText(xUnit_, { bounds().width() - m + 5, m + H - h / 2, 25, h }, unitFont, Color::black(),
                platform::TextAlignment::Left, 0, platform::LineBreakMode::TruncatingTail);
        }
    }
    // A picture taken in mid-animation would freeze that moment, so the cache is used only when no
    // layer is animating.
    bool still = true;
    for (const auto& layer : layers_)
        still = still && !layer->morph.isRunning() && !layer->strokeEnd.isRunning();
    if (!still) {
        strokeCurves(canvas);
        return;
    }
    const Size size = bounds().size;
    // For one set of curves the first still draw strokes directly, the second makes the picture
    // and later ones reuse it. If only the size or scale changes, the picture is remade at once,
    // because these curves have been stroked before.
    if (!curvesImage_ || curvesImageVersion_ != curvesVersion_ || curvesImageSize_ != size
        || curvesImageScale_ != canvas.scale()) {
        // Curves drawn still for the first time go straight onto the
        // canvas: their picture, a second bitmap of the chart's size, pays
        // only once they are drawn again (a touch moving a marker), and a
        // chart drawn once (new data on a screen drawn once) makes none.
        if (curvesStrokedVersion_ != curvesVersion_) {
            curvesStrokedVersion_ = curvesVersion_;
            curvesImage_.reset();
            strokeCurves(canvas);
            return;
        }
        Canvas curves(size, canvas.scale());
        strokeCurves(curves);
        curvesImage_ = std::move(curves).takeImage();
        curvesImageVersion_ = curvesVersion_;
        curvesImageSize_ = size;
        curvesImageScale_ = canvas.scale();
    }
    if (curvesImage_)
        canvas.drawImage(*curvesImage_, { 0, 0, size.width, size.height });
}

void CrmLineChart::strokeCurves(Canvas& canvas) const
{
    for (std::size_t i = 0; i < layers_.size() && i < curves_.size(); ++i) {
        const auto& layer = *layers_[i];
        const auto& target = curves_[i];
        if (target.empty())
            continue;
        const double morph = layer.morph.presentationValue();
        // Pieces are blended pair by pair, so a curve whose number of values changed jumps
        // straight to its new shape.
        const bool morphing = layer.morph.isRunning() && layer.morphFrom.size() == target.size();
        CurveStroke curve;
        for (std::size_t s = 0; s < target.size(); ++s) {
            CrmLineCurveSegment seg = target[s];
            if (morphing) {
                const auto& from = layer.morphFrom[s];
                seg = { lerpPoint(from.start, seg.start, morph), lerpPoint(from.control1, seg.control1, morph),
                    lerpPoint(from.control2, seg.control2, morph), lerpPoint(from.end, seg.end, morph) };
            }
            curve.add(seg);
        }
        // Without this, a run of tiny flat pieces at the very end would never be drawn.
        curve.finish();
        const double shown = layer.strokeEnd.presentationValue();
        if (shown <= 0)
            continue;
        canvas.save();
        // The clip is widened by the line width on both sides so that it does not cut the stroke's
        // ends. For a curve from x = 45 to 345 with width 2, half revealed, it runs from 43 for
        // 152 points, up to 195. The save and restore around it keep the clip from affecting the
        // next series.
        if (shown < 1) {
            // The curve draws itself from left to right.
            const double left = target.front().start.x - layer.lineWidth;
            const double right = target.back().end.x + layer.lineWidth;
            canvas.clipRect({ left, 0, (right - left) * shown, bounds().height() });
        }
        canvas.strokePath(curve.path, layer.stroke, layer.lineWidth);
        canvas.restore();
    }
}
