#pragma once
// The directory at a launch, in fresh processes (this program started again
// as a driver): the restore from opening the store's files, and the first
// keystroke of the whole-directory search after it.

namespace launchdirectory {

// "<program> --launch-directory-driver seed|restore|early SIZE FOLDER".
constexpr const char* kDriverFlag = "--launch-directory-driver";

int runDriver(int argc, char** argv);
// Measures at 50,000 and 200,000 members and prints the goal lines.
void measure(int runs);

} // namespace launchdirectory
