#include "platform/ui/TextSupport.h"

#include <cstdint>

namespace platform::uitext {

namespace {

// Decodes one character at i; returns its length in bytes (0 when invalid).
std::size_t decode(std::string_view s, std::size_t i, std::uint32_t& cp)
{
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (b < 0x80) { cp = b; return 1; }
    if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
    else return 0;
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t minimum[5] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string validUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp;
        std::size_t n = decode(s, i, cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view s)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp;
        std::size_t n = decode(s, i, cp);
        units += (n == 4) ? 2 : 1;
        i += n ? n : 1;
    }
    return units;
}

std::size_t byteOffset(std::string_view s, std::size_t index)
{
    std::size_t units = 0, i = 0;
    while (i < s.size() && units < index) {
        std::uint32_t cp;
        std::size_t n = decode(s, i, cp);
        units += (n == 4) ? 2 : 1;
        i += n ? n : 1;
    }
    return i;
}

std::string replaceRange(std::string_view s, std::size_t location, std::size_t length, std::string_view with)
{
    std::size_t a = byteOffset(s, location);
    std::size_t b = byteOffset(s, location + length);
    std::string out(s.substr(0, a));
    out.append(with);
    out.append(s.substr(b));
    return out;
}

std::string_view visiblePrefix(std::string_view text, double width, int lines, double fontSize)
{
    if (width <= 0 || lines <= 0 || fontSize <= 0 || !(width < 1e6))
        return text;
    double perLine = width / (fontSize * 0.25) + 2;
    double limit = perLine * lines + 2;
    if (double(text.size()) <= limit)
        return text;
    std::size_t chars = 0, i = 0;
    for (; i < text.size(); ++i) {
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
        if (count == maxCharacters) {
            out += "…";
            break;
        }
        std::uint32_t cp;
        std::size_t n = decode(valid, i, cp);
        if (n == 0)
            n = 1;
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
