#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Color.h"

namespace platform {
class View;
}

// The look the project's choosers share: their grey ground and the grey
// caption above their rows.
platform::Color kvdChooserBackground();
std::shared_ptr<platform::View> kvdChooserHeader(const std::string& text);
