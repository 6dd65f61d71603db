#pragma once
#include "platform/ui/View.h"

// The round tick of a selected grid item: a white ring round a blue body
// with a white tick.
class PVCheckmarkView : public platform::View {
public:
    explicit PVCheckmarkView(platform::Rect frame = {});

    double borderWidth = 1;
    double checkmarkLineWidth = 1.2;
    platform::Color borderColor = platform::Color::whiteColor();
    platform::Color bodyColor = platform::Color::rgb(20, 111, 223);
    platform::Color checkmarkColor = platform::Color::whiteColor();

    void drawContent(platform::Canvas& canvas) const override;
};
