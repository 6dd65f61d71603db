#pragma once
// Internal to the drawing layer: line break opportunities of a paragraph as
// pango_default_break gives them, for paragraphs made only of what chat texts
// are mostly made of — ASCII letters, digits, spaces and punctuation, the
// common ideographs and the common Chinese punctuation — without running
// Pango's whole analysis, which costs more than everything else in sizing a
// chat text. Among those characters a break depends only on the characters
// on either side: the one before (or the last one before a run of spaces),
// whether a number runs up to it, and whether a digit follows the one after.
// Pango's own answer for each such case is asked once per process.
#include <cstddef>

#include <pango/pango.h>

namespace platform {

// Sets is_line_break, is_char_break and is_white of attrs[0..count] (count + 1
// entries; the last is the position after the text, before its delimiter)
// as pango_default_break does; false, with nothing set, when a character is
// outside the set.
bool pairLineBreaks(const char32_t* chars, std::size_t count, PangoLogAttr* attrs);

} // namespace platform
