/*
 * Measures and cuts UTF-8 text by UTF-16 units, and converts between the two encodings. The range
 * and offset functions run a Walker from the start of the text, tracking byte position and unit
 * count side by side, so their cost grows with the text walked. A UTF-16 range is first clamped to
 * character boundaries and only then mapped to bytes. Decoding turns each ill-formed sequence into
 * U+FFFD, and appendUtf8 turns code points back into bytes.
 */
#include "platform/foundation/Utf16.h"

#include <algorithm>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace platform {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Walks the text one character at a time, the way ICU decodes it: every
// maximal ill-formed subsequence is one replacement character.
struct Walker {
    std::string_view text;
    int32_t pos = 0;        // byte offset of the next character
    std::size_t units = 0;  // UTF-16 units before `pos`

    bool done() const { return static_cast<std::size_t>(pos) >= text.size(); }

    // Advances past one character and returns it (U+FFFD for bad bytes).
    UChar32 next()
    {
        // Must not run once done() holds, since U8_NEXT reads a byte before it looks at the
        // length.
        UChar32 c;
        auto* s = reinterpret_cast<const uint8_t*>(text.data());
        int32_t len = static_cast<int32_t>(text.size());
        U8_NEXT(s, pos, len, c);
        // Replaced before the count: U16_LENGTH would take a negative value for two units, while
        // U+FFFD is one.
        if (c < 0)
            c = kReplacement;
        units += static_cast<std::size_t>(U16_LENGTH(c));
        return c;
    }
};

// Texts longer than an int32 cannot be walked with ICU's macros; nothing the
// app handles comes close, so such input is cut rather than misread.
std::string_view bounded(std::string_view s)
{
    constexpr std::size_t kLimit = 0x7FFFFFFF;
    return s.size() > kLimit ? s.substr(0, kLimit) : s;
}

// Byte offset of the first character that starts at or after unit `u`
// (snapping forward), or of the last one that starts at or before it
// (snapping back).
std::size_t byteAtUnit(std::string_view utf8, std::size_t u, bool forward)
{
    // In the text a, U+1F600, b the characters start at bytes 0, 1, 5 and units 0, 1, 3. Unit 2
    // lies inside the surrogate pair, so it gives byte 5 forward and byte 1 back.
    Walker w { bounded(utf8) };
    while (!w.done()) {
        if (w.units == u)
            return static_cast<std::size_t>(w.pos);
        int32_t before = w.pos;
        w.next();
        if (w.units > u)
            return forward ? static_cast<std::size_t>(w.pos) : static_cast<std::size_t>(before);
    }
    return static_cast<std::size_t>(w.pos);
}

} // namespace

std::size_t utf16Length(std::string_view utf8)
{
    Walker w { bounded(utf8) };
    while (!w.done())
        w.next();
    return w.units;
}

Utf16Range clampUtf16Range(std::string_view utf8, Utf16Range range)
{
    std::size_t total = utf16Length(utf8);
    std::size_t start = std::min(range.location, total);
    // Limiting the length to what remains keeps the sum from overflowing when the length is
    // kUtf16Max.
    std::size_t end = start + std::min(range.length, total - start);
    // Snap both edges to character boundaries: the start forward, the end back.
    Walker w { bounded(utf8) };
    std::size_t snappedStart = total, snappedEnd = 0;
    bool startSet = false;
    while (true) {
        std::size_t at = w.units;
        if (!startSet && at >= start) {
            snappedStart = at;
            startSet = true;
        }
        // For a, U+1F600, b and units 0 to 2, the last boundary not past the end is unit 1, so the
        // half character is dropped and the length is 1.
        if (at <= end)
            snappedEnd = at;
        if (w.done() || at > end)
            break;
        w.next();
    }
    if (!startSet)
        snappedStart = total;
    // A range inside one pair ends with its edges crossed: start 2, length 0 in that text snaps to
    // start 3 and end 1, and becomes empty at 3.
    if (snappedEnd < snappedStart)
        return { snappedStart, 0 };
    return { snappedStart, snappedEnd - snappedStart };
}

Utf8Span utf8SpanOfUtf16Range(std::string_view utf8, Utf16Range range)
{
    Utf16Range r = clampUtf16Range(utf8, range);
    std::size_t from = byteAtUnit(utf8, r.location, true);
    std::size_t to = byteAtUnit(utf8, r.end(), false);
    return { from, to > from ? to - from : 0 };
}

