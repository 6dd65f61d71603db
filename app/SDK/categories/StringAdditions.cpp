/*
 * Works on UTF-8 text through free functions that can be called in any order. The only things kept
 * between calls are the compiled patterns, the fetched MD5 method and a per-thread fallback random
 * engine. White-space tests and trimming decode character by character with ICU, while the query
 * and version functions cut the text with splitAt and then read the parts. The validators hand a
 * pattern compiled on first use to matchesWhole. Bad input is answered with a plain result such as
 * false, an empty text or a skipped pair.
 */
#include "SDK/categories/StringAdditions.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/HexDigits.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/TextLayout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace {

bool isWhiteOrNewline(UChar32 c)
{
    return u_isUWhiteSpace(c) || c == 0x85;
}

// Spaces and tabs, not line breaks.
bool isWhite(UChar32 c)
{
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// True for an empty text, since no character fails the test. An ill-formed sequence decodes to a
// negative value and makes the answer false whatever the predicate says, which is how
// percentDecode uses this as a UTF-8 check.
template <class Pred>
bool allChars(std::string_view text, Pred pred)
{
    std::int32_t i = 0;
    auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0 || !pred(c))
            return false;
    }
    return true;
}

icu::UnicodeString toUnicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Percent escapes decoded as UTF-8; nothing when an escape is broken or the
// bytes are no UTF-8.
std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A "%" with fewer than two characters after it counts as broken: for "%4" the low digit
        // is -1. For "%41" the digits 4 and 1 give 4 * 16 + 1 = 65, the letter "A".
        int hi = i + 1 < text.size() ? platform::hexDigitValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? platform::hexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Together with the loop's own step this passes all three characters of the escape.
        i += 2;
    }
    // Validity is checked on the finished bytes because one character may span several escapes:
    // "%E4%BD%A0" is a whole character, "%E4%BD" is cut short and gives nothing.
    if (!allChars(out, [](UChar32) { return true; }))
        return std::nullopt;
    return out;
}

// `from` must not be empty, or the search would match forever. Moving on by the length of `to`
// keeps inserted text from being searched again.
void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

// Gives one part more than there are separators, so callers may read part 0 without a check: ""
// gives one empty part and "a==b" split at "=" gives "a", "" and "b". The parts are views into
// `text` and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Whole-text match with a pattern compiled once; ICU's \d takes every
// Unicode decimal digit, as the platform's matching does.
bool matchesWhole(std::string_view text, const icu::RegexPattern* pattern)
{
    // A pattern that failed to compile matches nothing, so its validator turns down every text.
    if (!pattern)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = toUnicode(text);
    // The matcher refers to `input` without copying it, so `input` has to stay alive and unchanged
    // until the match is done.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status))
        return false;
    bool result = matcher->matches(status);
    return U_SUCCESS(status) && result;
}

// The caller owns the result. The validators keep it in a function-local static for the life of
// the process, and the compiled pattern can be shared between threads because each match makes its
// own matcher.
const icu::RegexPattern* compile(const char* regex)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexPattern* pattern = icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(regex), 0, status);
    if (U_FAILURE(status)) {
        delete pattern;
        return nullptr;
    }
    return pattern;
}

} // namespace

bool isWhitespaceAndNewlines(std::string_view text)
{
    return allChars(text, isWhiteOrNewline);
}

bool isEmptyOrWhitespace(std::string_view text)
{
    return allChars(text, isWhite);
}

std::string trimWhitespaceAndNewlines(std::string_view text)
{
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t first = -1;
    std::int32_t end = 0;
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        // Ill-formed bytes are not white space: they count as text and are kept.
        if (c >= 0 && isWhiteOrNewline(c))
            continue;
        if (first < 0)
            first = start;
        // Moves past each character that is not white space, so after the loop it stands behind
        // the last one. For " a b " `first` is 1 and `end` is 4, which keeps the inner space.
        end = i;
    }
    if (first < 0)
        return {};
    return std::string(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
}

std::string removeWhitespaceAndNewline(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::int32_t i = 0;
    auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && isWhiteOrNewline(c))
            continue;
        // Copies the original bytes rather than re-encoding `c`, so ill-formed sequences come
        // through unchanged.
        out.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

Json queryDictionaryUsingEncoding(std::string_view query)
{
    Json result = Json::object();
    std::size_t i = 0;
    while (i < query.size()) {
        std::size_t end = query.find_first_of("&;", i);
        if (end == std::string_view::npos)
            end = query.size();
        std::string_view pair = query.substr(i, end - i);
        auto parts = splitAt(pair, '=');
        // "a=" has two parts and is kept with an empty value; "a" has one and "a=b=c" three, and
        // both are dropped.
        if (parts.size() == 2) {
            auto key = percentDecode(parts[0]);
            auto value = percentDecode(parts[1]);
            if (key && value)
                result[*key] = *value;
        }
        // Skips a whole run of separators, so "a=1&&b=2" has no empty pair in between.
        i = query.find_first_not_of("&;", end);
        if (i == std::string_view::npos)
            break;
    }
    return result;
}

std::string stringByAddingQueryDictionary(std::string_view url, const Json& query)
{
    std::string joined;
    if (query.is_object()) {
        for (auto it = query.begin(); it != query.end(); ++it) {
            std::string value = jsonDescription(it.value());
            replaceAll(value, "?", "%3F");
            replaceAll(value, "=", "%3D");
            if (!joined.empty())
                joined += '&';
            joined += it.key() + "=" + value;
        }
    }
    std::string out(url);
    out += url.find('?') == std::string_view::npos ? '?' : '&';
    return out + joined;
}

