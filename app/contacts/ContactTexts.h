#pragma once
#include <string>
#include <string_view>

namespace ContactTexts {

// The text without leading and trailing spaces, tabs and line breaks
// (ASCII white space, the full-width space and U+2028/U+2029).
std::string trimmed(std::string_view text);

} // namespace ContactTexts
