/*
 * Waits by sleeping between checks and measures on the steady clock, so a change of the system
 * time doesn't move the limit.
 */
#include "support/Polling.h"

#include <chrono>
#include <thread>

#include "support/TestHome.h"

namespace testsupport {

bool pollUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(scaled(seconds));
    while (!condition()) {
        // One last check catches a condition that came true during the final sleep.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace testsupport
