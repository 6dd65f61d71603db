/*
 * Reads the number at the start of a text. The public functions pass their text, with or without
 * its commas, to plainInt64 or plainDouble, which find the end of the number themselves and ignore
 * what follows it. Narrower results then go through clampTo or toFloat. The process-wide gSwizzled
 * flag decides in prepared whether commas are dropped; the sf_ variants drop them regardless of
 * it, while intValue and boolValue bypass prepared.
 */
#include "SDK/categories/StringToNumber.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::atomic<bool> gSwizzled { false };

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t skipSpace(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && isSpace(t[i]))
        ++i;
    return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal integer, saturating at the limits of the 64-bit range.
std::int64_t plainInt64(std::string_view t)
{
    std::size_t i = skipSpace(t);
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // Accumulate as a negative number so that the minimum is representable.
    constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < t.size() && isDigit(t[i]); ++i) {
        int d = t[i] - '0';
        if (saturated)
            continue;
        // Comparing with the divided limit avoids computing a product that overflows, and division
        // truncating toward zero makes the bound exact. With value at -922337203685477580, a digit
        // 8 gives exactly the minimum, while a digit 9 raises the bound to -922337203685477579 and
        // saturates. Later digits are then skipped.
        if (value < (minValue + d) / 10) {
            saturated = true;
            value = minValue;
            continue;
        }
        value = value * 10 - d;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 and anything saturated end
    // at the maximum.
    if (value == minValue)
        return std::numeric_limits<std::int64_t>::max();
    return -value;
}

double plainDouble(std::string_view t)
{
    std::size_t i = skipSpace(t);
    std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i]))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i, ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" are read, while "." and "-"
    // give 0.
    if (digits == 0)
        return 0;
    std::size_t end = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // An exponent counts only once a digit follows it, so "2e+" reads as 2 and end stays
        // before the "e".
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j]))
                ++j;
            end = j;
        }
    }
    std::string_view number = t.substr(start, end - start);
    // from_chars accepts a leading minus but no plus.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double value = 0;
    // from_chars takes "." as the decimal point whatever the locale, and leaves value untouched
    // when the result is out of range.
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small gives zero, with the sign.
        bool negative = number.front() == '-';
        std::size_t e = number.find_first_of("eE");
        bool tiny = e != std::string_view::npos && number.find('-', e) != std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -value : value;
    }
    return value;
}

template <class T>
T clampTo(std::int64_t v)
{
    if (v > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    if (v < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}

float toFloat(double v)
{
    // Casting a finite double beyond the float range is undefined behaviour, so 1e300 is turned
    // into infinity explicitly; infinities convert as they are.
    if (std::isinf(v) || std::fabs(v) <= std::numeric_limits<float>::max())
        return static_cast<float>(v);
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// The text as the installed conversions see it.
std::string_view prepared(std::string_view text, std::string& buffer)
{
    // The result may point into buffer, so the caller's buffer must outlive its use. Without
    // commas the text is passed on uncopied.
    if (!gSwizzled.load(std::memory_order_acquire) || text.find(',') == std::string_view::npos)
        return text;
    buffer = sf_string(text);
    return buffer;
}

} // namespace

void swizzling_numberMethod()
{
    // This release store pairs with the acquire loads in prepared and isNumberMethodSwizzled, so
    // conversions may run on other threads meanwhile.
    gSwizzled.store(true, std::memory_order_release);
}

void resetNumberMethodForTesting()
{
    gSwizzled.store(false, std::memory_order_release);
}

bool isNumberMethodSwizzled()
{
    return gSwizzled.load(std::memory_order_acquire);
}

std::string sf_string(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',')
            out.push_back(c);
    return out;
}

std::int64_t integerValue(std::string_view text)
{
    std::string buffer;
    return plainInt64(prepared(text, buffer));
}

long longValue(std::string_view text)
{
    std::string buffer;
    // long has 32 bits on some platforms, where clampTo narrows the value; with 64 bits it passes
    // unchanged.
    return clampTo<long>(plainInt64(prepared(text, buffer)));
}

long long longLongValue(std::string_view text)
{
    std::string buffer;
    return plainInt64(prepared(text, buffer));
}

float floatValue(std::string_view text)
{
    std::string buffer;
    return toFloat(plainDouble(prepared(text, buffer)));
}

double doubleValue(std::string_view text)
{
    std::string buffer;
    return plainDouble(prepared(text, buffer));
}

std::int32_t intValue(std::string_view text)
{
    // Saturates first at 64 bits, then at 32, so 3000000000 gives 2147483647. A comma ends the
    // number here: "1,234" reads as 1.
    return clampTo<std::int32_t>(plainInt64(text));
}

bool boolValue(std::string_view text)
{
    std::size_t i = skipSpace(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Skipping zeros makes "007" true, whereas "0.5" stops at the point and is false.
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    char c = text[i];
    return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

// The temporary from sf_string lives until the full expression ends, so the view of it stays valid
// during the scan.
std::int64_t sf_integerValue(std::string_view text) { return plainInt64(sf_string(text)); }
long sf_longValue(std::string_view text) { return clampTo<long>(plainInt64(sf_string(text))); }
long long sf_longLongValue(std::string_view text) { return plainInt64(sf_string(text)); }
float sf_floatValue(std::string_view text) { return toFloat(plainDouble(sf_string(text))); }
double sf_doubleValue(std::string_view text) { return plainDouble(sf_string(text)); }

std::optional<std::int64_t> int64IfRepresentable(double value)
{
    // Exactly the doubles in [-2^63, 2^63); NaN compares false.
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
        return static_cast<std::int64_t>(value);
    return std::nullopt;
}
