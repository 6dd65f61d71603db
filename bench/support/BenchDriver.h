#pragma once
// Figures from fresh processes: a benchmark program starts itself again as a
// driver that prints "key value" lines.
#include <map>
#include <optional>
#include <string>
#include <vector>

// This program's own path.
std::string benchProgramPath();

// Runs this program again with `args` (each quoted for the shell) and
// answers the "key value" lines it printed. A driver that fails stops the
// benchmark `goal` (benchFailed).
std::map<std::string, double> runBenchDriver(const std::string& goal, const std::vector<std::string>& args);

// A figure a process shows only once, the first time it does something, as
// the median of fresh processes: this program started again `runs` times with
// `args`, each printing "`key` value". The values come back in `each` in the
// order of the runs.
inline constexpr int kBenchFreshProcesses = 5;
// Each of `keys`' figures, in the order of the runs.
std::map<std::string, std::vector<double>> benchFiguresOfFreshProcesses(const std::string& goal,
    const std::vector<std::string>& args, const std::vector<std::string>& keys, int runs = kBenchFreshProcesses);
double benchMedianOfFreshProcesses(const std::string& goal, const std::vector<std::string>& args, const std::string& key,
    std::vector<double>* each = nullptr, int runs = kBenchFreshProcesses);

// Whether this process was started with `flag` among its arguments (read
// where the benchmark library has not passed them on).
bool benchStartedWith(const std::string& flag);

// The same figure reported as a goal: "`goal` (median of N processes)"
// against `limit`, with each process's figure (and `here`, this process's
// own, when given) printed on a line before it.
double benchReportFreshProcesses(const std::string& goal, const std::vector<std::string>& args, const std::string& key,
    double limit, const std::string& unit, std::optional<double> here = std::nullopt);
