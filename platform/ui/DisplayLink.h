#pragma once
#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace platform {

// Calls its target at every refresh of the screen, 60 times a second on the
// main run loop's clock, once added to the main loop; timestamp() is the time
// of the refresh being delivered. Invalidated (or released), it calls no more.
// Main thread only.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    static constexpr double kRefreshInterval = 1.0 / 60;
    using Target = std::function<void(DisplayLink&)>;

    static std::shared_ptr<DisplayLink> create(Target target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void addToMainRunLoop();
    void invalidate();
    bool isValid() const { return target_ != nullptr; }
    bool isRunning() const { return timer_ != 0; }

    // Seconds on the main loop's clock of the refresh being delivered; 0
    // before the first.
    double timestamp() const { return timestamp_; }
    double duration() const { return kRefreshInterval; }

    // One refresh at the given time, as a screen that fell behind or ran at
    // another rate would deliver it. For tests.
    void fireAt(double timestamp);

private:
    explicit DisplayLink(Target target) : target_(std::move(target)) { }

    Target target_;
    RunLoop::TimerId timer_ = 0;
    double timestamp_ = 0;
};

} // namespace platform
