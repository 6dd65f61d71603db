#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/View.h"

namespace platform {
class Image;
class ImageView;
class Label;
}

// The six stages of the sales funnel, one under the other. Style 0 paints
// trapezoids with the names on them and a value column; style 1 stacks the
// funnel pictures with names, values, conversion percentages and a
// highlighted stage the finger picks. Both are revealed top to bottom.
class CrmFunnelChart : public platform::View {
public:
    static constexpr std::size_t kStages = 6;
    static constexpr double kStageStep = 46;
    static constexpr double kRevealDuration = 1.0;

    // One painted stage of style 0: its outline's corners (top-left,
    // top-right, bottom-right, bottom-left) and the leader line's ends.
    struct Stage {
        platform::Point corners[4];
        platform::Point leaderFrom, leaderTo;
        platform::Rect band;  // top to bottom of the stage, the funnel's width
    };

    explicit CrmFunnelChart(platform::Rect frame = {});

    std::int64_t style() const { return style_; }
    // 1 loads the stage pictures; set it before the first drawing.
    void setStyle(std::int64_t style);
    const std::vector<std::string>& names() const { return names_; }
    void setNames(std::vector<std::string> names) { names_ = std::move(names); }
    // Values as the server gave them: shown by their text, read as numbers
    // for the percentages (NaN and infinities as 0).
    const std::vector<std::string>& values() const { return values_; }
    void setValues(std::vector<std::string> values) { values_ = std::move(values); }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<platform::Color>& colors() const { return colors_; }
    void setColors(std::vector<platform::Color> colors) { colors_ = std::move(colors); }
    const std::vector<platform::Color>& pressedColors() const { return pressedColors_; }
    void setPressedColors(std::vector<platform::Color> colors) { pressedColors_ = std::move(colors); }
    std::int64_t hightlightedIndex() const { return hightlightedIndex_; }
    void setHightlightedIndex(std::int64_t index) { hightlightedIndex_ = index; }
    std::function<void(std::int64_t)> didTouchedIndex;
    double chartMargin() const { return chartMargin_; }
    void setChartMargin(double m) { chartMargin_ = m; }
    bool showLabel() const { return showLabel_; }
    void setShowLabel(bool on) { showLabel_ = on; }
    void setLabelFont(platform::Font font);
    double labelWidth() const { return labelWidth_; }
    double labelHeight() const { return labelHeight_; }
    void setAngle(double radians) { angle_ = radians; }

    // Draws the new names and values, then reveals the chart again.
    void strokeChart();
    // The wipe: the chart comes into view from the top over a second, its
    // pictures and labels with it.
    void maskChart();
    // What the wipe shows now: the chart's subviews lie in it.
    const std::shared_ptr<platform::View>& revealView() const { return revealView_; }

    // --- Computed values ---
    // The six painted stages of style 0 (none with labels on and no names).
    std::vector<Stage> colorStages() const;
    std::string percentStrForIndex(std::size_t index) const;
    platform::Point startPoint() const;
    // The stage a touch at the location picks in style 1.
    std::int64_t stageIndexAt(platform::Point location) const;
    // The reveal's share of the height on screen now.
    double shownReveal() const { return reveal_.presentationValue(); }
    const std::vector<std::shared_ptr<platform::ImageView>>& imageViews() const { return imageViews_; }
    const std::vector<std::shared_ptr<platform::Label>>& titleLabels() const { return titleLabels_; }
    const std::vector<std::shared_ptr<platform::Label>>& valueLabels() const { return valueLabels_; }
    const std::vector<std::shared_ptr<platform::Label>>& percentLabels() const { return percentLabels_; }

    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesMoved(const std::vector<platform::Touch>& touches) override;
    void touchesCancelled(const std::vector<platform::Touch>& touches) override;
    void drawContent(platform::Canvas& canvas) const override;

private:
    // Style 1 lays its pictures out, style 0 settles its highlighted stage;
    // both then report that stage.
    void updateUI();
    void applyReveal();
    std::int64_t touchedColorStage(const std::vector<Stage>& stages) const;
    void drawChartWithImages();
    void updateData();
    void touchPoint(const std::vector<platform::Touch>& touches);
    double valueAt(std::size_t index) const;
    double screenScale() const;

    std::int64_t style_ = 0;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
    std::string title_;
    std::vector<platform::Color> colors_;
    std::vector<platform::Color> pressedColors_;
    std::vector<std::shared_ptr<platform::Image>> images_;
    std::vector<std::shared_ptr<platform::Image>> pressedImages_;
    std::int64_t hightlightedIndex_ = -1;
    double chartMargin_ = 8;
    bool showLabel_ = true;
    platform::Font labelFont_ = platform::Font::systemFont(13);
    double labelWidth_ = 0;
    double labelHeight_ = 0;
    platform::Color labelFontColor_ = platform::Color::rgb(102, 102, 102);
    platform::Color titleColor_ = platform::Color::rgb(139, 144, 151);
    double angle_ = 1.2217304763960306;
    platform::Point touch_;
    double picturesCentre_ = 0;
    std::vector<std::shared_ptr<platform::ImageView>> imageViews_;
    std::vector<std::shared_ptr<platform::Label>> titleLabels_;
    std::vector<std::shared_ptr<platform::Label>> valueLabels_;
    std::vector<std::shared_ptr<platform::Label>> percentLabels_;
    std::shared_ptr<platform::Label> countNameLabel_;
    std::shared_ptr<platform::ImageView> countArrowImageView_;
    std::shared_ptr<platform::View> revealView_;
    platform::ChartAnimation reveal_;
};
