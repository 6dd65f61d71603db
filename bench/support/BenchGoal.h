#pragma once
// One line per goal a benchmark measures against: what, the figure, the limit,
// the ratio and whether it is met. Printed at once, and added to the summary
// file named by QUORBEL_BENCH_SUMMARY (scripts/bench prints that file last).
#include <string_view>

enum class GoalKind {
    AtMost, // a time or size: met when measured <= limit
    AtLeast, // a rate or ratio: met when measured >= limit
};

// `unit` is printed after both figures ("ms", "rows/s", "").
// Returns whether the goal is met.
bool reportGoal(std::string_view what, double measured, double limit, std::string_view unit,
    GoalKind kind = GoalKind::AtMost);

// A benchmark whose own setup failed stops with this: it prints why, adds a
// failed line to the summary and exits non-zero, so no figure is reported
// from a broken baseline.
[[noreturn]] void benchFailed(std::string_view what, std::string_view why);
