/*
 * Runs the registered interface benchmarks in a temporary home with the main run loop bound to
 * this thread, then holds the measured times against their goals.
 */
#include "GoalsReporter.h"
#include "UiBench.h"

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    prepareTableScreen();

    benchmark::Initialize(&argc, argv);
    GoalsReporter reporter([](const GoalsReporter& runs) {
        std::vector<UiGoal> goals = tableScreenGoals();
        for (const auto& goal : constraintLayoutGoals())
            goals.push_back(goal);
        // A goal whose benchmark gives no time above 0 is left out of the report.
        for (const auto& goal : goals)
            if (const double ms = runs.time(goal.benchmark); ms > 0)
                reportGoal(goal.what, ms, goal.limitMs, "ms");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
