#pragma once
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/charts/ChartData.h"
#include "platform/ui/charts/ChartDelegate.h"
#include "platform/ui/charts/ChartLabel.h"
#include "platform/ui/charts/ChartView.h"

class CrmLineChartCirclePoint;

// One cubic piece of a curve, from the point of one value to the next.
struct CrmLineCurveSegment {
    platform::Point start, control1, control2, end;
    bool operator==(const CrmLineCurveSegment&) const = default;
};

// Smooth curves of one or more series over equally spaced categories, with
// generated Y labels, caller-given X labels, an X axis with unit captions, a
// highlight marker per series that follows the finger, and a one-row legend.
// Every rule is computed into the plain values below (points, segments,
// label frames and texts, the range), then drawn in drawContent.
class CrmLineChart : public platform::ChartView {
public:
    using Series = std::vector<std::shared_ptr<platform::LineChartData>>;
    static constexpr double kNotFixed = -static_cast<double>(FLT_MAX);
    static constexpr platform::Color kDefaultLineColor = platform::Color::rgb(77, 186, 122);
    static constexpr double kTouchDistance = 5;
    static constexpr double kMorphDuration = 0.5;

    explicit CrmLineChart(platform::Rect frame = {});
    ~CrmLineChart() override;

    // --- Configuration ---
    std::weak_ptr<platform::ChartDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<platform::ChartDelegate> delegate) { delegate_ = std::move(delegate); }
    bool showLabel() const { return showLabel_; }
    void setShowLabel(bool on) { showLabel_ = on; }
    bool showGenYLabels() const { return showGenYLabels_; }
    void setShowGenYLabels(bool on) { showGenYLabels_ = on; }
    bool isShowCoordinateAxis() const { return showCoordinateAxis_; }
    void setShowCoordinateAxis(bool on) { showCoordinateAxis_ = on; }
    double chartMargin() const { return chartMargin_; }
    void setChartMargin(double margin);
    double yAxisOffset() const { return yAxisOffset_; }
    void setYAxisOffset(double offset) { yAxisOffset_ = offset; }
    double chartCavanWidth() const { return chartCavanWidth_; }
    double chartCavanHeight() const { return chartCavanHeight_; }
    double xLabelWidth() const { return xLabelWidth_; }
    std::int64_t yLabelNum() const { return yLabelNum_; }
    void setYLabelNum(std::int64_t n) { yLabelNum_ = n; }
    double yLabelHeight() const { return yLabelHeight_; }
    double yValueMin() const { return yValueMin_; }
    double yValueMax() const { return yValueMax_; }
    double yFixedValueMin() const { return yFixedValueMin_; }
    void setYFixedValueMin(double v) { yFixedValueMin_ = v; }
    double yFixedValueMax() const { return yFixedValueMax_; }
    void setYFixedValueMax(double v) { yFixedValueMax_ = v; }
    const std::optional<std::string>& yLabelFormat() const { return yLabelFormat_; }
    void setYLabelFormat(std::optional<std::string> format) { yLabelFormat_ = std::move(format); }
    std::function<std::string(double)> yLabelBlockFormatter;
    bool thousandsSeparator() const { return thousandsSeparator_; }
    void setThousandsSeparator(bool on) { thousandsSeparator_ = on; }
    void setXLabelFont(platform::Font font) { xLabelFont_ = std::move(font); }
    void setYLabelFont(platform::Font font) { yLabelFont_ = std::move(font); }
    void setXLabelColor(platform::Color color) { xLabelColor_ = color; }
    void setYLabelColor(platform::Color color) { yLabelColor_ = color; }
    platform::Color axisColor() const { return axisColor_; }
    void setAxisColor(platform::Color color) { axisColor_ = color; }
    double axisWidth() const { return axisWidth_; }
    void setAxisWidth(double width) { axisWidth_ = width; }
    void setXUnit(std::string unit) { xUnit_ = std::move(unit); }
    void setYUnit(std::string unit) { yUnit_ = std::move(unit); }
    double intensity() const { return intensity_; }
    void setIntensity(double t) { intensity_ = t; }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }

    // --- Labels ---
    const std::vector<std::string>& xLabels() const { return xLabels_; }
    void setXLabels(std::vector<std::string> labels);
    void setXLabelsWithWidth(std::vector<std::string> labels, double width);
    const std::vector<std::string>& yLabels() const { return yLabels_; }
    void setYLabels(std::vector<std::string> labels);
    void setYLabelsWithHeight(std::vector<std::string> labels, double height);
    const std::vector<std::shared_ptr<platform::ChartLabel>>& xChartLabels() const { return xChartLabels_; }
    const std::vector<std::shared_ptr<platform::ChartLabel>>& yChartLabels() const { return yChartLabels_; }
    std::string formatYLabel(double value) const;

    // --- Data and drawing ---
    const Series& chartData() const { return chartData_; }
    // The same series list again changes nothing.
    void setChartData(const Series& data);
    void strokeChart();
    void updateChartData(const Series& data);

    // Per series: the position of every value; the segments' ends in
    // order (start, end, start, end, ...); the segments with control points.
    const std::vector<std::vector<platform::Point>>& pathPoints() const { return pathPoints_; }
    const std::vector<std::vector<platform::Point>>& endPointsOfPath() const { return endPointsOfPath_; }
    const std::vector<std::vector<CrmLineCurveSegment>>& curveSegments() const { return curves_; }
    // The markers by series index (nullptr for a series without one).
    const std::vector<std::shared_ptr<CrmLineChartCirclePoint>>& points() const { return points_; }
    // The position of value k of a series in the current range.
    platform::Point pointForIndex(std::size_t k, const platform::LineChartData& series) const;

    void moveHighlightedPointToIndex(std::int64_t index);
    void moveHighlightedPoint(platform::Point point, std::int64_t lineIndex);

    // A new legend row of all series, or nullptr without series.
    std::shared_ptr<platform::View> getLegendWithMaxWidth(double maxWidth) const;
    static platform::Size sizeOfString(const std::string& text, double width, const platform::Font& font);

    // The share of each curve drawn on screen now (1 once revealed).
    double shownStrokeEnd(std::size_t series) const;

    // --- Touches: the line test, then the category test ---
    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesMoved(const std::vector<platform::Touch>& touches) override;
    // The series whose curve passes within 5 points of the location, or -1.
    std::int64_t lineIndexNear(platform::Point location) const;
    // The category of the first series nearest the location by x, or -1.
    std::int64_t keyPointIndexNear(platform::Point location) const;

    void drawContent(platform::Canvas& canvas) const override;

