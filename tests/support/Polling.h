#pragma once
#include <functional>

namespace testsupport {

// Checks the condition every 20 ms, off the main loop, until it holds or
// scaled(seconds) are up: for what another process does (files it writes,
// its exit) while this one has nothing to run.
bool pollUntil(const std::function<bool()>& condition, double seconds);

} // namespace testsupport
