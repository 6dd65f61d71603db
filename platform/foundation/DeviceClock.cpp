/*
 * Derives both readings from the main loop while its clock is virtual; otherwise the monotonic one
 * comes from steady_clock.
 */
#include "platform/foundation/DeviceClock.h"

#include <atomic>
#include <chrono>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

std::atomic<double> dateOffset { 0 };

} // namespace

double DeviceClock::now()
{
    // An offset of 3600 puts the date an hour ahead; monotonicSeconds() never adds it.
    return RunLoop::main().now() + dateOffset.load();
}

double DeviceClock::monotonicSeconds()
{
    if (RunLoop::main().isVirtualClock())
        return RunLoop::main().now();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

void DeviceClock::setDateOffsetForTesting(double seconds)
{
    dateOffset.store(seconds);
}

} // namespace platform