std::string utf16Substr(std::string_view utf8, Utf16Range range)
{
    Utf8Span span = utf8SpanOfUtf16Range(utf8, range);
    // Re-encode rather than copy so that bad bytes inside come out as U+FFFD.
    return sanitizeUtf8(utf8.substr(span.offset, span.length));
}

std::string utf16Substr(std::string_view utf8, std::size_t start, std::size_t length)
{
    return utf16Substr(utf8, Utf16Range { start, length });
}

Utf16Range utf16RangeOfUtf8Span(std::string_view utf8, Utf8Span span)
{
    std::size_t from = std::min(span.offset, utf8.size());
    std::size_t to = from + std::min(span.length, utf8.size() - from);
    Walker w { bounded(utf8) };
    std::size_t startUnit = 0, endUnit = 0;
    bool startSet = false;
    while (true) {
        std::size_t at = static_cast<std::size_t>(w.pos);
        std::size_t unitsAt = w.units;
        if (w.done()) {
            if (!startSet)
                startUnit = unitsAt;
            endUnit = unitsAt;
            break;
        }
        w.next();
        std::size_t after = static_cast<std::size_t>(w.pos);
        // The character [at, after) touches the span: widen to include it.
        if (!startSet && after > from) {
            startUnit = unitsAt;
            startSet = true;
        }
        // The first character that starts at or after the span's end closes the range. Bytes 2 to
        // 4 of a, U+1F600, b touch only the middle character, so the range starts at unit 1 and,
        // with b at byte 5, ends at unit 3.
        if (at >= to) {
            endUnit = unitsAt;
            if (!startSet) {
                startUnit = unitsAt;
                startSet = true;
            }
            break;
        }
    }
    return { startUnit, endUnit > startUnit ? endUnit - startUnit : 0 };
}

std::size_t utf8OffsetOfUtf16Offset(std::string_view utf8, std::size_t utf16Offset)
{
    return byteAtUnit(utf8, utf16Offset, false);
}

std::size_t utf16OffsetOfUtf8Offset(std::string_view utf8, std::size_t utf8Offset)
{
    Walker w { bounded(utf8) };
    while (!w.done()) {
        std::size_t unitsAt = w.units;
        w.next();
        if (static_cast<std::size_t>(w.pos) > utf8Offset)
            return unitsAt;
    }
    return w.units;
}

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input, since a character never takes more UTF-16 units than UTF-8 bytes.
    out.reserve(utf8.size());
    Walker w { bounded(utf8) };
    while (!w.done()) {
        UChar32 c = w.next();
        if (U_IS_BMP(c)) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(U16_LEAD(c));
            out += static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3);
    std::size_t i = 0;
    while (i < utf16.size()) {
        char16_t u = utf16[i++];
        UChar32 c = u;
        // A lead without a trail becomes U+FFFD alone; i stays on the next unit, so D83D 0041
        // gives U+FFFD and then A.
        if (U16_IS_LEAD(u) && i < utf16.size() && U16_IS_TRAIL(utf16[i]))
            c = U16_GET_SUPPLEMENTARY(u, utf16[i++]);
        else if (U16_IS_SURROGATE(u))
            c = kReplacement;
        appendUtf8(out, c);
    }
    return out;
}

bool isValidUtf8(std::string_view utf8)
{
    // ICU indexes with int32. Reporting a longer text as invalid sends sanitizeUtf8() to its
    // Walker path, where bounded() cuts it.
    if (utf8.size() > 0x7FFFFFFF)
        return false;
    auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t len = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < len) {
        UChar32 c;
        U8_NEXT(s, i, len, c);
        if (c < 0)
            return false;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view utf8)
{
    if (isValidUtf8(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + 8);
    Walker w { bounded(utf8) };
    while (!w.done())
        appendUtf8(out, w.next());
    return out;
}

void appendUtf8(std::string& out, char32_t c)
{
    char buf[4];
    int32_t n = 0;
    // Checked before the cast, as a large char32_t would turn negative in the signed UChar32.
    // Surrogates pass this test and are reported by U8_APPEND through error.
    UBool error = c > 0x10FFFF;
    if (!error)
        U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(c), error);
    if (error) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(buf, static_cast<std::size_t>(n));
}

std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

bool asciiLessIgnoringCase(std::string_view a, std::string_view b)
{
    // Bytes are compared unsigned, so non-ASCII text sorts after ASCII. Texts that differ only in
    // ASCII case are not less either way, so an ordered container using this function takes them
    // for one key.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return lower(x) < lower(y);
    });
}

} // namespace platform
