#pragma once
// The interface benchmarks: each goal is the time per iteration of one
// benchmark, reported by main once all have run.
#include "BenchGoal.h"

#include <vector>

struct UiGoal {
    const char* benchmark;
    const char* what;
    double limitMs;
};

// Sets the screen up for the table benchmark and checks that it shows its
// rows; stops the program when it does not.
void prepareTableScreen();
std::vector<UiGoal> tableScreenGoals();
std::vector<UiGoal> constraintLayoutGoals();
