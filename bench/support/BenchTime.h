#pragma once
// The clock every benchmark times with, and the middle of a set of runs: a
// few slow runs on a busy machine neither hide nor make a figure.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>

using BenchClock = std::chrono::steady_clock;

inline double benchMsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

inline double benchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU time beside the wall time tells the work from the waiting for a core
// on a shared machine: of the calling thread, or of every thread of the
// process.
inline double benchCpuMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
inline double benchThreadCpuMs() { return benchCpuMs(CLOCK_THREAD_CPUTIME_ID); }
inline double benchProcessCpuMs() { return benchCpuMs(CLOCK_PROCESS_CPUTIME_ID); }

// The machine's load over 1, 5 and 15 minutes, printed beside figures.
inline std::string benchLoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
