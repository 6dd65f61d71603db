#include "UiBench.h"

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

// Seconds per iteration of each benchmark, as measured (manual time where a
// benchmark sets it, without paused stretches).
class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    prepareTableScreen();

    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::vector<UiGoal> goals = tableScreenGoals();
    for (const auto& goal : constraintLayoutGoals())
        goals.push_back(goal);
    for (const auto& goal : goals) {
        auto it = reporter.seconds.find(goal.benchmark);
        if (it != reporter.seconds.end())
            reportGoal(goal.what, it->second * 1000, goal.limitMs, "ms");
    }
    return 0;
}
