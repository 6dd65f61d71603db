/*
 * Shows a six-stage funnel, either painted in drawContent (style 0) or assembled from image views
 * and labels inside a clipping subview (style 1). The setters mostly just store their values, so
 * strokeChart has to follow them: it settles the content and the highlighted stage through
 * updateUI, then starts the reveal. One animation drives both styles, as drawContent clips its
 * canvas by it and applyReveal sizes the subview by it. The painted geometry comes from
 * colorStages alone, which reporting, hit testing and drawing share so that they agree. In style 1
 * a touch is stored and sent through updateUI again, which relights the stages and calls
 * didTouchedIndex.
 */
#include "crm/statistics/charts/CrmFunnelChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Font;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// These are the starting colours, and also the fallback in drawContent for a stage that a caller's
// shorter colour list does not cover.
const Color kFunnelColors[CrmFunnelChart::kStages] = { Color::rgb(84, 199, 207), Color::rgb(87, 207, 184),
    Color::rgb(147, 213, 108), Color::rgb(205, 218, 89), Color::rgb(244, 147, 83), Color::rgb(244, 107, 83) };

std::shared_ptr<platform::Label> funnelLabel(Rect frame, double fontSize, Color color, platform::TextAlignment alignment)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(Font::systemFont(fontSize));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// A picture's size in points, 0 × 0 for none.
Size funnelImageSize(const std::shared_ptr<platform::Image>& image)
{
    return image ? image->size() : Size {};
}

} // namespace

CrmFunnelChart::CrmFunnelChart(Rect frame)
    : View(frame)
{
    colors_.assign(std::begin(kFunnelColors), std::end(kFunnelColors));
    pressedColors_ = colors_;
    // Goes through the setter although labelFont_ already has this default, because only the
    // setter measures labelWidth_ and labelHeight_, which start at 0.
    setLabelFont(Font::systemFont(13));
    setOpaque(false);
    // The pictures and labels of style 1 lie in a clipping view that the
    // wipe grows from the top, so they come into view with the stages.
    revealView_ = std::make_shared<platform::View>(Rect { 0, 0, frame.width(), frame.height() });
    revealView_->setClipsToBounds(true);
    revealView_->setOpaque(false);
    // The chart takes the touches on its pictures itself.
    revealView_->setUserInteractionEnabled(false);
    revealView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    addSubview(revealView_);
}

void CrmFunnelChart::setStyle(std::int64_t style)
{
    style_ = style;
    if (style != 1)
        return;
    // Emptied first, so that setting style 1 twice does not leave twelve pictures in a list
    // indexed by stage.
    images_.clear();
    pressedImages_.clear();
    // Each stage's picture by its whole name, so the pictures a build needs
    // can be found by reading the code.
    static constexpr const char* kStageImages[] = {
        "crm_sales_funnel_1", "crm_sales_funnel_2", "crm_sales_funnel_3",
        "crm_sales_funnel_4", "crm_sales_funnel_5", "crm_sales_funnel_6",
    };
    static constexpr const char* kPressedStageImages[] = {
        "crm_sales_funnel_pressed_1", "crm_sales_funnel_pressed_2", "crm_sales_funnel_pressed_3",
        "crm_sales_funnel_pressed_4", "crm_sales_funnel_pressed_5", "crm_sales_funnel_pressed_6",
    };
    static_assert(std::size(kStageImages) == kStages && std::size(kPressedStageImages) == kStages);
    for (std::size_t i = 0; i < kStages; ++i) {
        images_.push_back(bundleImage(kStageImages[i]));
        pressedImages_.push_back(bundleImage(kPressedStageImages[i]));
    }
}

// Measures a sample text rather than the real values, so the width kept for the value column
// depends on the font and not on the data. A new font takes effect in the layout at the next
// strokeChart.
void CrmFunnelChart::setLabelFont(Font font)
{
    labelFont_ = std::move(font);
    const Size size = platform::measureText("9999.99万", labelFont_, 0);
    labelWidth_ = size.width;
    labelHeight_ = size.height;
}

