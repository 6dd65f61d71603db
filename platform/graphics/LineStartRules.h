#pragma once
// Internal to the drawing layer: the characters a line may not start or end
// with, by their Unicode line-breaking class (ICU's data). Closing marks
// ("，", "。", "？", "）", "」", "…", "." and the like) stay with what they
// close and opening ones ("（", "「", "“") with what they open, in word
// wrapping (where a word wider than the line falls back to characters) and
// in character wrapping alike. Pango's own word breaks already keep them;
// its character breaks do not.
#include <cstddef>
#include <string_view>

#include <pango/pango.h>

namespace platform {

// Whether a line may not break between `before` and `after`.
bool keepsTogether(char32_t before, char32_t after);

// Clears is_line_break and is_char_break of attrs[1..count-1] wherever the
// characters on either side keep together (as the attributes of
// forbidBreaksThatSplitPunctuation make Pango's layout do).
void clearBreaksThatSplitPunctuation(const char32_t* chars, std::size_t count, PangoLogAttr* attrs);

// Adds to `list` the attributes that stop Pango's layout from breaking where
// characters keep together. Byte offsets are relative to `validUtf8`, plus
// `offset`.
void forbidBreaksThatSplitPunctuation(PangoAttrList* list, std::string_view validUtf8, std::size_t offset = 0);

} // namespace platform
