/*
 * Turns a list of values into cumulative shares and draws them as the sectors of a disc, with
 * labels, a legend, finger rotation and tap selection. loadDefault builds endPercentages_, and
 * drawing, label placement and hit testing all work from that list, so they agree on where a
 * sector lies. rotationAngle_ is added when drawing and subtracted when a touch is looked up.
 * setItems only rebuilds the shares, while strokeChart also restarts the reveal. A touch ends as a
 * tap unless isRotating_ was set on the way.
 */
#include "crm/statistics/charts/CrmPieChart.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "crm/statistics/charts/CrmLineChart.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Canvas;
using platform::Color;
using platform::Font;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kPi = std::numbers::pi;

// Renders the legend's dot into an image once, then places the view so that the dot's middle lies
// on the given centre.
std::shared_ptr<platform::ImageView> pieInflexion(double diameter, Point center, Color color)
{
    Canvas canvas({ diameter, diameter }, 2);
    canvas.fillEllipse({ 0, 0, diameter, diameter }, color);
    auto view = std::make_shared<platform::ImageView>(std::move(canvas).takeImage());
    view->setFrame({ center.x - diameter / 2, center.y - diameter / 2, diameter, diameter });
    return view;
}

} // namespace

CrmPieChart::CrmPieChart(Rect frame, Items items)
    : ChartView(frame)
    , items_(std::move(items))
{
    // The 20 points are twice kPushOut, so a pushed-out sector still fits: a 200 by 160 frame
    // gives (160 - 20) / 2 = 70, and 70 + 10 just reaches the edge at 80. A frame smaller than 20
    // points gets radius 0 instead of a negative one.
    outerCircleRadius_ = std::max((std::min(frame.width(), frame.height()) - 20) / 2, 0.0);
    setupDefaultValues();
    setOpaque(false);
    loadDefault();
    indexHighlight_ = -1;
    maskChart();
}

void CrmPieChart::boundsSizeChanged(Size)
{
    outerCircleRadius_ = std::max((std::min(bounds().width(), bounds().height()) - 20) / 2, 0.0);
    // A resize clears the inner radius, so a caller that wants one has to set it again afterwards.
    innerCircleRadius_ = 0;
}

double CrmPieChart::shareValue(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

void CrmPieChart::setItems(Items items)
{
    items_ = std::move(items);
    loadDefault();
}

void CrmPieChart::loadDefault()
{
    float total = 0;
    // This sum and the running one below add the same floats in the same order, so they end equal
    // and the last share comes out as 1. Values 1, 1 and 2 give ends of 0.25, 0.5 and 1.
    for (const auto& item : items_)
        total += static_cast<float>(shareValue(item.value));
    endPercentages_.clear();
    float running = 0;
    for (const auto& item : items_) {
        running += static_cast<float>(shareValue(item.value));
        // When there is nothing to share, or the sum overflows float, every end becomes 0. No
        // sector is then drawn or hit, and the division cannot produce NaN.
        endPercentages_.push_back(total > 0 && std::isfinite(total) ? static_cast<double>(running) / total : 0.0);
    }
    // 270 degrees clockwise from three o'clock is twelve o'clock, where the first sector begins.
    // Rebuilding the shares therefore also drops a turn made by finger.
    rotationAngle_ = 270;
}

void CrmPieChart::strokeChart()
{
    loadDefault();
    maskChart();
}

void CrmPieChart::maskChart()
{
    reveal_.start(0, 1, duration_);
}

void CrmPieChart::setRotationAngle(double degrees)
{
    // The raw angle keeps what the caller passed, for example -60, while the drawn angle becomes
    // 300.
    rawRotationAngle_ = degrees;
    rotationAngle_ = normalizedAngleFromAngle(degrees);
}

double CrmPieChart::normalizedAngleFromAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    // fmod keeps the sign of its argument: 725 gives 5, but -90 stays -90 and needs the full turn
    // added to become 270.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

double CrmPieChart::startPercentageForItemAtIndex(std::size_t index) const
{
    // A sector starts where the one before it ends. Both accessors round through float in the same
    // way, so neighbours share an exact boundary and an item without value has a ratio of exactly
    // 0.
    return index == 0 || index > endPercentages_.size() ? 0.0 : static_cast<float>(endPercentages_[index - 1]);
}

double CrmPieChart::endPercentageForItemAtIndex(std::size_t index) const
{
    return index < endPercentages_.size() ? static_cast<float>(endPercentages_[index]) : 0.0;
}

double CrmPieChart::ratioForItemAtIndex(std::size_t index) const
{
    return endPercentageForItemAtIndex(index) - startPercentageForItemAtIndex(index);
}

std::string CrmPieChart::textForDescriptionLabelAtIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return "";
    const auto& item = items_[static_cast<std::size_t>(index)];
    const double ratio = ratioForItemAtIndex(static_cast<std::size_t>(index));
    // A sector of 5 percent or less gets no text, and drawContent skips empty texts.
    if (ratio <= 0.05)
        return "";
    char number[64];
    if (showAbsoluteValues_)
        std::snprintf(number, sizeof number, "%.0f", shareValue(item.value));
    else
        std::snprintf(number, sizeof number, "%.1f%%", ratio * 100);
    // The newline added below is what drawContent splits on: a quarter share described as "A"
    // gives "25.0%" over "A".
    if (!item.textDescription || showOnlyValues_)
        return number;
    return std::string(number) + "\n" + *item.textDescription;
}

