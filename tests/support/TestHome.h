#pragma once
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// A fresh sandbox home for one test, removed afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Switches the main loop to a virtual clock for the life of the object.
// The default start is 2026-03-02 09:00:00 UTC (a Monday).
class VirtualClock {
public:
    static constexpr double kDefaultStart = 1772442000.0;
    explicit VirtualClock(double start = kDefaultStart);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    double now() const;
    void advance(double seconds);
};

// How much longer than on an idle machine a test may wait for real work
// (other threads, other processes) before it gives up: the
// QUORBEL_TEST_TIME_FACTOR setting, at least 1. A loaded machine raises it;
// a test that passes never waits longer for it.
double timeFactor();

// Real seconds scaled by timeFactor(), for limits on what must happen.
inline double scaled(double seconds) { return seconds * timeFactor(); }

// Turns the main loop until the predicate holds; false after the real-time
// limit. For work on other threads (network, queues). Without a limit it
// waits up to scaled(10) seconds.
bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = -1);

// The whole file as it is on disk; "" when it can't be read.
std::string readFileBytes(const std::string& path);

// Base fixture: a temporary home; the main loop starts empty.
class QuorbelTest : public ::testing::Test {
protected:
    TempHome home;
};

} // namespace testsupport
