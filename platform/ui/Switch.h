#pragma once
#include "platform/ui/Control.h"

namespace platform {

// On/off; a tap flips it and sends ValueChanged.
class Switch : public Control {
public:
    explicit Switch(Rect frame = {});
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(Color color) { onTint_ = color; }
    Size sizeThatFits(Size) const override { return { 51, 31 }; }
    Size intrinsicContentSize() const override { return { 51, 31 }; }
    void drawContent(Canvas& canvas) const override;

protected:
    void tapped(const Touch& touch) override;
    void describe(std::string& line) const override;

private:
    Color onTint_ = Color::rgb(76, 217, 100);
    bool on_ = false;
};

} // namespace platform
