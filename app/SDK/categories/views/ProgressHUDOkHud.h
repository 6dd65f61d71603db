#pragma once
#include <memory>
#include <string>

namespace platform {
class ProgressHUD;
}

constexpr double kOkHudSeconds = 1.0;

// The project module's confirmation of a finished change: an indicator with
// the success icon and the title (none when empty) over the key window, taken
// away 1.0 s later. Returns the indicator, nullptr without a key window.
// Main thread.
std::shared_ptr<platform::ProgressHUD> showOkHud(const std::string& title);
