#pragma once
// Figures from fresh processes: a benchmark program starts itself again as a
// driver that prints "key value" lines.
#include <map>
#include <string>
#include <vector>

// This program's own path.
std::string benchProgramPath();

// Runs this program again with `args` (each quoted for the shell) and
// answers the "key value" lines it printed. A driver that fails stops the
// benchmark `goal` (benchFailed).
std::map<std::string, double> runBenchDriver(const std::string& goal, const std::vector<std::string>& args);
