#pragma once
// Timings for the goal lines in the thread's own processor time: on a shared
// machine the two sides of a ratio then wait for nobody else.
#include <functional>

// The median of `runs` timings of `work`, in the thread's processor time.
double medianThreadMs(const std::function<void()>& work, int runs);
