#include "platform/foundation/JsonParse.h"
#include "platform/foundation/HexDigits.h"

#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\uFFFD";

// The code unit of a "\uXXXX" escape starting at `at`; absent when the text
// there is not one (the parser then refuses the text itself).
std::optional<unsigned> unicodeEscape(std::string_view text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = platform::hexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

bool isContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return c >= low && c <= high;
}

// How many bytes of a well-formed UTF-8 character start at `at`, or, when
// none does, a negative count: the bytes of the longest start of one (at
// least the first byte), which together read as one U+FFFD. That is the
// "maximal subpart" rule, so a broken character never swallows the quote or
// the letter after it.
int utf8Sequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    const unsigned char lead = byte(0);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong forms (E0 80..9F) and no encoded surrogates (ED A0..BF).
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..).
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    if (!isContinuation(byte(1), low, high))
        return -1;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(byte(static_cast<std::size_t>(i))))
            return -i;
    }
    return length;
}

// The text with every invalid UTF-8 sequence inside a string turned into
// U+FFFD, and every "\u" escape of a lone surrogate into "\uFFFD"; absent when
// there is nothing to mend, which is the usual case. Servers built on UTF-16
// strings send lone surrogates, and one such name would otherwise make the
// whole reply unreadable. Bytes outside strings are left alone: there
// anything but ASCII is not JSON, and the parser refuses it.
std::optional<std::string> withReplacementCharacters(std::string_view text)
{
    std::optional<std::string> mended;
    std::size_t copied = 0;
    const auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
        if (!mended) {
            mended.emplace();
            mended->reserve(text.size() + 16);
        }
        mended->append(text.substr(copied, from - copied));
        mended->append(with);
        copied = to;
    };

    bool inString = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            inString = c == '"';
            ++i;
        } else if (c == '"') {
            inString = false;
            ++i;
        } else if (c == '\\') {
            const auto unit = unicodeEscape(text, i);
            if (!unit) {
                i += 2;
            } else if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                const auto next = unicodeEscape(text, i + 6);
                if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                    i += 12;
                } else {
                    replace(i, i + 6, kReplacementEscape);
                    i += 6;
                }
            } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                replace(i, i + 6, kReplacementEscape);
                i += 6;
            } else {
                i += 6;
            }
        } else if (c < 0x80) {
            ++i;
        } else {
            const int length = utf8Sequence(text, i);
            if (length > 0) {
                i += static_cast<std::size_t>(length);
            } else {
                replace(i, i + static_cast<std::size_t>(-length), kReplacementCharacter);
                i += static_cast<std::size_t>(-length);
            }
        }
    }
    if (mended)
        mended->append(text.substr(copied));
    return mended;
}

} // namespace

bool jsonNestsWithin(std::string_view text, std::size_t limit)
{
    // Only the brackets outside strings count; for a text that is not JSON
    // the answer does not matter, as the parser refuses it anyway.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

Json parseJson(std::string_view text)
{
    if (!jsonNestsWithin(text))
        return Json(Json::value_t::discarded);
    try {
        if (const auto mended = withReplacementCharacters(text))
            return Json::parse(mended->begin(), mended->end(), nullptr, /*allow_exceptions=*/false);
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        // Only running out of memory gets here; the caller sees bad input.
        return Json(Json::value_t::discarded);
    }
}

} // namespace platform