protected:
    void boundsSizeChanged(platform::Size oldSize) override;

private:
    struct LineLayer;
    void recomputePlotSize();
    void prepareYLabelRangeAndYLabels();
    void calculateChartPath();
    void handleTouch(const std::vector<platform::Touch>& touches);
    std::shared_ptr<platform::ChartLabel> makeYLabel(platform::Rect frame, const std::string& text, bool rightAligned);
    void redraw();
    // Strokes every series' curve as its animations show it now.
    void strokeCurves(platform::Canvas& canvas) const;

    std::weak_ptr<platform::ChartDelegate> delegate_;
    Series chartData_;
    std::vector<std::string> xLabels_;
    std::vector<std::string> yLabels_;
    std::vector<std::shared_ptr<platform::ChartLabel>> xChartLabels_;
    std::vector<std::shared_ptr<platform::ChartLabel>> yChartLabels_;
    std::vector<std::unique_ptr<LineLayer>> layers_;
    std::vector<std::vector<platform::Point>> pathPoints_;
    std::vector<std::vector<platform::Point>> endPointsOfPath_;
    std::vector<std::vector<CrmLineCurveSegment>> curves_;
    // The curves once fully drawn, as pixels: a touch that moves a marker
    // redraws the chart without stroking thousands of segments again. Kept
    // for the curves of `curvesVersion_` at one size and scale, made when
    // those curves are drawn still for the second time.
    std::uint64_t curvesVersion_ = 0;
    mutable std::uint64_t curvesStrokedVersion_ = UINT64_MAX;
    mutable std::shared_ptr<platform::Image> curvesImage_;
    mutable std::uint64_t curvesImageVersion_ = 0;
    mutable platform::Size curvesImageSize_;
    mutable double curvesImageScale_ = 0;
    std::vector<std::shared_ptr<CrmLineChartCirclePoint>> points_;
    bool showLabel_ = true;
    bool showGenYLabels_ = true;
    bool showCoordinateAxis_ = false;
    double chartMargin_ = 35;
    double yAxisOffset_ = 10;
    double chartCavanWidth_ = 0;
    double chartCavanHeight_ = 0;
    double xLabelWidth_ = 0;
    std::int64_t yLabelNum_ = 5;
    double yLabelHeight_ = 11;
    double yValueMin_ = 0;
    double yValueMax_ = 0;
    double yFixedValueMin_ = kNotFixed;
    double yFixedValueMax_ = kNotFixed;
    std::optional<std::string> yLabelFormat_;
    bool thousandsSeparator_ = false;
    platform::Font xLabelFont_ = platform::Font::systemFont(10);
    platform::Font yLabelFont_ = platform::Font::systemFont(10);
    platform::Color xLabelColor_ = platform::Color::white(0.6);
    platform::Color yLabelColor_ = platform::Color::white(0.6);
    platform::Color axisColor_ = platform::Color::white(0.8);
    double axisWidth_ = 1;
    std::string xUnit_;
    std::string yUnit_;
    double intensity_ = 0.02;
    double duration_ = 1.0;
};
