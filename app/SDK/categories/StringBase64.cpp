/*
 * Converts bytes to and from Base64 and percent-encodes text, with one lookup of the app's
 * information dictionary beside them. The two text encoders pass their bytes on to
 * stringBase64forData, and dataFromBase64String reverses it through sextet. Nothing is kept
 * between calls.
 */
#include "SDK/categories/StringBase64.h"

#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/Bundle.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: gives the position 0 to 63, or -1 for other characters, "=" included.
int sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string stringBase64forData(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four groups of six: "Man" is 0x4D616E, giving 19, 22,
        // 5 and 46, or "TWFu". The casts to unsigned char keep bytes from 0x80 up from turning
        // negative.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes stay zero and their places take "=": "M" gives "TQ==" and "Ma" gives
        // "TWE=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string stringBase64ForString(std::string_view text)
{
    return stringBase64forData(text);
}

std::string base64encode(std::string_view text)
{
    return stringBase64forData(text.substr(0, text.find('\0')));
}

std::string dataFromBase64String(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned accumulator = 0;
    int pending = 0;
    for (unsigned char c : text) {
        if (c == '=') {
            // Three sextets hold 18 bits, two bytes and 2 padding bits; two hold 12, one byte and
            // 4 padding bits. The shifts drop the padding. A single sextet is less than a byte and
            // yields nothing.
            if (pending == 3) {
                out += static_cast<char>(accumulator >> 10);
                out += static_cast<char>((accumulator >> 2) & 0xFF);
            } else if (pending == 2) {
                out += static_cast<char>(accumulator >> 4);
            }
            return out;
        }
        int v = sextet(c);
        if (v < 0)
            continue;
        // Skipped characters leave the group untouched, so a line break inside four characters
        // does no harm.
        accumulator = (accumulator << 6) | static_cast<unsigned>(v);
        if (++pending == 4) {
            out += static_cast<char>((accumulator >> 16) & 0xFF);
            out += static_cast<char>((accumulator >> 8) & 0xFF);
            out += static_cast<char>(accumulator & 0xFF);
            accumulator = 0;
            pending = 0;
        }
    }
    return out;
}

std::string encodeAsURIComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            // Room for "%", two digits and the closing zero. Since `c` is unsigned, 0xE4 prints as
            // "%E4" without sign extension.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::optional<std::string> localizedString(std::string_view key)
{
    Json value = platform::Bundle::main().objectForInfoDictionaryKey(std::string(key));
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return jsonDescription(value);
}
