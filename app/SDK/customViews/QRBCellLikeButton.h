#pragma once
#include "platform/ui/Button.h"

#include <optional>

// A button that darkens while pressed, like a table cell: the pressed colour
// comes at once, the normal colour comes back in a short animation.
class QRBCellLikeButton : public platform::Button {
public:
    static constexpr double kDehighlightDuration = 0.15;

    explicit QRBCellLikeButton(platform::Rect frame = {});

    platform::Color normalColor() const { return normalColor_; }
    // Also shows the colour now.
    void setNormalColor(platform::Color color);
    // The set colour, else the normal colour 0.1 darker (hue, saturation and
    // alpha kept).
    platform::Color highlightColor() const;
    void setHighlightColor(platform::Color color) { highlightColor_ = color; }

    static void highlightButton(QRBCellLikeButton& button);
    static void dehighlightButton(QRBCellLikeButton& button);

private:
    platform::Color normalColor_ = platform::Color::whiteColor();
    std::optional<platform::Color> highlightColor_;
};
