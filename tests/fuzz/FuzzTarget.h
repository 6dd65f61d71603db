#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A fuzz target: one function fed arbitrary bytes. Each target file registers
// its function under the target's name; the same file is built into a
// libFuzzer program of its own (clang) and into the one replay program that
// CI runs over the stored corpora (any compiler).
//
// A target crashes (sanitizer report or fuzzCheck) on a fault and returns
// normally on any input the code handles, refused or not.
struct FuzzTarget {
    using Function = void (*)(std::string_view data);
    const char* name;
    Function run;
};

// Registers a target at start-up; the result only lets a file do so from a
// namespace-scope initializer.
bool registerFuzzTarget(const char* name, FuzzTarget::Function run);
const std::vector<FuzzTarget>& fuzzTargets();
const FuzzTarget* findFuzzTarget(std::string_view name);

// Runs one input the way every target expects: in a prepared process (see
// below) and with the main loop drained afterwards, so work an input posted
// there (an offline answer, a notification) runs before the next input.
//
// The process is prepared once: the calling thread becomes the main thread, a
// fresh sandbox home under the temporary folder (removed at exit), the main
// loop on a virtual clock at a fixed moment, the Shanghai time zone, and no
// network, so nothing an input triggers leaves the machine and a replay gives
// the same result every time.
void runFuzzInput(const FuzzTarget& target, std::string_view data);

// Stops the process with the message when an expectation of a target fails;
// the fuzzer keeps the input as a crash.
void fuzzCheck(bool condition, const char* what);

// Inputs made of several values, one per line (the last line takes the rest,
// line breaks included): the first `count` lines, missing ones empty.
std::vector<std::string_view> fuzzLines(std::string_view data, std::size_t count);
// A line read as a decimal integer or number; 0 when it is none.
std::int64_t fuzzInteger(std::string_view text);
double fuzzNumber(std::string_view text);
