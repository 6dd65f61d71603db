/*
 * Lays out and draws a bar chart from X labels, values and optional maxima. setXLabels fixes the
 * column width from which bar and label positions are computed, so it has to run before
 * strokeChart. strokeChart sets the scale, drops the old bars and lets updateBar create new ones,
 * while updateChartData with an unchanged count only refills the bars that exist. Touches pass
 * through handleTouch, which finds the bar with barIndexAt, recolours it and tells the delegate.
 */
#include "crm/statistics/charts/CrmBarChart.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "crm/statistics/charts/CrmChartFormat.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Canvas.h"

using platform::BarView;
using platform::ChartLabel;
using platform::Color;
using platform::Point;
using platform::Rect;

CrmBarChart::CrmBarChart(Rect frame)
    : ChartView(frame)
{
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
    setAutoresizingMask(platform::Autoresizing::None);
}

double CrmBarChart::value(std::size_t i) const
{
    return i < yValues_.size() ? crmFiniteChartValue(yValues_[i]) : 0;
}

double CrmBarChart::maxValue(std::size_t i) const
{
    // A maximum the caller did not give is 0.
    return yMaxValues_ && i < yMaxValues_->size() ? crmFiniteChartValue((*yMaxValues_)[i]) : 0;
}

std::string CrmBarChart::formatY(double v) const
{
    return yLabelFormatter ? yLabelFormatter(v) : crmFormatChartNumber(kDefaultYLabelFormat, v, kDefaultYLabelFormat);
}

double CrmBarChart::finalBarWidth() const
{
    // A width of 0 means automatic: half of the column with labels shown, 0.6 of it without. A
    // column of 68 gives a bar of 34.
    if (barWidth_ != 0)
        return barWidth_;
    return xLabelWidth_ * (showLabel_ ? 0.5 : 0.6);
}

double CrmBarChart::finalXLabelWidth() const
{
    if (!showLabel_)
        return 0;
    // Horizontal charts reserve a fifth of the frame's width for the labels, 64 of 320; vertical
    // ones give each label its column's width.
    return isHorizontal_ ? 0.2 * frame().width() : xLabelWidth_;
}

double CrmBarChart::barXPositionForIndex(std::size_t index, double barWidth) const
{
    // Centres the bar in its column. With a margin of 15, columns of 68, a bar of 34 and a Y label
    // strip of 18, bar 0 starts at 15 + 17 + 18 = 50 and bar 1 at 118. In a horizontal chart the
    // result is a y coordinate, so the strip is not added.
    double x = chartMargin_ + index * xLabelWidth_ + (xLabelWidth_ - barWidth) / 2;
    if (showLabel_ && !isHorizontal_)
        x += yChartLabelWidth_;
    return x;
}

Color CrmBarChart::barColorAtIndex(std::size_t index) const
{
    // The colour list counts only when it has one entry for each value; otherwise the single
    // colour or the default applies to every index.
    if (strokeColors_.size() == yValues_.size() && index < strokeColors_.size())
        return strokeColors_[index];
    return strokeColor_.value_or(BarView::kDefaultBarColor);
}

std::string CrmBarChart::xLabelText(const std::string& text)
{
    // Length is measured in UTF-16 units, so a character outside the basic plane counts as two.
    // "January" becomes "Janu...".
    if (platform::utf16Length(text) <= 4)
        return text;
    return platform::utf16Substr(text, 0, 4) + "...";
}

void CrmBarChart::setXLabels(std::vector<std::string> labels)
{
    // The column width is computed even when labels are hidden, because the bars and the touch
    // ranges need it too. In a horizontal chart it is the height of a row.
    xLabels_ = std::move(labels);
    const double n = static_cast<double>(xLabels_.size());
    // No labels give no columns rather than a division by zero.
    if (n == 0)
        xLabelWidth_ = 0;
    else if (isHorizontal_)
        xLabelWidth_ = (frame().height() - 2 * chartMargin_) / n;
    else
        xLabelWidth_ = (frame().width() - 2 * chartMargin_ - (showLabel_ ? yChartLabelWidth_ : 0)) / n;
    for (auto& label : xChartLabels_)
        label->removeFromSuperview();
    xChartLabels_.clear();
    if (!showLabel_ || xLabelSkip_ < 1)
        return;
    const double b = finalBarWidth();
    std::int64_t counter = 0;
    for (std::size_t j = 0; j < xLabels_.size(); ++j) {
        // Only the label that brings the counter up to xLabelSkip_ is built: a skip of 3 shows
        // indices 2, 5 and 8.
        if (++counter != xLabelSkip_)
            continue;
        counter = 0;
        // The 8 points taken off leave 4 free on either side of the centred label; the lower bound
        // of 0 keeps narrow columns from giving a negative width.
        auto label = std::make_shared<ChartLabel>(Rect { 0, 0, std::max(finalXLabelWidth() - 8, 0.0), 20 });
        label->setText(xLabelText(xLabels_[j]));
        label->setFont(labelFont_);
        label->setTextColor(labelTextColor_);
        label->setTextAlignment(isHorizontal_ ? platform::TextAlignment::Right : platform::TextAlignment::Center);
        if (rotateForXAxisText_)
            label->setRotation(std::numbers::pi / 4);
        const double p = barXPositionForIndex(j, b);
        if (isHorizontal_)
            label->setCenter({ finalXLabelWidth() / 2, p + b / 2 });
        else
            label->setCenter({ p + b / 2,
                frame().height() - 20 - chartMargin_ + label->frame().height() / 2 + labelMarginTop_ });
        addSubview(label);
        xChartLabels_.push_back(std::move(label));
    }
}

