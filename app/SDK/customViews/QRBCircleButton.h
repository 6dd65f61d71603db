#pragma once
#include "platform/ui/Button.h"

// A button kept round: its corner radius follows half its width.
class QRBCircleButton : public platform::Button {
public:
    explicit QRBCircleButton(platform::Rect frame = {});

    void awakeFromNib();

protected:
    void boundsSizeChanged(platform::Size old) override;
};
