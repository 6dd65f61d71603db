#include "SDK/NetClient/Timing.h"

#include "platform/foundation/RunLoop.h"

namespace {

struct Stopwatch {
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
    if (!gStopwatch.started) {
        gStopwatch.started = true;
        gStopwatch.previous = now;
        return now;
    }
    double elapsed = now - gStopwatch.previous;
    gStopwatch.previous = now;
    return elapsed;
}
