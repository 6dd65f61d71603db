#pragma once
#include <functional>
#include <memory>

namespace platform {

class DisplayLink;

// A value the charts show on its way to a final value: the model value is
// the final one at once (tests and callers read that), while the shown
// value eases towards it on DisplayLink refreshes over the main loop's
// clock, so that a picture taken after the duration shows the whole chart.
// Main thread only; not copyable.
class ChartAnimation {
public:
    ChartAnimation() = default;
    ~ChartAnimation();
    ChartAnimation(const ChartAnimation&) = delete;
    ChartAnimation& operator=(const ChartAnimation&) = delete;

    // The ease-in-ease-out timing curve at t in [0, 1].
    static double easeInEaseOut(double t);

    // Runs from `from` to `to` over `duration` seconds; each refresh calls
    // onFrame (a redraw). A duration of 0 or less jumps to the end.
    void start(double from, double to, double duration, std::function<void()> onFrame = nullptr);
    // Jumps to the final value and stops.
    void finish();

    double finalValue() const { return to_; }
    // The value shown now.
    double presentationValue() const { return value_; }
    // The share of the way done, 0 to 1 (1 when idle).
    double progress() const;
    bool isRunning() const;
    // Animations started and not yet at their end in the process: a screen
    // shot waits for none.
    static int runningCount();

private:
    void dropLink();
    void step(double now);

    std::shared_ptr<DisplayLink> link_;
    std::function<void()> onFrame_;
    double from_ = 0;
    double to_ = 0;
    double value_ = 0;
    double startTime_ = 0;
    double duration_ = 0;
};

} // namespace platform
