#pragma once
// The directory on the paths a user waits for, at the organisation sizes
// given, each figure from fresh processes (a small driver this program runs
// again as itself): the first full synchronisation, the restore behind every
// launch, the live heap after it and the driver's peak resident set, the
// slowest keystroke of the whole-directory search, and the contacts tab's
// rebuild with its drawing. Medians, never the best; the curve is printed so
// growth shows.
#include <string>
#include <vector>

namespace directoryscale {

// The driver's flag: "<program> --directory-driver sync|restore SIZE FOLDER";
// "reply SIZE FOLDER" writes the reply the sync reads, for a run by hand, and
// QUORBEL_DIRECTORY_RESTORE_ONLY=1 stops a restore driver after the restore
// (for a profiler).
constexpr const char* kDriverFlag = "--directory-driver";

// Runs as the driver and answers the process's exit status.
int runDriver(int argc, char** argv);
// Sizes from "--directory-sizes=1000,10000" (taken out of argv), else the
// default curve.
std::vector<int> takeSizes(int& argc, char** argv);
// Measures and prints the curve and its goal lines.
void runCurve(const std::vector<int>& sizes);
} // namespace directoryscale