// The screen's width relative to 375 points: a screen 414 wide gives 1.104. Style 1 applies it to
// horizontal sizes only; picture heights and the step between stages stay unscaled.
double CrmFunnelChart::screenScale() const
{
    return platform::Screen::main().width() / 375;
}

double CrmFunnelChart::valueAt(std::size_t index) const
{
    if (index >= values_.size())
        return 0;
    // A count below zero is no stage at all: it would turn the conversions
    // into shares above 100 % or below 0.
    const double v = std::strtod(values_[index].c_str(), nullptr);
    return std::isfinite(v) && v > 0 ? v : 0;
}

Point CrmFunnelChart::startPoint() const
{
    return { screenScale() * chartMargin_, chartMargin_ + (showLabel_ ? labelHeight_ + 8 : 0) };
}

// The content is settled before the reveal starts, so that in style 1 the pictures and labels are
// in place when the wipe begins.
void CrmFunnelChart::strokeChart()
{
    updateUI();
    maskChart();
}

void CrmFunnelChart::maskChart()
{
    // The painted stages of style 0 and the pictures and labels of style 1
    // alike come into view from the top.
    reveal_.start(0, 1, kRevealDuration, [this] { applyReveal(); });
    // Applied at once as well, so the subview takes its starting height without waiting for the
    // animation's first callback.
    applyReveal();
}

void CrmFunnelChart::applyReveal()
{
    // When no reveal is running the full height is used, so a finished chart stays completely
    // visible. Midway, a value of 0.25 on a view 300 high leaves the top 75 points showing.
    const double shown = reveal_.isRunning() ? reveal_.presentationValue() : 1;
    revealView_->setFrame({ 0, 0, bounds().width(), bounds().height() * shown });
}

void CrmFunnelChart::updateUI()
{
    if (style_ == 1) {
        drawChartWithImages();
        return;
    }
    // Style 0 paints on the next drawing pass; what it shows is settled
    // here, so the stage is reported as the painted chart will show it
    // (not from inside the drawing, where a listener could change the view
    // tree the canvas is walking).
    const auto stages = colorStages();
    if (stages.empty())
        return;
    // A touch point outside the stages leaves the earlier highlight alone, including one set
    // through setHightlightedIndex.
    if (const auto touched = touchedColorStage(stages); touched >= 0)
        hightlightedIndex_ = touched;
    if (didTouchedIndex && hightlightedIndex_ >= 0)
        didTouchedIndex(hightlightedIndex_);
}

// Compares only the vertical position, so a point beside a trapezoid still counts as on it. The
// edges and the 2-point gap between stages belong to no stage and give -1.
std::int64_t CrmFunnelChart::touchedColorStage(const std::vector<Stage>& stages) const
{
    for (std::size_t i = 0; i < stages.size(); ++i)
        if (touch_.y > stages[i].corners[0].y && touch_.y < stages[i].corners[3].y)
            return static_cast<std::int64_t>(i);
    return -1;
}

// The share that the later stages have in the sum from this stage on, with the last value left out
// of the sum. For 120, 86, 54, 31, 12, 20, index 0 sums to 303 and gives 183 / 303, "60.40%";
// index 4 has nothing after it and gives "0.00%". The last index, a list of fewer than two values
// and a sum of 0 all give "0.00%" too, which avoids a division by zero.
std::string CrmFunnelChart::percentStrForIndex(std::size_t index) const
{
    if (values_.size() >= 2 && index < values_.size() - 1) {
        double sum = 0;
        for (std::size_t j = index; j + 1 < values_.size(); ++j)
            sum += valueAt(j);
        if (sum != 0 && std::isfinite(sum)) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f%%", (sum - valueAt(index)) * 100 / sum);
            return text;
        }
    }
    return "0.00%";
}