void CrmBarChart::getYValueMax()
{
    std::int64_t top = 0;
    for (std::size_t i = 0; i < yValues_.size(); ++i) {
        top = std::max(top, crmChartWhole(value(i)));
        top = std::max(top, crmChartWhole(maxValue(i)));
    }
    // An odd top is raised to the next even number, so 7 becomes 8.
    if (top % 2 != 0)
        ++top;
    // Reached with 0 when no value or maximum is above 0 as a whole number; yMinValue_ then
    // supplies the top of the scale, so that shares of it can still be computed.
    yValueMax_ = top == 0 ? crmChartWhole(yMinValue_) : top;
}

void CrmBarChart::configYlabels()
{
    // The number of scale steps follows the distinct values, rounded up to an even number and at
    // least 4: five different values give 6 steps and 7 labels.
    std::set<double> distinct;
    for (std::size_t i = 0; i < yValues_.size(); ++i)
        distinct.insert(value(i));
    std::int64_t sum = static_cast<std::int64_t>(distinct.size());
    if (sum % 2 != 0)
        ++sum;
    if (sum == 0)
        return;
    yLabelSum_ = sum < 4 ? 4 : sum;
    // A fixed top set by the caller wins over the computed one; 0 or a value that is not finite
    // means compute it.
    if (yMaxValue_ != 0 && std::isfinite(yMaxValue_)) {
        yValueMax_ = crmChartWhole(yMaxValue_);
    } else {
        if (!yMaxValues_)
            yMaxValues_ = yValues_;
        getYValueMax();
    }
    for (auto& label : yChartLabels_)
        label->removeFromSuperview();
    yChartLabels_.clear();
    if (!showLabel_ || isHorizontal_)
        return;
    // C is the plot height: the frame less both margins and the 20 points of the X label strip.
    // updateBar uses the same figure, which keeps bars and scale labels aligned.
    const double C = frame().height() - 2 * chartMargin_ - 20;
    for (std::int64_t i = 0; i <= yLabelSum_; ++i) {
        const double v = static_cast<double>(yValueMax_) * static_cast<double>(yLabelSum_ - i) / static_cast<double>(yLabelSum_);
        // Labels run from the top value down to 0, so a top of 8 in 4 steps reads 8, 6, 4, 2, 0.
        // Taking off 5.5, half the label's height, centres each one on its level.
        auto label = std::make_shared<ChartLabel>(Rect { 0, i * C / yLabelSum_ + chartMargin_ - 5.5, yChartLabelWidth_, 11 });
        label->setText(formatY(v));
        label->setTextAlignment(platform::TextAlignment::Right);
        label->setFont(labelFont_);
        label->setTextColor(labelTextColor_);
        addSubview(label);
        yChartLabels_.push_back(std::move(label));
    }
}

void CrmBarChart::updateBar()
{
    const double W = frame().width(), H = frame().height(), m = chartMargin_;
    const double C = H - 2 * m - 20;
    const double b = finalBarWidth();
    // With equal counts the bars keep their frames and colours and only the grade changes. New
    // lengths need strokeChart, which empties bars_ first.
    const bool reuse = bars_.size() == yValues_.size();
    for (std::size_t i = 0; i < yValues_.size(); ++i) {
        const double v = value(i);
        const double M = std::max(v, maxValue(i));
        // Negative values, a maximum of 0 and an empty scale draw an empty
        // bar instead of a share of nothing.
        const double g = M > 0 && v > 0 ? std::min(v / M, 1.0) : 0;
        // A figure beyond the top of the scale fills the plot, no further.
        const double r = M > 0 && yValueMax_ > 0 ? std::min(M / static_cast<double>(yValueMax_), 1.0) : 0;
        std::shared_ptr<BarView> bar;
        if (reuse) {
            bar = bars_[i];
        } else {
            const double p = barXPositionForIndex(i, b);
            Rect barFrame;
            if (!isHorizontal_) {
                double h = C * r;
                if (r > 0 && h < 1)
                    h = 1;
                // For a height of 200, a margin of 15 and labels shown, C is 150; a maximum of 4
                // on a scale of 8 gives r = 0.5, so the bar is 75 high from y = 90 and ends at
                // 165, where strokeChart puts the border. Without labels everything sits 20 lower.
                barFrame = { p, m + (showLabel_ ? 0 : 20) + C * (1 - r), b, h };
            } else {
                double l = r * (W - 2 * m - finalXLabelWidth());
                if (r > 0 && l < 1)
                    l = 1;
                barFrame = { finalXLabelWidth(), p, l, b };
            }
            bar = std::make_shared<BarView>(barFrame);
            bar->setIsHorizontal(isHorizontal_);
            bar->setBarRadius(barRadius_);
            bar->setBackgroundColor(barBackgroundColor_);
            // The single colour, when set, goes before the list here, although barColorAtIndex
            // prefers the list.
            bar->setBarColor(strokeColor_ ? *strokeColor_ : barColorAtIndex(i));
            bar->setBarColorGradientStart(barColorGradientStart_);
            bar->setTag(static_cast<int>(i));
            bars_.push_back(bar);
            addSubview(bar);
        }
        bar->setGrade(g);
    }
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    // Each update reports a bar without any touch: the last one hit, or index 0 when that is out
    // of range. With no bars the delegate still gets index 0, with a default point.
    const std::int64_t index = highlightedIndex_ >= 0 && highlightedIndex_ < static_cast<std::int64_t>(bars_.size())
        ? highlightedIndex_ : 0;
    const Point centre = bars_.empty() ? Point {} : bars_[static_cast<std::size_t>(index)]->center();
    delegate->userClickedOnBarAtIndexAtPoint(index, centre);
}

