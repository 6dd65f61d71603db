/*
 * Runs work on the calling thread and reduces its processor times to medians, either for one work
 * alone or for a work paired run by run with a yardstick. Both ways share one timing helper, so
 * time spent asleep or waiting for a core is not counted.
 */
#include "BenchTime.h"

#include <vector>

namespace {

double threadMs(const std::function<void()>& work)
{
    const double start = benchThreadCpuMs();
    work();
    return benchThreadCpuMs() - start;
}

} // namespace

double medianThreadMs(const std::function<void()>& work, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(threadMs(work));
    return benchMedian(std::move(ms));
}

BenchRatio medianThreadRatio(const std::function<void()>& work, const std::function<void()>& yardstick, int runs)
{
    std::vector<double> works, yardsticks, ratios;
    for (int i = 0; i < runs; ++i) {
        // Alternating which side goes first, so neither always runs on
        // caches the other has just warmed.
        double w = 0, y = 0;
        if (i % 2) {
            y = threadMs(yardstick);
            w = threadMs(work);
        } else {
            w = threadMs(work);
            y = threadMs(yardstick);
        }
        works.push_back(w);
        yardsticks.push_back(y);
        // A yardstick too short for the clock to register gives no ratio for that run; when no run
        // gives one, the ratio is 0.
        if (y > 0)
            ratios.push_back(w / y);
    }
    return { benchMedian(works), benchMedian(yardsticks), benchMedian(std::move(ratios)) };
}