// Computes the trapezoids from the current frame, margin, label setting and angle, keeping nothing
// between calls. The result holds either no stage or all six, which lets callers treat an empty
// list as nothing to draw.
std::vector<CrmFunnelChart::Stage> CrmFunnelChart::colorStages() const
{
    std::vector<Stage> stages;
    if (showLabel_ && names_.empty())
        return stages;
    const double W = frame().width(), H = frame().height(), m = chartMargin_;
    const double y0 = m + (showLabel_ ? labelHeight_ + 8 : 0);
    const double w = W - 2 * m - (showLabel_ ? labelWidth_ + 8 : 0);
    // t is how far each side moves in by the last stage, whose width is then w / 2.3. With w =
    // 230, t is 65 and each stage steps in by 13, so the last one is 230 - 2 * 65 = 100 wide.
    const double t = (w - w / 2.3) / 2;
    // The height that gives the sides the slope of angle_, unless six stages of that height would
    // not fit; then the room is divided evenly and the sides become flatter.
    const double h = std::min(t * std::tan(angle_) / 5, (H - y0 - m) / 6);
    // A view too small for a stage and its gap draws nothing.
    if (!(w > 0) || !(h > 2) || !std::isfinite(h))
        return stages;
    const double s1 = t / 5;
    // The painted part is 2 points shorter than the stage's step, so its side moves in
    // proportionally less. This keeps the sides in one straight line across the gaps: with s1 = 13
    // and h = 32, d is about 12.2.
    const double d = s1 * (h - 2) / h;
    for (std::size_t i = 0; i < kStages; ++i) {
        Stage stage;
        const double top = y0 + i * h, bottom = top + h - 2;
        const double left = m + i * s1, right = m + w - i * s1;
        // The last stage has no inset and is a plain rectangle.
        const double inset = i < kStages - 1 ? d : 0;
        stage.corners[0] = { left, top };
        stage.corners[1] = { right, top };
        stage.corners[2] = { right - inset, bottom };
        stage.corners[3] = { left + inset, bottom };
        const double midY = top + h / 2;
        const double sideX = right - inset / 2 * (h / 2) / std::max(h - 2, 1.0);
        stage.leaderFrom = { sideX + 2, midY };
        stage.leaderTo = { m + w, midY };
        stage.band = { left, top, right - left, h - 2 };
        stages.push_back(stage);
    }
    return stages;
}

void CrmFunnelChart::drawContent(platform::Canvas& canvas) const
{
    if (style_ != 0)
        return;
    const auto stages = colorStages();
    if (stages.empty())
        return;
    const double shown = reveal_.presentationValue();
    if (shown <= 0)
        return;
    // The early returns all come before this save, so each save is matched by the restore at the
    // end.
    canvas.save();
    canvas.clipRect({ 0, 0, bounds().width(), bounds().height() * shown });
    const double m = chartMargin_;
    const double w = frame().width() - 2 * m - (showLabel_ ? labelWidth_ + 8 : 0);
    const std::int64_t touched = touchedColorStage(stages);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const auto& s = stages[i];
        const bool pressed = static_cast<std::int64_t>(i) == touched;
        // The pressed colours apply only to a stage under the stored touch point, not to one that
        // is merely highlighted.
        const Color color = (pressed ? pressedColors_ : colors_).size() > i ? (pressed ? pressedColors_ : colors_)[i]
                                                                           : kFunnelColors[i];
        platform::Path path;
        path.moveTo(s.corners[0]);
        for (int c = 1; c < 4; ++c)
            path.lineTo(s.corners[c]);
        path.close();
        canvas.fillPath(path, color, true);
        canvas.strokePath(path, color, 0.5);
        if (showLabel_)
            canvas.drawLine(s.leaderFrom, s.leaderTo, color, 0.5);
    }
    // Falls back to the highlight stored by updateUI or the setter, so that stage keeps its larger
    // name without a touch on it.
    const std::int64_t highlight = touched >= 0 ? touched : hightlightedIndex_;
    if (showLabel_) {
        const double y0 = stages.front().corners[0].y;
        // Stage does not carry the step h, so it is recovered from the tops of two neighbouring
        // stages; the band's height plus the 2-point gap is the same figure.
        const double h = stages.size() > 1 ? stages[1].corners[0].y - y0 : stages.front().band.height() + 2;
        // Despite its name, it centres the text on the point only vertically in every case.
        // Horizontally, 0 centres it, 2 makes it end at the point, and anything else makes it
        // start there.
        auto centred = [&](const std::string& text, Point at, const Font& font, Color color, int align) {
            const Size size = platform::measureText(text, font, 0);
            const double x = align == 0 ? at.x - size.width / 2 : align == 2 ? at.x - size.width : at.x;
            canvas.drawText(text, { x, at.y - size.height / 2, size.width + 1, size.height }, font, color);
        };
        centred(title_, { w + 8 + labelWidth_ / 2, m }, labelFont_, titleColor_, 0);
        for (std::size_t j = 0; j < kStages && j < names_.size(); ++j)
            centred(names_[j], { m + w / 2, y0 + j * h + h / 2 },
                Font::systemFont(static_cast<std::int64_t>(j) == highlight ? 14 : 11), Color::whiteColor(), 0);
        // Draws the text as it was given, so "-3" appears as "-3" even though valueAt counts it as
        // 0.
        for (std::size_t j = 0; j < kStages && j < values_.size(); ++j)
            centred(values_[j], { w + 8 + labelWidth_, y0 + j * h + h / 2 }, labelFont_, labelFontColor_, 2);
    }
    canvas.restore();
}

