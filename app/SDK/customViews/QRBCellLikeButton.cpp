#include "SDK/customViews/QRBCellLikeButton.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour with its brightness (the largest component, in the hue,
// saturation and brightness model) lowered by `delta`.
platform::Color cellLikeDarker(platform::Color c, double delta)
{
    const double max = std::max({ c.r, c.g, c.b });
    const double brightness = std::clamp(max - delta, 0.0, 1.0);
    if (max <= 0)
        return { 0, 0, 0, c.a };
    // Hue and saturation depend on the components' ratios only, so scaling
    // them all keeps both.
    const double k = brightness / max;
    return { c.r * k, c.g * k, c.b * k, c.a };
}

} // namespace

QRBCellLikeButton::QRBCellLikeButton(platform::Rect frame)
    : Button(frame)
{
    using namespace platform::ControlEvent;
    addTarget(TouchDown | TouchDragInside, [](platform::Control& sender) {
        highlightButton(static_cast<QRBCellLikeButton&>(sender));
    });
    addTarget(TouchUpInside | TouchUpOutside | TouchCancel | TouchDragOutside, [](platform::Control& sender) {
        dehighlightButton(static_cast<QRBCellLikeButton&>(sender));
    });
    setBackgroundColor(normalColor_);
}

void QRBCellLikeButton::setNormalColor(platform::Color color)
{
    normalColor_ = color;
    dehighlightButton(*this);
}

platform::Color QRBCellLikeButton::highlightColor() const
{
    return highlightColor_ ? *highlightColor_ : cellLikeDarker(normalColor_, 0.1);
}

void QRBCellLikeButton::highlightButton(QRBCellLikeButton& button)
{
    button.setBackgroundColor(button.highlightColor());
}

void QRBCellLikeButton::dehighlightButton(QRBCellLikeButton& button)
{
    std::weak_ptr<platform::Responder> weak = button.weak_from_this();
    platform::Color normal = button.normalColor_;
    platform::View::animate(kDehighlightDuration, [weak, normal] {
        if (auto self = std::static_pointer_cast<QRBCellLikeButton>(weak.lock()))
            self->setBackgroundColor(normal);
    }, [](bool) {
        // Counted as running until it ends, so a screen settles after it.
    });
}
