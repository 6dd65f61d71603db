#pragma once
#include "platform/ui/View.h"

#include <optional>

// Filled bands with rounded inner corners: a band as high as the radius
// along the top edge (its lower corners rounded) and one along the bottom
// edge (its upper corners rounded). Section headers of the approval detail
// bridge two cards with it.
class QZCornerBridgeView : public platform::View {
public:
    // Bits of mode().
    static constexpr unsigned kTopBand = 1;
    static constexpr unsigned kBottomBand = 2;

    explicit QZCornerBridgeView(platform::Rect frame = {});

    double bridgeCornerRadius() const { return bridgeCornerRadius_; }
    void setBridgeCornerRadius(double radius) { bridgeCornerRadius_ = radius; }
    // White when none is set.
    platform::Color color() const;
    void setColor(platform::Color color) { color_ = color; }
    unsigned mode() const { return mode_; }
    void setMode(unsigned mode) { mode_ = mode; }

    void drawContent(platform::Canvas& canvas) const override;

private:
    double bridgeCornerRadius_ = 8;
    mutable std::optional<platform::Color> color_;
    unsigned mode_ = kTopBand | kBottomBand;
};
