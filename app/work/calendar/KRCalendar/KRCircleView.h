#pragma once
#include "platform/ui/View.h"

// The event dot of a day cell: a filled circle inset by one point. The
// stroke colour is kept and not drawn.
class KRCircleView : public platform::View {
public:
    KRCircleView();

    void setStrokeColorWithFillColor(platform::Color stroke, platform::Color fill);
    void setColor(platform::Color color) { setStrokeColorWithFillColor(color, color); }
    platform::Color fillColor() const { return fillColor_; }
    void setFillColor(platform::Color color) { fillColor_ = color; }
    platform::Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(platform::Color color) { strokeColor_ = color; }

    void drawContent(platform::Canvas& canvas) const override;

private:
    platform::Color fillColor_ = platform::Color::whiteColor();
    platform::Color strokeColor_ = platform::Color::whiteColor();
};
