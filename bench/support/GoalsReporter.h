#pragma once
// A console reporter that keeps every run it prints, so a driver can set its
// goal lines against each other once all benchmarks have run. A benchmark
// registered with Repetitions(n) is kept as the median of its n runs.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How many times a repeated benchmark runs for its median.
constexpr int kBenchRepetitions = 5;

class GoalsReporter : public benchmark::ConsoleReporter {
public:
    using Goals = std::function<void(const GoalsReporter&)>;

    explicit GoalsReporter(Goals goals)
        : goals_(std::move(goals))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // A benchmark repeated keeps only the median of its repetitions:
            // a mean lets one slow repetition on a busy machine make the line.
            if (run.repetitions > 1
                && (run.run_type == Run::RT_Iteration || run.aggregate_name != "median"))
                continue;
            Kept kept { run.run_name.str(), run.GetAdjustedRealTime(), {} };
            for (const auto& [name, counter] : run.counters)
                kept.counters[name] = counter.value;
            kept_.push_back(std::move(kept));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (goals_)
            goals_(*this);
    }

    // The real time, in the benchmark's own unit, of the last run whose name
    // starts with `prefix`; 0 when none ran (a filtered run leaves its goal out).
    double time(std::string_view prefix) const
    {
        const Kept* run = last(prefix);
        return run ? run->time : 0;
    }

    // A counter of that run; 0 when the run or the counter is missing.
    double counter(std::string_view prefix, const std::string& name) const
    {
        const Kept* run = last(prefix);
        if (!run)
            return 0;
        const auto it = run->counters.find(name);
        return it == run->counters.end() ? 0 : it->second;
    }

private:
    struct Kept {
        std::string name;
        double time = 0;
        std::map<std::string, double> counters;
    };

    const Kept* last(std::string_view prefix) const
    {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            if (std::string_view(it->name).starts_with(prefix))
                return &*it;
        return nullptr;
    }

    Goals goals_;
    std::vector<Kept> kept_;
};