// Creates the views on the first call only; later calls, including one for each touch, reuse them
// and update values, highlight and frames. The creation order matters, because each group is
// placed from the frames of the one before: pictures, values, arrow, percentages.
void CrmFunnelChart::drawChartWithImages()
{
    const double s = screenScale();
    const Point start = startPoint();
    if (imageViews_.empty()) {
        for (std::size_t i = 0; i < kStages; ++i) {
            auto image = i < images_.size() ? images_[i] : nullptr;
            const Size size = funnelImageSize(image);
            auto view = std::make_shared<platform::ImageView>(Rect { start.x, start.y + kStageStep * i, s * size.width, size.height });
            view->setImage(image);
            view->setHighlightedImage(i < pressedImages_.size() ? pressedImages_[i] : nullptr);
            // Pictures may differ in width, so the lower ones are centred under the first instead
            // of sharing its left edge.
            if (i > 0)
                view->setCenter({ imageViews_[0]->center().x, view->center().y });
            else
                picturesCentre_ = view->center().x;
            revealView_->addSubview(view);
            // Moved into the list last, since the local pointer is empty afterwards.
            imageViews_.push_back(std::move(view));
        }
        const double valueX = imageViews_[0]->frame().maxX() + 4;
        for (std::size_t i = 0; i < kStages; ++i) {
            auto label = funnelLabel({ valueX, imageViews_[i]->frame().y(), 44, 44 }, 12, Color::rgb(102, 102, 102),
                platform::TextAlignment::Center);
            revealView_->addSubview(label);
            valueLabels_.push_back(std::move(label));
        }
        auto arrow = bundleImage("crm_sales_funnel_arraw");
        const Size arrowSize = funnelImageSize(arrow);
        countArrowImageView_ = std::make_shared<platform::ImageView>(Rect { valueLabels_[0]->frame().maxX() - 5,
            valueLabels_[0]->center().y - 2, arrowSize.width, arrowSize.height });
        countArrowImageView_->setImage(arrow);
        revealView_->addSubview(countArrowImageView_);
        // One label fewer than there are stages, each halfway between two neighbouring value
        // labels: 23 points below the upper one with a step of 46.
        for (std::size_t i = 0; i + 1 < kStages; ++i) {
            const double top = (valueLabels_[i]->frame().y() + valueLabels_[i + 1]->frame().y()) / 2;
            auto label = funnelLabel({ countArrowImageView_->frame().maxX() + 5, top, 48, 44 }, 12,
                Color::rgb(153, 153, 153), platform::TextAlignment::Left);
            revealView_->addSubview(label);
            percentLabels_.push_back(std::move(label));
        }
        countNameLabel_ = funnelLabel({ 0, 0, 28, 20 }, 12, Color::rgb(139, 144, 151), platform::TextAlignment::Center);
        countNameLabel_->setText("个数");
        // Centring supplies the x position; the next line keeps that x and replaces y with the
        // margin, which puts the heading above the values.
        countNameLabel_->setCenter(valueLabels_[0]->center());
        countNameLabel_->setFrame({ countNameLabel_->frame().x(), chartMargin_, 28, 20 });
        revealView_->addSubview(countNameLabel_);
        for (std::size_t i = 0; i < kStages; ++i) {
            auto label = funnelLabel({ 0, 0, 120, 44 }, 14, Color::whiteColor(), platform::TextAlignment::Center);
            label->setCenter(imageViews_[i]->center());
            // Fewer names than stages leave the lower stages unnamed.
            label->setText(i < names_.size() ? names_[i] : "");
            revealView_->addSubview(label);
            titleLabels_.push_back(std::move(label));
        }
    }
    updateData();
    // In style 1 the highlight follows the stored touch point alone and replaces one set from
    // outside. The index is clamped, so exactly one stage is lit after each call.
    hightlightedIndex_ = stageIndexAt(touch_);
    for (std::size_t i = 0; i < kStages; ++i) {
        const bool lit = static_cast<std::int64_t>(i) == hightlightedIndex_;
        titleLabels_[i]->setFont(Font::systemFont(lit ? 16 : 14));
        auto& view = imageViews_[i];
        // Needed for its size only, as setHighlighted selects the picture shown. The pressed
        // picture may have other dimensions, so the frame is rebuilt around the same centre.
        const auto image = lit ? (i < pressedImages_.size() ? pressedImages_[i] : nullptr) : (i < images_.size() ? images_[i] : nullptr);
        const Size size = funnelImageSize(image);
        // Starts from the remembered centre and not from the view's own x, or the half-point shift
        // of a lit stage would add up with each touch.
        const Point centre { picturesCentre_ - (lit ? 0.5 : 0), view->center().y };
        view->setFrame({ centre.x - s * size.width / 2, centre.y - size.height / 2, s * size.width, size.height });
        view->setHighlighted(lit);
    }
    if (didTouchedIndex && hightlightedIndex_ >= 0)
        didTouchedIndex(hightlightedIndex_);
}

