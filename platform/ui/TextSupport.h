#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::uitext {

// Texts from outside may hold invalid UTF-8; the views keep them as given and
// use these helpers wherever they count, cut or print.

// Invalid sequences become U+FFFD.
std::string validUtf8(std::string_view text);
// Length in UTF-16 units (what the product's ranges count).
std::size_t utf16Length(std::string_view text);
// Byte offset of a UTF-16 index, clamped to the text; an index inside a
// surrogate pair moves past the character.
std::size_t byteOffset(std::string_view text, std::size_t utf16Index);
// The UTF-16 range of the character before a UTF-16 index (two units for a
// surrogate pair); empty at the start.
struct CharacterUnits { std::size_t location = 0; std::size_t length = 0; };
CharacterUnits characterBefore(std::string_view text, std::size_t utf16Index);
// Replaces the UTF-16 range [location, location + length) (clamped).
std::string replaceRange(std::string_view text, std::size_t location, std::size_t length, std::string_view with);
// The start of a text that can possibly show in `lines` lines of `width`
// points at `fontSize` (no glyph is narrower than a quarter of the size):
// laying out more only costs time. The whole text when it is shorter.
std::string_view visiblePrefix(std::string_view text, double width, int lines, double fontSize);
// A text for a one-line dump: quoted, newlines escaped, shortened.
std::string quoted(std::string_view text, std::size_t maxCharacters = 80);

} // namespace platform::uitext
