/*
 * Lays two icons and a right-aligned time label over a shade painted in horizontal bands. The
 * icons have fixed frames, while the label follows the view's width on each layout pass.
 */
#include "media/picker/PVVideoIndicatorView.h"

#include <cmath>
#include <cstdio>

#include "media/picker/PVSlomoIconView.h"
#include "media/picker/PVVideoIconView.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

using namespace platform;

PVVideoIndicatorView::PVVideoIndicatorView(Rect frame) : View(frame)
{
    setBackgroundColor(Color::clear());
    auto video = std::make_shared<PVVideoIconView>(Rect { 5, 6, 14, 8 });
    auto slomo = std::make_shared<PVSlomoIconView>(Rect { 5, 3, 12, 12 });
    auto time = std::make_shared<Label>(Rect {});
    time->setFont(Font::systemFont(12));
    time->setTextColor(Color::whiteColor());
    time->setTextAlignment(TextAlignment::Right);
    addSubview(video);
    addSubview(slomo);
    addSubview(time);
    // The members are weak references; the subview list is what keeps the three views alive.
    videoIcon_ = video;
    slomoIcon_ = slomo;
    timeLabel_ = time;
}

// The total is rounded up before it is split, so 59.5 becomes 60 and reads "01:00". Zero, negative
// and non-finite values read "00:00", and minutes run on past 59, so an hour reads "60:00".
std::string PVVideoIndicatorView::durationText(double seconds)
{
    // Rounding only the seconds part would show 59.5 s as "00:60".
    const long total = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(std::ceil(seconds)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    return text;
}

void PVVideoIndicatorView::layoutSubviews()
{
    View::layoutSubviews();
    // The 27 is the left offset of 22 plus a margin of 5 at the right.
    if (auto time = timeLabel_.lock())
        time->setFrame({ 22, 0, bounds().size.width - 27, bounds().size.height });
}

void PVVideoIndicatorView::drawContent(Canvas& canvas) const
{
    // From clear at the top to black at the bottom.
    const Rect b = bounds();
    // At least one band, so that a height below 1 does not lead to a division by zero.
    const int steps = std::max(1, static_cast<int>(b.size.height));
    for (int i = 0; i < steps; ++i) {
        // Opacity is taken at the middle of the band: 20 bands run from 0.025 to 0.975.
        const double alpha = (i + 0.5) / steps;
        canvas.fillRect({ 0, b.size.height * i / steps, b.size.width, b.size.height / steps }, Color::rgb(0, 0, 0, alpha));
    }
}
