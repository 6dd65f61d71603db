#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class GNFormField;

// The text cut to at most `maxUnits` UTF-16 units without splitting a
// character: an emoji (with its joiners, variation selectors and skin
// tones), a flag or a letter with its combining marks stays whole or goes.
std::string gnCutToUtf16Length(std::string_view text, std::size_t maxUnits);

// Applies the row's "maxLength" to the text: a longer text is cut and the
// message box shows `format` ("%@不能超过%@个字") with the title and the
// limit for 2 seconds. True when the text was cut.
bool gnApplyMaxLength(std::string& text, const GNFormField& field, const char* format);

constexpr const char* kGNTextTooLongFormat = "%@不能超过%@个字";
constexpr const char* kGNLongTextTooLongFormat = "%@不能超过%@个字符";
