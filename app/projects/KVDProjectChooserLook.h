#pragma once
#include <memory>
#include <string>

namespace platform {
class View;
}

// The grey caption above the rows of the project's choosers.
std::shared_ptr<platform::View> kvdChooserHeader(const std::string& text);
