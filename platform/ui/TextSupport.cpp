/*
 * Does the text arithmetic for views whose ranges count UTF-16 units while their strings are UTF-8
 * bytes. Index-based helpers first turn a UTF-16 index into a byte offset through byteOffset, cut
 * or walk the bytes there, and give results back in UTF-16 units. The functions keep no state.
 */
#include "platform/ui/TextSupport.h"

#include "platform/foundation/Utf16.h"

#include <algorithm>
#include <cstdint>

namespace platform::uitext {

std::string validUtf8(std::string_view s)
{
    return sanitizeUtf8(s);
}

std::size_t utf16Length(std::string_view s)
{
    return platform::utf16Length(s);
}

std::size_t byteOffset(std::string_view s, std::size_t index)
{
    // In a text of one emoji (4 bytes, 2 units), index 1 first gives offset 0, which maps back to
    // 0 < 1, so the lookup is repeated for index 2 and gives 4.
    std::size_t offset = utf8OffsetOfUtf16Offset(s, index);
    // Inside a surrogate pair: the caret goes past the character.
    if (offset < s.size() && utf16OffsetOfUtf8Offset(s, offset) < index)
        offset = utf8OffsetOfUtf16Offset(s, index + 1);
    return offset;
}

CharacterUnits characterBefore(std::string_view text, std::size_t index)
{
    if (index == 0)
        return { 0, 0 };
    std::size_t end = byteOffset(text, index);
    if (end == 0)
        return { index, 0 };
    std::size_t start = end - 1;
    // Bytes of the form 10xxxxxx continue a character, so this stops at its lead byte.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    std::size_t units = std::max<std::size_t>(1, utf16Length(text.substr(start, end - start)));
    // An index inside a pair yields an end past the whole pair; the cap keeps index - units from
    // wrapping below zero.
    units = std::min(units, index);
    return { index - units, units };
}

std::string replaceRange(std::string_view s, std::size_t location, std::size_t length, std::string_view with)
{
    // Both ends are resolved against the original text, before anything is cut.
    std::size_t a = byteOffset(s, location);
    std::size_t b = byteOffset(s, location + length);
    std::string out(s.substr(0, a));
    out.append(with);
    out.append(s.substr(b));
    return out;
}

std::string_view visiblePrefix(std::string_view text, double width, int lines, double fontSize)
{
    // The negated comparison also catches a NaN width.
    if (width <= 0 || lines <= 0 || fontSize <= 0 || !(width < 1e6))
        return text;
    // Width 320 at size 16 gives 320 / 4 + 2 = 82 characters a line; two lines give a limit of
    // 166.
    double perLine = width / (fontSize * 0.25) + 2;
    double limit = perLine * lines + 2;
    if (double(text.size()) <= limit)
        return text;
    std::size_t chars = 0, i = 0;
    for (; i < text.size(); ++i) {
        // Only lead bytes count and only they can end the loop, so the cut never splits a
        // character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (double(chars) >= limit)
                break;
            ++chars;
        }
    }
    return text.substr(0, i);
}

std::string quoted(std::string_view text, std::size_t maxCharacters)
{
    std::string valid = validUtf8(text);
    std::string out = "\"";
    std::size_t count = 0;
    for (std::size_t i = 0; i < valid.size();) {
        // Tested before a character is added, so a text of exactly maxCharacters gets no ellipsis.
        // An escape counts as one character.
        if (count == maxCharacters) {
            out += "…";
            break;
        }
        // Valid UTF-8 here: the lead byte tells the length.
        auto lead = static_cast<unsigned char>(valid[i]);
        std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        n = std::min(n, valid.size() - i);
        if (valid[i] == '\n') out += "\\n";
        else if (valid[i] == '\r') out += "\\r";
        else if (valid[i] == '\t') out += "\\t";
        else if (valid[i] == '"') out += "\\\"";
        else if (valid[i] == '\\') out += "\\\\";
        else out.append(valid, i, n);
        i += n;
        ++count;
    }
    out += "\"";
    return out;
}

} // namespace platform::uitext
