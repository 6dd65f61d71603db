#pragma once

namespace platform {

// Two readings of time that differ on a phone: the device's date, which the
// user (or the network) may set to anything at any moment, and a monotonic
// clock that only runs forward at the pace of time and means nothing beyond
// differences. Both follow the main loop's virtual clock in tests, so that
// advancing it moves both; a test turns the device's date with
// setDateOffsetForTesting() while the monotonic clock keeps its pace.
class DeviceClock {
public:
    // Seconds since 1970 as the device's date says.
    static double now();
    // Seconds since an arbitrary start.
    static double monotonicSeconds();

    // The user moved the device's date by this much (0: as the clock is).
    static void setDateOffsetForTesting(double seconds);
};

} // namespace platform
