#pragma once
#include "platform/ui/View.h"

// A small camera: a rounded body and a lens triangle at the right.
class PVVideoIconView : public platform::View {
public:
    explicit PVVideoIconView(platform::Rect frame = {});
    platform::Color iconColor = platform::Color::whiteColor();
    void drawContent(platform::Canvas& canvas) const override;
};
