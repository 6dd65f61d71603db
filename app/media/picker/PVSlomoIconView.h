#pragma once
#include "platform/ui/View.h"

// The slow-motion mark: a dashed ring.
class PVSlomoIconView : public platform::View {
public:
    explicit PVSlomoIconView(platform::Rect frame = {});
    platform::Color iconColor = platform::Color::whiteColor();
    void drawContent(platform::Canvas& canvas) const override;
};
