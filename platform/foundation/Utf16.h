#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Text lengths, limits and ranges the way the phone platform counts them: in
// UTF-16 code units (an emoji outside the basic plane counts 2, a Chinese
// character 1). Texts travel as UTF-8; these helpers bridge the two.
//
// Rules every helper keeps:
// - Invalid UTF-8 never fails: each ill-formed sequence counts as one U+FFFD
//   (one unit), and text handed back has it replaced by U+FFFD.
// - Offsets and lengths past the end are clamped to the end.
// - A range edge that falls between the two halves of a surrogate pair is
//   moved so that the half character is left out (start moves forward, end
//   moves back); results are always whole characters, valid UTF-8.
namespace platform {

// A range in UTF-16 code units, as the platform's text ranges are.
struct Utf16Range {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const Utf16Range&) const = default;
};

// A range of bytes in a UTF-8 text.
struct Utf8Span {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const Utf8Span&) const = default;
};

constexpr std::size_t kUtf16Max = static_cast<std::size_t>(-1);

std::size_t utf16Length(std::string_view utf8);
// The text of `length` units from unit `start`.
std::string utf16Substr(std::string_view utf8, std::size_t start, std::size_t length = kUtf16Max);
std::string utf16Substr(std::string_view utf8, Utf16Range range);

// The range clamped to the text and shrunk to whole characters.
Utf16Range clampUtf16Range(std::string_view utf8, Utf16Range range);
// The bytes of `utf8` that a UTF-16 range covers (clamped and shrunk as above).
Utf8Span utf8SpanOfUtf16Range(std::string_view utf8, Utf16Range range);
// The UTF-16 range that a span of bytes covers; byte edges inside a character
// widen to the whole character.
Utf16Range utf16RangeOfUtf8Span(std::string_view utf8, Utf8Span span);

// Offset mapping. An offset inside a character (between surrogate halves, or
// inside a multi-byte sequence) maps to the start of that character.
std::size_t utf8OffsetOfUtf16Offset(std::string_view utf8, std::size_t utf16Offset);
std::size_t utf16OffsetOfUtf8Offset(std::string_view utf8, std::size_t utf8Offset);

std::u16string toUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view utf16);

bool isValidUtf8(std::string_view utf8);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view utf8);

// Appends one code point as UTF-8; what is not a character (a surrogate, a
// value past U+10FFFF) is appended as U+FFFD.
void appendUtf8(std::string& out, char32_t c);

// ASCII letters lowered; every other byte, UTF-8 sequences included, kept.
std::string asciiLowercased(std::string_view text);

// Byte order with ASCII letters compared as lower case.
bool asciiLessIgnoringCase(std::string_view a, std::string_view b);

} // namespace platform
