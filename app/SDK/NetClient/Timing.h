#pragma once

// Clock readings for throttles and stopwatches. Both read the main loop's
// clock: the wall clock in production, and the virtual clock in tests, so
// that the throttles built on them can be driven without waiting.

// Seconds since 1970, with the fraction.
double currentTimeSeconds();
// First call: records the time and returns the current time (seconds since
// 1970). Every later call: the seconds since the previous call, recording the
// time again. One process-wide stopwatch, meant for one thread.
double secondsSinceLastCall();
