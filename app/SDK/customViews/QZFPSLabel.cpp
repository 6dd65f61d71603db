/*
 * Turns screen refreshes into a rate and a coloured text. The display link made in create() calls
 * tick(), which counts calls until at least a second has passed, divides the count by the time
 * elapsed and rebuilds the label's text. colorForRate() maps that rate to a hue and colorFromHsb()
 * makes the colour. The label owns the link and the link's callback holds the label weakly, so the
 * destructor can run and stop the link.
 */
#include "SDK/customViews/QZFPSLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/DisplayLink.h"

using platform::Color;

namespace fps_label {

constexpr double kFontSize = 14;
constexpr double kSubFontSize = 4;

// Hue, saturation and brightness from 0 to 1, as the phone's colours take them.
Color colorFromHsb(double hue, double saturation, double brightness)
{
    // A hue that is not finite becomes 0, so the cast to int below stays defined.
    hue = std::clamp(std::isfinite(hue) ? hue : 0.0, 0.0, 1.0);
    // Hue 1 wraps to 0, the same red, which keeps the sector within 0 to 5.
    const double h = (hue >= 1 ? 0 : hue) * 6;
    const int sector = int(std::floor(h));
    const double f = h - sector;
    const double v = brightness, p = v * (1 - saturation), q = v * (1 - saturation * f),
                 t = v * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return { v, t, p, 1 };
    case 1: return { q, v, p, 1 };
    case 2: return { p, v, t, 1 };
    case 3: return { p, q, v, 1 };
    case 4: return { t, p, v, 1 };
    default: return { v, p, q, 1 };
    }
}

} // namespace fps_label

std::shared_ptr<QZFPSLabel> QZFPSLabel::create(platform::Rect frame)
{
    auto label = std::shared_ptr<QZFPSLabel>(new QZFPSLabel(frame));
    std::weak_ptr<platform::Responder> weak = label->weak_from_this();
    label->link_ = platform::DisplayLink::create([weak](platform::DisplayLink& link) {
        if (auto self = std::static_pointer_cast<QZFPSLabel>(weak.lock()))
            self->tick(link);
    });
    label->link_->addToMainRunLoop();
    return label;
}

QZFPSLabel::QZFPSLabel(platform::Rect frame)
    : Label(frame.size.width == 0 && frame.size.height == 0 ? platform::Rect(frame.origin, kSize) : frame)
    , font_(platform::Font::named("Menlo", fps_label::kFontSize))
    , subFont_(platform::Font::named("Menlo", fps_label::kSubFontSize))
{
    setCornerRadius(5);
    setClipsToBounds(true);
    setTextAlignment(platform::TextAlignment::Center);
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::white(0, 0.7));
}

QZFPSLabel::~QZFPSLabel()
{
    if (link_)
        link_->invalidate();
}

platform::Size QZFPSLabel::sizeThatFits(platform::Size) const { return kSize; }

Color QZFPSLabel::colorForRate(double framesPerSecond)
{
    // At 12 frames or fewer the hue is 0 or clamped to it, pure red; 60 gives 0.8 * 0.27 = 0.216,
    // a yellowish green.
    return fps_label::colorFromHsb((framesPerSecond / 60 - 0.2) * 0.27, 1, 0.9);
}

void QZFPSLabel::tick(platform::DisplayLink& link)
{
    // Zero means no start time yet: the first call only starts the clock and is not counted.
    if (lastTime_ == 0) {
        lastTime_ = link.timestamp();
        return;
    }
    ++count_;
    const double elapsed = link.timestamp() - lastTime_;
    if (elapsed < 1)
        return;
    lastTime_ = link.timestamp();
    // Dividing by the real time matters because the interval overshoots a second: 61 calls in 1.02
    // seconds give 59.8, shown as 60.
    const double rate = count_ / elapsed;
    count_ = 0;

    // "60 FPS": the number in its colour, the narrow space, "FPS" in white.
    const std::string number = std::to_string(std::lround(rate));
    platform::TextAttributes numberStyle;
    numberStyle.font = font_;
    numberStyle.color = colorForRate(rate);
    numberStyle.alignment = platform::TextAlignment::Center;
    platform::TextAttributes spaceStyle = numberStyle;
    spaceStyle.font = subFont_;
    platform::TextAttributes unitStyle = numberStyle;
    unitStyle.color = Color::whiteColor();
    platform::AttributedString text(number, numberStyle);
    text.append(" ", spaceStyle);
    text.append("FPS", unitStyle);
    setAttributedText(text);
}