void CrmBarChart::strokeChart()
{
    // The scale must come first, as updateBar divides by yValueMax_.
    configYlabels();
    for (auto& bar : bars_)
        bar->removeFromSuperview();
    bars_.clear();
    updateBar();
    // One border line, replaced on every drawing.
    border_.reset();
    if (showChartBorder_) {
        const double W = frame().width(), H = frame().height(), m = chartMargin_;
        if (!isHorizontal_) {
            const double y = H - (showLabel_ ? 20 : 0) - m;
            border_ = std::make_pair(Point { showLabel_ ? yChartLabelWidth_ : 0, y }, Point { W - m, y });
        } else {
            border_ = std::make_pair(Point { finalXLabelWidth(), H - m / 2 }, Point { finalXLabelWidth(), m / 2 });
        }
        borderReveal_.start(0, 1, kBorderDuration);
    }
}

void CrmBarChart::updateChartData(std::vector<double> values)
{
    yValues_ = std::move(values);
    // Compared after the new values are stored, so a changed count rebuilds scale and bars
    // together.
    if (bars_.size() != yValues_.size()) {
        strokeChart();
        return;
    }
    updateBar();
}

std::int64_t CrmBarChart::barIndexAt(Point location) const
{
    const double b = finalBarWidth();
    for (std::size_t i = 0; i < yValues_.size(); ++i) {
        const double p = barXPositionForIndex(i, b);
        const double c = isHorizontal_ ? location.y : location.x;
        // A bar's range starts at its leading edge and is one column wide, so the gap behind it
        // belongs to it. Both ends are exclusive, and the position along the bar's length is
        // ignored.
        if (p < c && c < p + xLabelWidth_)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

void CrmBarChart::handleTouch(const std::vector<platform::Touch>& touches)
{
    if (touches.empty())
        return;
    const auto index = barIndexAt(touches.front().locationIn(this));
    // The counts differ when setYValues has run without a redraw; the index found among the values
    // may then have no bar.
    if (index < 0 || bars_.size() != yValues_.size())
        return;
    for (auto& bar : bars_)
        bar->setBarColor(strokeColor_);
    auto& hit = bars_[static_cast<std::size_t>(index)];
    hit->setBarColor(hightlightColor_);
    if (auto delegate = delegate_.lock()) {
        delegate->userClickedOnBarAtIndex(index);
        delegate->userClickedOnBarAtIndexAtPoint(index, hit->center());
    }
    // Stored last, so highlightedIndex() still names the previous bar during the two delegate
    // calls. The next updateBar reports this index again.
    highlightedIndex_ = index;
}

void CrmBarChart::touchesBegan(const std::vector<platform::Touch>& touches)
{
    handleTouch(touches);
    ChartView::touchesBegan(touches);
}

void CrmBarChart::touchesMoved(const std::vector<platform::Touch>& touches)
{
    // A drag reports a bar on each move over it, even when the finger has not left that bar.
    handleTouch(touches);
    ChartView::touchesMoved(touches);
}

void CrmBarChart::drawContent(platform::Canvas& canvas) const
{
    if (!border_)
        return;
    const double shown = borderReveal_.presentationValue();
    const Point a = border_->first, b = border_->second;
    // The end point travels from a to b as the reveal runs: at 0.5 a line from x = 18 to 305
    // reaches 161.5.
    canvas.drawLine(a, { a.x + (b.x - a.x) * shown, a.y + (b.y - a.y) * shown }, Color::rgb(225, 225, 225), 1);
}
