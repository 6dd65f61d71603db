#pragma once
// Starting and timing whole processes for the launch lines.
#include <string>

namespace launchprocess {

// The demo world's first account (scripts/common.sh names it too).
inline constexpr const char* kLogin = "13800138000";
inline constexpr const char* kPassword = "demo1234";

// The machine's load averages as /proc/loadavg gives them ("1.2 3.4 5.6").
std::string load();
// The folder this benchmark program was built in (build/bench/bench).
std::string programFolder();
// Times the real QuorbelApp's launch to its first drawn frame and prints
// the goal line.
void measureAppLaunch(int runs);

} // namespace launchprocess
