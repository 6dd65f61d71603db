#pragma once
#include "platform/ui/View.h"
#include "platform/ui/charts/ChartAnimation.h"

// A ranking row's bar: a rounded fill as wide as its share of the bar,
// revealed from the left over a second each time it is shown again. Not
// opaque.
class CrmRankingBar : public platform::View {
public:
    static constexpr double kGrowDuration = 1.0;
    static constexpr platform::Color kDefaultBarColor = platform::Color::rgb(114, 175, 217);

    explicit CrmRankingBar(platform::Rect frame = {});

    platform::Color barColor() const { return barColor_; }
    void setBarColor(platform::Color color) { barColor_ = color; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    double grade() const { return grade_; }
    // Stored as given (NaN and values below 0 read as 0); redisplay() draws it.
    void setGrade(double grade);

    // Caps the share at 1 (and keeps it so), then grows the fill again from
    // the left; a share of 0 shows nothing.
    void redisplay();
    // The fill in the bar's bounds at its final width.
    platform::Rect fillRect() const;
    // The share of the fill's width uncovered now (1 once grown).
    double shownShare() const { return mask_.presentationValue(); }
    bool isGrowing() const { return mask_.isRunning(); }

    void drawContent(platform::Canvas& canvas) const override;

private:
    platform::ChartAnimation mask_;
    platform::Color barColor_ = kDefaultBarColor;
    double cornerRadius_ = 3;
    double grade_ = 0;
};
