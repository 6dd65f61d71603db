#pragma once
#include <string>
#include <string_view>

#include "platform/graphics/Font.h"

namespace platform {

// An e-mail address or a URL laid out as lines no wider than `width` points,
// joined with "\n". Lines break only after "@" and "/" and before "." — never
// inside a name, where a reader would take the two halves for two words — and
// a name too wide for a line of its own is shortened with "…". Invalid UTF-8
// becomes U+FFFD; a width <= 0 (or not finite) leaves the text on one line.
std::string addressLines(std::string_view address, const Font& font, double width);

} // namespace platform
