/*
 * Keeps the chart's settings and data beside the views built from them. The plain setters only
 * store, while setXLabels, strokeChart and updateChartData turn the stored state into subviews.
 * Settings therefore come first, then setXLabels, then the values and maxima, then strokeChart; a
 * setting changed later shows once the call that reads it runs again. The border is not a subview
 * but is painted by drawContent.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/charts/BarView.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/charts/ChartDelegate.h"
#include "platform/ui/charts/ChartLabel.h"
#include "platform/ui/charts/ChartView.h"

// Bars that may each carry their own maximum: a bar's length shows the
// larger of its value and maximum against the top of the scale, its fill the
// value's share of that length. Vertical or horizontal; a tapped bar takes
// the highlight colour and is reported to the delegate.
class CrmBarChart : public platform::ChartView {
public:
    // In printf terms a minimum width of 1 and no decimals, so 7.6 reads "8".
    static constexpr const char* kDefaultYLabelFormat = "%1.f";
    static constexpr double kBorderDuration = 0.5;

    // The frame needs its final size before setXLabels, which derives the column width from it and
    // keeps the result. Autoresizing is switched off, and a later change of frame does not lay out
    // the chart again.
    explicit CrmBarChart(platform::Rect frame = {});

    // --- Configuration (before setXLabels) ---
    std::weak_ptr<platform::ChartDelegate> delegate() const { return delegate_; }
    // Held weakly: the caller keeps the delegate alive, and once it is gone reports are dropped.
    void setDelegate(std::weak_ptr<platform::ChartDelegate> delegate) { delegate_ = std::move(delegate); }
    double chartMargin() const { return chartMargin_; }
    // Taken off both ends of the axis that holds the columns and off both ends of the plot height,
    // so it has to be set before setXLabels.
    void setChartMargin(double m) { chartMargin_ = m; }
    bool showLabel() const { return showLabel_; }
    void setShowLabel(bool on) { showLabel_ = on; }
    bool showChartBorder() const { return showChartBorder_; }
    void setShowChartBorder(bool on) { showChartBorder_ = on; }
    bool isHorizontal() const { return isHorizontal_; }
    void setIsHorizontal(bool on) { isHorizontal_ = on; }
    void setRotateForXAxisText(bool on) { rotateForXAxisText_ = on; }
    std::int64_t xLabelSkip() const { return xLabelSkip_; }
    // Every skip-th label is shown, counted from the first; a value below 1 shows none.
    void setXLabelSkip(std::int64_t skip) { xLabelSkip_ = skip; }
    void setLabelMarginTop(double top) { labelMarginTop_ = top; }
    void setLabelFont(platform::Font font) { labelFont_ = std::move(font); }
    void setLabelTextColor(platform::Color color) { labelTextColor_ = color; }
    double yChartLabelWidth() const { return yChartLabelWidth_; }
    void setYChartLabelWidth(double w) { yChartLabelWidth_ = w; }
    double barWidth() const { return barWidth_; }
    // 0 restores the automatic width, a share of the column.
    void setBarWidth(double w) { barWidth_ = w; }
    void setBarRadius(double r) { barRadius_ = r; }
    void setBarBackgroundColor(platform::Color color) { barBackgroundColor_ = color; }
    const std::optional<platform::Color>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<platform::Color> color) { strokeColor_ = color; }
    // Used when there are as many colours as values and no single stroke colour is set.
    void setStrokeColors(std::vector<platform::Color> colors) { strokeColors_ = std::move(colors); }
    const std::optional<platform::Color>& hightlightColor() const { return hightlightColor_; }
    void setHightlightColor(std::optional<platform::Color> color) { hightlightColor_ = color; }
    void setBarColorGradientStart(std::optional<platform::Color> color) { barColorGradientStart_ = color; }
    double yMaxValue() const { return yMaxValue_; }
    // A finite value other than 0 fixes the top of the scale; longer bars are cut off at it. With
    // 0 the top comes from the values and maxima.
    void setYMaxValue(double v) { yMaxValue_ = v; }
    double yMinValue() const { return yMinValue_; }
    // Not a lower bound: the scale always ends at 0. This is the top used when the computed one
    // would be 0.
    void setYMinValue(double v) { yMinValue_ = v; }
    // The text of a Y label; without one, "%1.f".
    std::function<std::string(double)> yLabelFormatter;

    // --- Data ---
    const std::vector<std::string>& xLabels() const { return xLabels_; }
    // Removes the old X labels and builds new ones at once, without waiting for strokeChart.
    void setXLabels(std::vector<std::string> labels);
    const std::vector<double>& yValues() const { return yValues_; }
    // Changes nothing on screen until strokeChart runs; updateChartData stores and draws in one
    // call.
    void setYValues(std::vector<double> values) { yValues_ = std::move(values); }
    const std::optional<std::vector<double>>& yMaxValues() const { return yMaxValues_; }
    // Matched to the values by index; missing entries count as 0. A value above its maximum serves
    // as its own maximum, so its bar is full.
    void setYMaxValues(std::optional<std::vector<double>> values) { yMaxValues_ = std::move(values); }
    // Needs the column width from setXLabels. It rebuilds bars, scale and border but leaves the X
    // labels as they are.
    void strokeChart();
    // New values for the bars on screen; a different count rebuilds them.
    void updateChartData(std::vector<double> values);

    // --- Computed values ---
    std::int64_t yValueMax() const { return yValueMax_; }
    // The number of steps, not of labels: a scale of 4 steps carries 5 labels.
    std::int64_t yLabelSum() const { return yLabelSum_; }
    double xLabelWidth() const { return xLabelWidth_; }
    double finalBarWidth() const;
    double finalXLabelWidth() const;
    // Position along the axis that holds the columns: x in a vertical chart, y in a horizontal
    // one. Pass finalBarWidth() to get the place where the bars are drawn.
    double barXPositionForIndex(std::size_t index, double barWidth) const;
    platform::Color barColorAtIndex(std::size_t index) const;
    const std::vector<std::shared_ptr<platform::BarView>>& bars() const { return bars_; }
    const std::vector<std::shared_ptr<platform::ChartLabel>>& xChartLabels() const { return xChartLabels_; }
    const std::vector<std::shared_ptr<platform::ChartLabel>>& yChartLabels() const { return yChartLabels_; }
    // The one border line: from, to (nothing before strokeChart or without a border).
    std::optional<std::pair<platform::Point, platform::Point>> borderLine() const { return border_; }
    std::int64_t highlightedIndex() const { return highlightedIndex_; }
    // The bar a touch at the location hits, or -1.
    std::int64_t barIndexAt(platform::Point location) const;
    // An X label's text: cut to four characters and "..." when longer.
    static std::string xLabelText(const std::string& text);

    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesMoved(const std::vector<platform::Touch>& touches) override;
    void drawContent(platform::Canvas& canvas) const override;

private:
    void configYlabels();
    void getYValueMax();
    void updateBar();
    void handleTouch(const std::vector<platform::Touch>& touches);
    // Both readers accept an index past the end and give 0, so lists of different lengths can be
    // walked by the values' count.
    double value(std::size_t i) const;
    double maxValue(std::size_t i) const;
    std::string formatY(double v) const;

    std::weak_ptr<platform::ChartDelegate> delegate_;
    std::vector<std::string> xLabels_;
    std::vector<double> yValues_;
    std::optional<std::vector<double>> yMaxValues_;
    // Bar i shows yValues_[i] and carries i as its tag. The superview is told to drop a bar before
    // this list is cleared, or the old bar would stay on screen.
    std::vector<std::shared_ptr<platform::BarView>> bars_;
    std::vector<std::shared_ptr<platform::ChartLabel>> xChartLabels_;
    std::vector<std::shared_ptr<platform::ChartLabel>> yChartLabels_;
    std::optional<std::pair<platform::Point, platform::Point>> border_;
    // Runs from 0 to 1 after strokeChart; drawContent reads it to know how much of border_ to
    // draw.
    platform::ChartAnimation borderReveal_;
    double xLabelWidth_ = 0;
    // Top of the scale as a whole number, set by configYlabels. Bar lengths are shares of it, and
    // at 0 or below they are empty.
    std::int64_t yValueMax_ = 0;
    double yMaxValue_ = 0;
    double yMinValue_ = 5;
    std::int64_t yLabelSum_ = 4;
    double yChartLabelWidth_ = 18;
    double chartMargin_ = 15;
    bool showLabel_ = true;
    bool showChartBorder_ = false;
    bool isHorizontal_ = false;
    bool rotateForXAxisText_ = false;
    std::int64_t xLabelSkip_ = 1;
    double labelMarginTop_ = 0;
    platform::Font labelFont_ = platform::Font::systemFont(11);
    platform::Color labelTextColor_ = platform::Color::white(0.5);
    double barWidth_ = 0;
    double barRadius_ = 2;
    platform::Color barBackgroundColor_ = platform::Color::rgb(225, 225, 225);
    std::optional<platform::Color> strokeColor_;
    std::vector<platform::Color> strokeColors_;
    std::optional<platform::Color> hightlightColor_;
    std::optional<platform::Color> barColorGradientStart_;
    // Starts at 0, so the first drawing reports the first bar although nothing has been touched.
    std::int64_t highlightedIndex_ = 0;
};
