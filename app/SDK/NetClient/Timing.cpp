#include "SDK/NetClient/Timing.h"

#include "platform/foundation/RunLoop.h"

#include <mutex>

namespace {

// Meant for one thread, but guarded all the same: a call from a second thread
// must not make the reading undefined.
struct Stopwatch {
    std::mutex m;
    bool started = false;
    double previous = 0;
};

Stopwatch gStopwatch;

} // namespace

double currentTimeSeconds()
{
    return platform::RunLoop::main().now();
}

double secondsSinceLastCall()
{
    double now = currentTimeSeconds();
    std::lock_guard lock(gStopwatch.m);
    if (!gStopwatch.started) {
        gStopwatch.started = true;
        gStopwatch.previous = now;
        return now;
    }
    double elapsed = now - gStopwatch.previous;
    gStopwatch.previous = now;
    return elapsed;
}