// Stages without a value get an empty text, so a shorter list leaves no old figures behind.
void CrmFunnelChart::updateData()
{
    for (std::size_t i = 0; i < valueLabels_.size(); ++i)
        valueLabels_[i]->setText(i < values_.size() ? values_[i] : "");
    for (std::size_t i = 0; i < percentLabels_.size(); ++i)
        percentLabels_[i]->setText(percentStrForIndex(i));
}

// Divides the distance below the first picture by the step: with the start at 40, a touch at 140
// gives 100 / 46, so stage 2. Touches above the funnel give 0 and those below it 5; the x position
// plays no part.
std::int64_t CrmFunnelChart::stageIndexAt(Point location) const
{
    const double dy = std::trunc(location.y - startPoint().y);
    const auto index = static_cast<std::int64_t>(std::trunc(dy / kStageStep));
    return std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(kStages) - 1);
}

void CrmFunnelChart::touchPoint(const std::vector<platform::Touch>& touches)
{
    // Style 0 has no pictures: its touches are ignored.
    if (imageViews_.empty() || touches.empty())
        return;
    // Only the first finger counts, converted to this view's coordinates, which startPoint uses as
    // well.
    touch_ = touches.front().locationIn(this);
    updateUI();
}

void CrmFunnelChart::touchesBegan(const std::vector<platform::Touch>& touches)
{
    View::touchesBegan(touches);
    touchPoint(touches);
}

void CrmFunnelChart::touchesMoved(const std::vector<platform::Touch>& touches)
{
    View::touchesMoved(touches);
    touchPoint(touches);
}

void CrmFunnelChart::touchesCancelled(const std::vector<platform::Touch>& touches)
{
    View::touchesCancelled(touches);
    // Only the stored point is cleared. Nothing is laid out again here, so the stage stays lit
    // until the next updateUI.
    touch_ = {};
}
