#pragma once
#include <memory>

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

namespace platform {
class DisplayLink;
}

// A small overlay that counts the screen's refreshes and shows, once a
// second, the rate as "60 FPS": the number coloured from red (slow) through
// yellow to green (smooth), "FPS" in white, on a dark rounded badge. It
// measures from creation until it is released. Main thread only.
class QZFPSLabel : public platform::Label {
public:
    static constexpr platform::Size kSize { 55, 20 };

    // A frame of zero size becomes 55 by 20 at the given origin.
    static std::shared_ptr<QZFPSLabel> create(platform::Rect frame);
    ~QZFPSLabel() override;

    platform::Size sizeThatFits(platform::Size size) const override;
    void tick(platform::DisplayLink& link);

    // The colour of the number at a rate of frames per second.
    static platform::Color colorForRate(double framesPerSecond);

    const platform::Font& mainFont() const { return font_; }
    const platform::Font& subFont() const { return subFont_; }

protected:
    explicit QZFPSLabel(platform::Rect frame);

private:
    std::shared_ptr<platform::DisplayLink> link_;
    unsigned count_ = 0;
    double lastTime_ = 0;
    platform::Font font_;
    platform::Font subFont_;
};
