#pragma once
#include "platform/ui/Button.h"

// A button with its picture to the right of its title (the CRM's filter and
// title-menu buttons). With disabledImageRight the platform's own layout
// (picture left of the title) stays.
class CrmImageRightButton : public platform::Button {
public:
    explicit CrmImageRightButton(platform::Rect frame = {}) : platform::Button(frame) { }
    bool disabledImageRight() const { return disabledImageRight_; }
    void setDisabledImageRight(bool on)
    {
        disabledImageRight_ = on;
        setNeedsLayout();
    }
    void layoutSubviews() override;

private:
    bool disabledImageRight_ = false;
};

// A button with its picture above its title.
class CrmImageUpButton : public platform::Button {
public:
    explicit CrmImageUpButton(platform::Rect frame = {}) : platform::Button(frame) { }
    void layoutSubviews() override;
};
