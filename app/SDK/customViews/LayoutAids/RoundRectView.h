#pragma once
#include "platform/ui/View.h"

// A rounded rectangle of its bounds, filled with the inner colour and
// stroked with the outer one; the corners outside stay clear.
class RoundRectView : public platform::View {
public:
    explicit RoundRectView(platform::Rect frame = {});

    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }
    double border() const { return border_; }
    void setBorder(double border) { border_ = border; }
    platform::Color interColor() const { return interColor_; }
    void setInterColor(platform::Color color) { interColor_ = color; }
    platform::Color outerColor() const { return outerColor_; }
    void setOuterColor(platform::Color color) { outerColor_ = color; }

    void drawContent(platform::Canvas& canvas) const override;

private:
    double radius_ = 0;
    double border_ = 0;
    platform::Color interColor_ = platform::Color::whiteColor();
    platform::Color outerColor_ = platform::Color::whiteColor();
};
