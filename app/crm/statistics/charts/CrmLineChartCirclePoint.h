#pragma once
#include "platform/ui/View.h"

// The highlight marker of a line series: a pale halo, a disc in the
// series colour and a white centre.
class CrmLineChartCirclePoint : public platform::View {
public:
    // The frame keeps its origin and becomes 2 × outterRadius square.
    explicit CrmLineChartCirclePoint(platform::Rect frame = {});

    platform::Color baseColor() const { return baseColor_; }
    void setBaseColor(platform::Color color) { baseColor_ = color; }
    double centerRadius() const { return centerRadius_; }
    void setCenterRadius(double r) { centerRadius_ = r; }
    double innerRadius() const { return innerRadius_; }
    void setInnerRadius(double r) { innerRadius_ = r; }
    double outterRadius() const { return outterRadius_; }
    void setOutterRadius(double r) { outterRadius_ = r; }

    void drawContent(platform::Canvas& canvas) const override;

private:
    platform::Color baseColor_ = platform::Color::white(0.5);
    double centerRadius_ = 3;
    double innerRadius_ = 5.25;
    double outterRadius_ = 7;
};
