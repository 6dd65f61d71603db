/*
 * Turns measured figures into verdict lines and reports failures, on the terminal and in a summary
 * file if the environment names one. A missed goal is only reported and returned, while a failure
 * ends the process.
 */
#include "BenchGoal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void appendToSummary(const std::string& line)
{
    const char* path = std::getenv("QUORBEL_BENCH_SUMMARY");
    if (!path || !*path)
        return;
    // Appending lets the driver processes and their parent add to one file; if it cannot be
    // opened, the line is skipped.
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

std::string figure(double value, std::string_view unit)
{
    char buf[64];
    // 123.4 prints as "123" and 99.5 as "99.50".
    std::snprintf(buf, sizeof buf, value >= 100 ? "%.0f" : "%.2f", value);
    std::string s = buf;
    if (!unit.empty()) {
        s += ' ';
        s += unit;
    }
    return s;
}

} // namespace

bool reportGoal(std::string_view what, double measured, double limit, std::string_view unit, GoalKind kind)
{
    // A figure equal to its limit meets the goal in both directions.
    const bool met = kind == GoalKind::AtMost ? measured <= limit : measured >= limit;
    // A limit of 0 shows ratio 0 instead of dividing by it.
    const double ratio = limit != 0 ? measured / limit : 0;
    char ratioText[32];
    std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
    std::string line = std::string(what) + ": " + figure(measured, unit) + " (goal "
        + (kind == GoalKind::AtMost ? "<= " : ">= ") + figure(limit, unit) + ", ratio " + ratioText + ") "
        + (met ? "met" : "NOT MET");
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    appendToSummary(line);
    return met;
}

void benchFailed(std::string_view what, std::string_view why)
{
    std::string line = std::string(what) + ": FAILED (" + std::string(why) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    appendToSummary(line);
    // runBenchDriver in a parent process sees this status and fails in turn.
    std::exit(1);
}