Point CrmPieChart::centerForDescriptionLabelAtIndex(std::size_t index) const
{
    // The label sits on the sector's bisector, halfway between the inner and outer radius.
    const double rho = innerCircleRadius_ + (outerCircleRadius_ - innerCircleRadius_) / 2;
    // Theta runs clockwise from twelve o'clock, while rotationAngle_ counts from three, hence the
    // 90. At rotation 270 the offset is one full turn, so a sector from 0 to 0.25 gets its label
    // at 45 degrees, up and to the right.
    const double theta = ((startPercentageForItemAtIndex(index) + endPercentageForItemAtIndex(index)) / 2
                             + (rotationAngle_ + 90) / 360)
        * 2 * kPi;
    return { bounds().width() / 2 + rho * std::sin(theta), bounds().height() / 2 - rho * std::cos(theta) };
}

// The arc cosine measures from six o'clock and cannot tell left from right, so points on the right
// are mirrored; adding 90 then moves the origin to three o'clock. Straight down gives 90, left
// 180, up 270 and right 360.
double CrmPieChart::angleForPoint(Point point) const
{
    const double dx = point.x - bounds().width() / 2;
    const double dy = point.y - bounds().height() / 2;
    const double length = std::sqrt(dx * dx + dy * dy);
    // The centre itself has no direction: take it as twelve o'clock.
    double a = length > 0 ? std::acos(std::clamp(dy / length, -1.0, 1.0)) * 180 / kPi : 180;
    if (dx > 0)
        a = 360 - a;
    a += 90;
    if (a > 360)
        a -= 360;
    return a;
}

std::int64_t CrmPieChart::itemIndexForAngle(double fingerAngle) const
{
    if (endPercentages_.empty() || !(endPercentages_.back() > 0))
        return -1;
    // Taking off the rotation gives the angle from the first sector's start. With ends 0.25, 0.5
    // and 1 at rotation 270, a finger at 45 gives -225, then 135, which is past 90 but within 180:
    // index 1.
    const double a = normalizedAngleFromAngle(fingerAngle - rotationAngle_);
    for (std::size_t i = 0; i < endPercentages_.size(); ++i)
        if (endPercentageForItemAtIndex(i) * 360 >= a && ratioForItemAtIndex(i) > 0)
            return static_cast<std::int64_t>(i);
    return -1;
}

void CrmPieChart::didTouchAt(Point point)
{
    const double dx = point.x - bounds().width() / 2, dy = point.y - bounds().height() / 2;
    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    auto delegate = delegate_.lock();
    // Taps inside the inner radius are reported as an unselect. There is no outer limit, so a tap
    // beyond the disc still picks the sector in that direction.
    if (d < innerCircleRadius_) {
        if (delegate)
            delegate->didUnselectPieItem();
        return;
    }
    const auto index = itemIndexForAngle(angleForPoint(point));
    if (index < 0)
        return;
    // The delegate is told before the highlight changes, so indexHighlight still gives the
    // previous sector during the call. It is told as well when the tap takes the highlight off.
    if (delegate)
        delegate->userClickedOnPieIndexItem(index);
    indexHighlight_ = indexHighlight_ == index ? -1 : static_cast<std::int32_t>(index);
}

void CrmPieChart::touchesBegan(const std::vector<platform::Touch>& touches)
{
    if (touches.empty())
        return;
    if (rotationEnabled_) {
        const Point p = touches.front().locationIn(this);
        // Remembers the finger's lead over the rotation, so that the disc follows the finger
        // without a jump. Pressing at 360 with rotation 270 stores 90, and moving to 30 then gives
        // -60, which is 300: a turn of 30 degrees.
        startAngle_ = angleForPoint(p) - rotationAngle_;
        touchStartPoint_ = p;
    }
    if (!isRotating_)
        ChartView::touchesBegan(touches);
}

void CrmPieChart::touchesMoved(const std::vector<platform::Touch>& touches)
{
    if (touches.empty())
        return;
    if (rotationEnabled_) {
        const Point p = touches.front().locationIn(this);
        // Travel of more than kRotateThreshold points from the first touch marks the gesture as a
        // turn. From then on the base class gets no more moves, and lifting the finger selects
        // nothing.
        if (!isRotating_ && std::hypot(p.x - touchStartPoint_.x, p.y - touchStartPoint_.y) > kRotateThreshold)
            isRotating_ = true;
        else
            setRotationAngle(angleForPoint(p) - startAngle_);
    }
    if (!isRotating_)
        ChartView::touchesMoved(touches);
}

void CrmPieChart::touchesEnded(const std::vector<platform::Touch>& touches)
{
    // The end of a turn is swallowed here, so it neither reaches the base class nor counts as a
    // tap.
    if (isRotating_) {
        isRotating_ = false;
        return;
    }
    ChartView::touchesEnded(touches);
    for (const auto& touch : touches)
        didTouchAt(touch.locationIn(this));
}

