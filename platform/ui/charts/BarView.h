#pragma once
#include <optional>

#include "platform/ui/View.h"
#include "platform/ui/charts/ChartAnimation.h"

namespace platform {

// One bar of a bar chart: an empty track (the view's background colour) in
// which a fill grows from the bottom (from the left when horizontal) to the
// grade's share of the bar's length. The first grade fills in over 1 s,
// later ones move over 0.5 s; grade() is the final value at once.
class BarView : public View {
public:
    static constexpr double kFirstGradeDuration = 1.0;
    static constexpr double kGradeDuration = 0.5;
    // The fill when no colour is given.
    static constexpr Color kDefaultBarColor = Color::rgb(77, 186, 122);

    explicit BarView(Rect frame = {});

    double grade() const { return grade_; }
    // NaN, infinities and values outside 0 to 1 are clamped (NaN reads 0).
    void setGrade(double grade);
    // The share filled on screen now.
    double shownGrade() const { return animation_.presentationValue(); }

    double barRadius() const { return cornerRadius(); }
    void setBarRadius(double radius);
    Color barColor() const { return barColor_.value_or(kDefaultBarColor); }
    void setBarColor(std::optional<Color> color) { barColor_ = color; }
    const std::optional<Color>& barColorGradientStart() const { return gradientStart_; }
    void setBarColorGradientStart(std::optional<Color> color) { gradientStart_ = color; }
    bool isHorizontal() const { return horizontal_; }
    void setIsHorizontal(bool on) { horizontal_ = on; }

    // The filled rect in the bar's bounds for a share of its length.
    Rect fillRect(double share) const;

    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    ChartAnimation animation_;
    std::optional<Color> barColor_;
    std::optional<Color> gradientStart_;
    double grade_ = 0;
    bool graded_ = false;
    bool horizontal_ = false;
};

} // namespace platform
