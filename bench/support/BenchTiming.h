#pragma once
// Timings for the goal lines in the thread's own processor time: on a shared
// machine the two sides of a ratio then wait for nobody else.
#include <functional>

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
