/*
 * Eases a number from one value to another on display refreshes. start creates a link whose
 * refreshes call step, and step moves value_ until the duration has passed and finish sets the
 * exact end value. Stopping goes through dropLink, which keeps the process-wide count equal to the
 * links held.
 */
#include "platform/ui/charts/ChartAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DisplayLink.h"

namespace platform {

namespace {
// Animations under way in the process (main thread only).
int gRunningChartAnimations = 0;
} // namespace

int ChartAnimation::runningCount() { return gRunningChartAnimations; }

ChartAnimation::~ChartAnimation() { dropLink(); }

void ChartAnimation::dropLink()
{
    if (!link_)
        return;
    link_->invalidate();
    link_.reset();
    --gRunningChartAnimations;
}

double ChartAnimation::easeInEaseOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void ChartAnimation::start(double from, double to, double duration, std::function<void()> onFrame)
{
    dropLink();
    from_ = std::isfinite(from) ? from : to;
    to_ = to;
    onFrame_ = std::move(onFrame);
    // Written as a negation so that a NaN duration also jumps to the end; onFrame isn't called
    // then.
    if (!(duration > 0)) {
        finish();
        return;
    }
    duration_ = duration;
    startTime_ = RunLoop::main().now();
    value_ = from_;
    // The link holds the animation weakly through a flag: the owner may go
    // before the link's last refresh.
    link_ = DisplayLink::create([this](DisplayLink& link) { step(link.timestamp()); });
    link_->addToMainRunLoop();
    ++gRunningChartAnimations;
}

void ChartAnimation::finish()
{
    dropLink();
    value_ = to_;
    duration_ = 0;
}

double ChartAnimation::progress() const
{
    if (!isRunning() || duration_ <= 0)
        return 1;
    // Measured on the eased value, not on time: from 0 to 1, a quarter of the duration gives about
    // 0.156.
    return std::clamp((value_ - from_) / (to_ - from_ == 0 ? 1 : to_ - from_), 0.0, 1.0);
}

bool ChartAnimation::isRunning() const
{
    return link_ && link_->isRunning();
}

void ChartAnimation::step(double now)
{
    const double t = duration_ > 0 ? (now - startTime_) / duration_ : 1;
    if (t >= 1) {
        // Copied first because the callback may call start again, which replaces onFrame_ while it
        // is still running.
        auto frame = onFrame_;
        finish();
        if (frame)
            frame();
        return;
    }
    value_ = from_ + (to_ - from_) * easeInEaseOut(t);
    if (onFrame_)
        onFrame_();
}

} // namespace platform
