#pragma once
#include <string>

// A system alert with one button that just closes it, shown at once over
// whatever is on top of the key window. Sign-in and input checks and
// missing-rights warnings use it. Main thread.
void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& button);
