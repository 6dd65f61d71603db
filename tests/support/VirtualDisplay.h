#pragma once
#include <string>

namespace testsupport {

// A display for tests that need one (the web engine draws through the
// window system): the one DISPLAY names, else an Xvfb this process starts
// on a free display number and stops when it exits. DISPLAY is set for the
// process. Empty when there is none and Xvfb cannot start.
std::string ensureDisplay();

} // namespace testsupport
