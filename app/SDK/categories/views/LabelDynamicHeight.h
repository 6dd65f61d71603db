#pragma once
#include "platform/graphics/Geometry.h"

#include <string_view>

namespace platform {
class Font;
class Label;
}

// Sizes of multi-line texts for labels that grow with their text: wrapped by
// words at the width, with no limit on the height, as measured (not rounded).
// A width of 0 or less leaves each paragraph on one line. Main thread.

// The label's text with its font at the width of its frame.
platform::Size sizeOfMultiLineLabel(const platform::Label& label);
platform::Size sizeOfMultiLine(std::string_view text, int maxwidth, const platform::Font& font);
