// Text helpers that take outside text: UTF-16 lengths and ranges, percent
// encoding of path segments and queries, query texts, and mobile numbers.
//
// Input lines: a start, a length, then the text.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringAdditions.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/QueryEncoding.h"

namespace {

// Spelled out as ranges because isalnum depends on the locale and is undefined for negative char
// values, which bytes above 0x7F can be.
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Gives -1 for lower-case a to f as well, which is how percentDecoded turns down "%e4" while
// taking "%E4".
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The text back from percentEncode's output; nothing when the output holds
// anything but unreserved characters and upper-case escapes.
std::optional<std::string> percentDecoded(std::string_view encoded)
{
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (isUnreserved(encoded[i])) {
            out += encoded[i];
            continue;
        }
        // The length test comes first, so the two digits are read only when they exist: for "%4",
        // i + 2 is 2 and the size is 2, and the text is refused.
        if (encoded[i] != '%' || i + 2 >= encoded.size() || hexDigit(encoded[i + 1]) < 0
            || hexDigit(encoded[i + 2]) < 0)
            return std::nullopt;
        // For "%E4" this is 14 * 16 + 4 = 228, stored as the single byte 0xE4.
        out += static_cast<char>(hexDigit(encoded[i + 1]) * 16 + hexDigit(encoded[i + 2]));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return out;
}

// The text may be broken UTF-8, and start and length may lie far outside it. The unit count taken
// first is the measure that the later lengths and offsets are held against.
void checkUtf16(std::string_view text, std::size_t start, std::size_t length)
{
    using namespace platform;
    const std::size_t units = utf16Length(text);
    const std::string clean = sanitizeUtf8(text);
    fuzzCheck(isValidUtf8(clean), "sanitized text is valid UTF-8");
    fuzzCheck(utf16Length(clean) == units, "sanitizing keeps the length in UTF-16 units");
    fuzzCheck(toUtf16(text).size() == units, "the UTF-16 form has the counted length");
    fuzzCheck(fromUtf16(toUtf16(text)) == clean, "UTF-16 and back gives the sanitized text");

    const Utf16Range range = clampUtf16Range(text, { start, length });
    // The location may move right, for example off the middle of a surrogate pair, but not left of
    // what was asked. With start 10 in a text of 4 units it has to be 4, which leaves an empty
    // range.
    fuzzCheck(range.end() <= units && range.location >= std::min(start, units), "a clamped range lies inside");
    const std::string piece = utf16Substr(text, start, length);
    fuzzCheck(isValidUtf8(piece) && utf16Length(piece) == range.length, "a substring is whole characters");
    const Utf8Span span = utf8SpanOfUtf16Range(text, { start, length });
    fuzzCheck(span.offset + span.length <= text.size(), "a byte span lies inside");
    // The same two numbers are now read as a byte offset and a byte count, so they may cut a
    // character in half.
    const Utf16Range back = utf16RangeOfUtf8Span(text, { start, length });
    fuzzCheck(back.end() <= units, "a range of bytes lies inside");
    fuzzCheck(utf8OffsetOfUtf16Offset(text, start) <= text.size(), "a byte offset lies inside");
    fuzzCheck(utf16OffsetOfUtf8Offset(text, start) <= units, "a unit offset lies inside");

    // Pairs of bytes become units, high byte first, so "AB" gives 0x4142 and an odd last byte is
    // dropped. Arbitrary pairs can form lone surrogates, which text decoded from UTF-8 would not
    // hold. The unsigned casts keep bytes above 0x7F from being sign-extended into the other half.
    std::u16string units16(text.size() / 2, u'\0');
    for (std::size_t i = 0; i < units16.size(); ++i)
        units16[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) << 8
            | static_cast<unsigned char>(text[2 * i + 1]));
    fuzzCheck(isValidUtf8(fromUtf16(units16)), "any UTF-16 gives valid UTF-8");
}

void checkQueries(std::string_view text)
{
    const std::string encoded = platform::percentEncode(text);
    // An empty optional is unequal to a string, so output that percentDecoded refuses fails here
    // too.
    fuzzCheck(percentDecoded(encoded) == std::string(text), "a percent-encoded text decodes to itself");

    const Json parameters = dictionaryWithJsonString(text);
    const std::string query = platform::encodeQuery(parameters);
    platform::appendQuery(std::string(text), query);
    // This address already has a query and a fragment, a shape the raw text seldom takes.
    platform::appendQuery("http://api.quorbel.com/a?b=1#c", query);

    const Json pairs = queryDictionaryUsingEncoding(text);
    stringByAddingQueryDictionary(text, pairs);
    stringByAddingQueryDictionary("http://api.quorbel.com/a", parameters);
}

// Dashes inserted from the right at every fourth UTF-16 position, each found
// from the start of the text: plainly right, and slow on long texts.
std::string formatMobileSlowly(std::string_view text)
{
    std::string out(text);
    // The position is signed because a text of 3 units starts at -1, which would wrap round if
    // unsigned. Eleven digits give dashes at 7 and 3, as in 138-0000-0000; ten give one at 6,
    // since 2 ends the loop. Going from right to left keeps offsets found in the original text
    // valid in out.
    for (auto at = static_cast<std::int64_t>(platform::utf16Length(text)) - 4; at > 2; at -= 4)
        out.insert(platform::utf8OffsetOfUtf16Offset(text, static_cast<std::size_t>(at)), 1, '-');
    return out;
}

void checkMobile(std::string_view text)
{
    const std::string formatted = formatMobile(text);
    // The slow form searches from the start for each dash, so its time grows with the square of
    // the length; longer texts skip the comparison.
    if (text.size() < 4096)
        fuzzCheck(formatted == formatMobileSlowly(text), "a mobile number is formatted as one dash at a time");
    if (platform::isValidUtf8(text))
        fuzzCheck(platform::isValidUtf8(formatted), "a formatted number is valid UTF-8");
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        // Groups of four from the right, the first keeping three or more.
        std::string digits;
        std::size_t groups = 0;
        // With <= a trailing dash still yields one more, empty group, which then fails the size
        // test; with < it would go unnoticed. Empty text passes as a single empty group.
        for (std::size_t from = 0; from <= formatted.size(); ++groups) {
            const std::size_t dash = std::min(formatted.find('-', from), formatted.size());
            const std::size_t size = dash - from;
            fuzzCheck(groups == 0 ? size >= 3 || dash == formatted.size() : size == 4,
                "a mobile number is grouped by four from the right");
            digits += formatted.substr(from, size);
            from = dash + 1;
        }
        fuzzCheck(digits == text, "formatting a mobile number keeps its digits");
    }
    removeInvalidMobileChar(text);
    isValidateMobile(text);
    isValidateEmail(text);
    isValidateCarNo(text);
}

void fuzzText(std::string_view data)
{
    const auto lines = fuzzLines(data, 3);
    // A negative number wraps to a huge offset in the cast, so the range helpers also meet values
    // where start plus length overflows.
    const auto start = static_cast<std::size_t>(fuzzInteger(lines[0]));
    const auto length = static_cast<std::size_t>(fuzzInteger(lines[1]));
    const std::string_view text = lines[2];
    checkUtf16(text, start, length);
    checkQueries(text);
    checkMobile(text);
    isWhitespaceAndNewlines(text);
    isEmptyOrWhitespace(text);
    removeWhitespaceAndNewline(text);
    versionStringCompare(text, lines[0]);
}

[[maybe_unused]] const bool registeredText = registerFuzzTarget("text", fuzzText);

} // namespace
