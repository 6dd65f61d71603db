#pragma once
// How every benchmark times: the clock, the middle of a set of runs (a few
// slow runs on a busy machine neither hide nor make a figure), processor
// time, the machine's load, and the runs of one figure.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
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

// The runs of one figure. A line reports their median: on a shared machine
// the fastest run says what the program can do when nothing else runs, not
// what a user waits for. The first run, the first in the process, is kept for
// lines that print it beside the warm figure.
class BenchRuns {
public:
    // Adds a run and gives the median of the runs so far.
    double add(double value)
    {
        runs_.push_back(value);
        return median();
    }

    double median() const { return medianFrom(0); }
    // The median of the runs after the first: the warm figure.
    double warmMedian() const { return medianFrom(1); }

    double first() const { return runs_.empty() ? 0 : runs_.front(); }
    std::size_t count() const { return runs_.size(); }

private:
    double medianFrom(std::size_t from) const
    {
        if (runs_.size() <= from)
            return 0;
        return benchMedian(std::vector<double>(runs_.begin() + std::ptrdiff_t(from), runs_.end()));
    }

    std::vector<double> runs_;
};

// Timings for the goal lines in the thread's own processor time: on a shared
// machine the two sides of a ratio then wait for nobody else.
// The median of `runs` timings of `work`, in the thread's processor time.
double medianThreadMs(const std::function<void()>& work, int runs);

// A work against its yardstick, both timed in turn in each of `runs` runs:
// a neighbour on the core or a change of clock speed then weighs on both
// sides of a run alike, where timing all runs of one side and then all of
// the other lets it fall on one side only. Medians of each side and of the
// run-by-run ratio.
struct BenchRatio {
    double workMs = 0;
    double yardstickMs = 0;
    double ratio = 0;
};
BenchRatio medianThreadRatio(const std::function<void()>& work, const std::function<void()>& yardstick, int runs);