int versionStringCompare(std::string_view version, std::string_view other)
{
    // Example: "2.0a3" against "2.0a12" has equal main parts, and 3 < 12 gives -1. "2.0" against
    // "2.0a3" has fewer parts and gives 1.
    auto mine = splitAt(version, 'a');
    auto theirs = splitAt(other, 'a');
    // Compares by UTF-16 code units, whose order can differ from that of the UTF-8 bytes outside
    // the basic plane.
    int order = platform::toUtf16(mine[0]).compare(platform::toUtf16(theirs[0]));
    if (order != 0)
        return order < 0 ? -1 : 1;
    if (mine.size() != theirs.size())
        return mine.size() < theirs.size() ? 1 : -1;
    if (mine.size() == 1)
        return 0;
    int a = intValue(mine[1]);
    int b = intValue(theirs[1]);
    return a == b ? 0 : (a < b ? -1 : 1);
}

std::string formatMobile(std::string_view text)
{
    // A "-" goes at every fourth UTF-16 unit counted from the end, down to
    // unit 3; one falling between the halves of a surrogate pair goes before
    // the pair. One pass over the text, decoding as the platform's UTF-16
    // helpers do (each ill-formed sequence is one unit, its bytes kept).
    const std::size_t length = platform::utf16Length(text);
    // For 11 units the dashes fall before units 3 and 7 (3-4-4), for 8 units before unit 4. Six
    // units get none, because unit 2 is ruled out.
    auto dashAt = [length](std::size_t unit) { return unit > 2 && unit + 4 <= length && (length - unit) % 4 == 0; };
    std::string out;
    out.reserve(text.size() + length / 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::size_t unit = 0;
    int32_t at = 0;
    while (at < size) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        const std::size_t units = c >= 0 ? static_cast<std::size_t>(U16_LENGTH(c)) : 1;
        if (dashAt(unit) || (units == 2 && dashAt(unit + 1)))
            out.push_back('-');
        out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        unit += units;
    }
    // The decoder counts in 32 bits; bytes beyond that range are added as they are. Otherwise this
    // appends nothing.
    out.append(text.substr(static_cast<std::size_t>(size)));
    return out;
}

std::string removeInvalidMobileChar(std::string_view text)
{
    std::string out;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '+')
            out.push_back(c);
    return out;
}

bool isValidateMobile(std::string_view text)
{
    // Eleven digits starting with 1. Dashes, spaces and a leading "+" all fail, so text grouped by
    // formatMobile does not pass.
    static const icu::RegexPattern* pattern = compile("1\\d{10}");
    return matchesWhole(text, pattern);
}

bool isValidateEmail(std::string_view text)
{
    // The last label must be two to four ASCII letters: an "info" ending passes, "museum" does
    // not.
    static const icu::RegexPattern* pattern = compile("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return matchesWhole(text, pattern);
}

bool isValidateCarNo(std::string_view text)
{
    // Six characters: an ASCII letter, then five ASCII letters, digits or underscores.
    static const icu::RegexPattern* pattern = compile("^[A-Za-z]{1}[A-Za-z_0-9]{5}$");
    return matchesWhole(text, pattern);
}

double date(std::string_view millisecondsText)
{
    // The division is done on integers before the conversion, so "1999" gives 1.0 and not 1.999.
    return static_cast<double>(longLongValue(millisecondsText) / 1000);
}

std::optional<double> qrb_date(std::string_view millisecondsText)
{
    if (millisecondsText.empty())
        return std::nullopt;
    return date(millisecondsText);
}

std::string md5Hash(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Fetched once: the implicit fetch behind EVP_md5() looks the algorithm
    // up again at every call, which cost more than hashing a URL.
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    // The fetch is tried once, so if it fails every later call returns "" too.
    if (!md5 || EVP_Digest(bytes.data(), bytes.size(), digest, &length, md5, nullptr) != 1)
        return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3F becomes "3f".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string generateGuid()
{
    unsigned char b[16] = {};
    if (RAND_bytes(b, sizeof b) != 1) {
        // Without the system's random source, fall back to a seeded engine:
        // identifiers must still differ.
        thread_local std::mt19937_64 engine { std::random_device {}() };
        // Overwrites all 16 bytes, so nothing of the failed call is used.
        for (auto& byte : b)
            byte = static_cast<unsigned char>(engine());
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 10
    // 36 characters and the closing zero.
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
        b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

namespace {

// Dotted version numbers compared part by part as numbers ("10.3" > "7.0").
int compareNumerically(std::string_view a, std::string_view b)
{
    // A missing part counts as 0, so "7" equals "7.0" while "7.0.1" is newer.
    auto pa = splitAt(a, '.');
    auto pb = splitAt(b, '.');
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        long long x = i < pa.size() ? longLongValue(pa[i]) : 0;
        long long y = i < pb.size() ? longLongValue(pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

double qrb_heightWithWidth(std::string_view text, double width, const platform::Font& font)
{
    if (compareNumerically(platform::Device::current().systemVersion(), "7.0") > 0) {
        // A trailing line break opens an empty last line that counts.
        std::string measured(text);
        // The "-" goes only into the measured copy, to give the last line something with a height.
        if (!measured.empty() && measured.back() == '\n')
            measured += '-';
        // A measured height of 33.2 gives 34 + 8 = 42.
        return std::ceil(platform::measureText(measured, font, width).height) + 8;
    }
    return platform::measureText(text, font, width, 1).height;
}
