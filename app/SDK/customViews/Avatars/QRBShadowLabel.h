#pragma once
#include "platform/ui/Label.h"

// A label whose text casts a soft shadow: the shadow colour spread over the
// blur radius around the offset, drawn under the text.
class QRBShadowLabel : public platform::Label {
public:
    using Label::Label;

    platform::Color blurShadowColor() const { return shadowColor_; }
    void setBlurShadowColor(platform::Color color) { shadowColor_ = color; }
    platform::Size blurShadowOffset() const { return shadowOffset_; }
    void setBlurShadowOffset(platform::Size offset) { shadowOffset_ = offset; }
    double blurShadowRadius() const { return shadowBlur_; }
    void setBlurShadowRadius(double radius) { shadowBlur_ = radius; }

    void drawContent(platform::Canvas& canvas) const override;

private:
    platform::Color shadowColor_ = platform::Color::clear();
    platform::Size shadowOffset_;
    double shadowBlur_ = 0;
};
