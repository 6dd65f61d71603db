#pragma once
#include <chrono>

namespace platform {

// When the window may draw its next frame. A frame that changed something on
// the screen holds the next one back a whole frame interval, as a display's
// refresh would. A frame that changed nothing used no refresh: the loop also
// draws on waking for work that changes nothing (a reply, a timer, a line read
// by the console), and a change that comes right after such a frame, a tap
// above all, would otherwise wait most of an interval for nothing. It holds
// the next frame back a quarter of an interval only, so that frames which keep
// finding nothing new still come at a bounded rate.
class FramePacing {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kIdleShare = 0.25;

    explicit FramePacing(double interval) : interval_(interval) { }

    // Whether a frame has been drawn yet.
    bool hasDrawn() const { return drawn_; }
    // The seconds until the next frame may be drawn (0: now).
    double secondsUntilNext(Clock::time_point now) const
    {
        if (!drawn_)
            return 0;
        const double since = std::chrono::duration<double>(now - last_).count();
        const double wait = (lastChanged_ ? interval_ : interval_ * kIdleShare) - since;
        return wait > 0 ? wait : 0;
    }
    // A frame was drawn, begun at `started`, and changed the screen or not.
    void frameDrawn(Clock::time_point started, bool changed)
    {
        drawn_ = true;
        last_ = started;
        lastChanged_ = changed;
    }

private:
    double interval_;
    bool drawn_ = false;
    bool lastChanged_ = true;
    Clock::time_point last_ {};
};

} // namespace platform