void CrmPieChart::touchesCancelled(const std::vector<platform::Touch>& touches)
{
    ChartView::touchesCancelled(touches);
    // A cancelled touch must clear the flag as well, or the next tap would be taken for the end of
    // a turn.
    isRotating_ = false;
}

std::shared_ptr<platform::View> CrmPieChart::getLegendWithMaxWidth(double maxWidth) const
{
    if (items_.empty())
        return nullptr;
    const Font font = legendFont().value_or(Font::systemFont(12));
    const Color color = legendFontColor().value_or(Color::black());
    const bool serial = legendStyle() != kLegendStyleStacked;
    const double limit = serial ? 0 : maxWidth - 16;
    // The height of a sample line, used to centre each dot on the first line of its caption even
    // when the caption wraps.
    const double rowHeight = CrmLineChart::sizeOfString("Test", 0, font).height;
    // The serial style puts entry i at slot * (i + 1): a width of 320 with three items gives 288 /
    // 4 = 72, so entries start at 72, 144 and 216.
    const double slot = std::trunc((maxWidth - 32) / static_cast<double>(items_.size() + 1));
    double x = 0, h = 0, width = 0, height = 0;
    auto legend = std::make_shared<platform::View>();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string text = items_[i].textDescription.value_or("");
        const Size size = CrmLineChart::sizeOfString(text, limit, font);
        if (x + size.width + 16 > maxWidth && serial) {
            x = 0;
            h = 0;
        }
        const double next = std::trunc(x + size.width + 16);
        width = serial ? std::max(width, next) : std::max(width, size.width + 16);
        const double left = serial ? slot * (i + 1) : 0;
        const double top = serial ? 0 : i * size.height;
        legend->addSubview(pieInflexion(9.6, { left + 8, rowHeight / 2 + top }, items_[i].color));
        auto caption = std::make_shared<platform::Label>(Rect { left + 16, top, size.width, size.height });
        caption->setText(text);
        caption->setTextColor(color);
        caption->setFont(font);
        caption->setNumberOfLines(0);
        legend->addSubview(caption);
        h = std::trunc(std::max(h, size.height));
        height = serial ? std::max(height, top + h) : height + size.height;
        x = next;
    }
    legend->setFrame({ 0, 0, width, height });
    return legend;
}

void CrmPieChart::drawContent(Canvas& canvas) const
{
    if (items_.empty())
        return;
    const Point c { bounds().width() / 2, bounds().height() / 2 };
    const double sweep = reveal_.presentationValue();
    // Returning before save keeps save and restore paired.
    if (sweep <= 0)
        return;
    canvas.save();
    if (sweep < 1) {
        // The sweep from twelve o'clock, out past a pushed-out sector.
        platform::Path mask;
        mask.moveTo(c);
        mask.arc(c, outerCircleRadius_ + kPushOut + 1, -kPi / 2, -kPi / 2 + 2 * kPi * sweep, true);
        mask.close();
        canvas.clipPath(mask);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const double ratio = ratioForItemAtIndex(i);
        // Also false for NaN, so only sectors with a real extent reach the path.
        if (!(ratio > 0))
            continue;
        const double r = outerCircleRadius_ + (static_cast<std::int32_t>(i) == indexHighlight_ ? kPushOut : 0);
        // Shares and rotation are added as fractions of a turn and then converted to radians. At
        // rotation 270 a first quarter runs from 270 to 360 degrees.
        const double a0 = (startPercentageForItemAtIndex(i) + rotationAngle_ / 360) * 2 * kPi;
        const double a1 = (endPercentageForItemAtIndex(i) + rotationAngle_ / 360) * 2 * kPi;
        platform::Path sector;
        sector.moveTo(c);
        sector.arc(c, r, a0, a1, true);
        sector.close();
        canvas.fillPath(sector, items_[i].color, true);
        canvas.strokePath(sector, Color::whiteColor(), 1);
    }
    // Labels need a second pass, since a sector filled later would cover text that reaches over
    // its edge.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string text = textForDescriptionLabelAtIndex(static_cast<std::int32_t>(i));
        if (text.empty())
            continue;
        const Point at = centerForDescriptionLabelAtIndex(i);
        const Size whole = platform::measureText(text, descriptionTextFont_, 0);
        // The whole text is centred vertically on the point, while each line is centred
        // horizontally on its own width.
        double y = at.y - whole.height / 2;
        std::size_t start = 0;
        while (start <= text.size()) {
            const auto end = text.find('\n', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const Size size = platform::measureText(line, descriptionTextFont_, 0);
            const Rect rect { at.x - size.width / 2, y, size.width + 1, size.height };
            // The shadow goes first so that the text lies over it.
            canvas.drawText(line, rect.offsetBy(descriptionTextShadowOffset_.width, descriptionTextShadowOffset_.height),
                descriptionTextFont_, descriptionTextShadowColor_);
            canvas.drawText(line, rect, descriptionTextFont_, descriptionTextColor_);
            y += size.height;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    canvas.restore();
}
