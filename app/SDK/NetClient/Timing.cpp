#include "SDK/NetClient/Timing.h"

#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Guarded.h"

namespace {

// Meant for one thread, but guarded all the same: a call from a second thread
// must not make the reading undefined.
struct Stopwatch {
    bool started = false;
    double previous = 0;
};

platform::Guarded<Stopwatch> gStopwatch;

} // namespace

double currentTimeSeconds()
{
    return platform::RunLoop::main().now();
}

double secondsSinceLastCall()
{
    double now = currentTimeSeconds();
    return gStopwatch.withLock([now](Stopwatch& watch) {
        if (!watch.started) {
            watch.started = true;
            watch.previous = now;
            return now;
        }
        double elapsed = now - watch.previous;
        watch.previous = now;
        return elapsed;
    });
}
