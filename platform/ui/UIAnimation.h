#pragma once
#include <cstddef>
#include <functional>

namespace platform {

// The clock side of animations and transitions: end states apply at once,
// completions run on the main loop after the duration. Pending ones are
// counted so that a test driver can let the screen settle.
class UIAnimation {
public:
    static void finishAfter(double duration, std::function<void(bool)> completion);
    static void run(double delay, std::function<void()> task);
    static std::size_t pendingCount();
    // Loop time at which the last pending completion falls due (0 when none).
    static double lastDueTime();
};

} // namespace platform
