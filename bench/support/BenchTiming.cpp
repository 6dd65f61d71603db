/*
 * Times each run of a work in the calling thread's processor time and returns the median, 0
 * without runs.
 */
#include "BenchTiming.h"

#include "BenchTime.h"

#include <vector>

double medianThreadMs(const std::function<void()>& work, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double start = benchThreadCpuMs();
        work();
        ms.push_back(benchThreadCpuMs() - start);
    }
    return benchMedian(std::move(ms));
}
