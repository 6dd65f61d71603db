#include "approvals/ReimMoney.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace reimmoney {

namespace {

std::string_view trimmedAmount(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::int64_t clampFen(std::int64_t fen)
{
    if (fen > kMaximumFen)
        return kMaximumFen;
    if (fen < -kMaximumFen)
        return -kMaximumFen;
    return fen;
}

std::int64_t fenFromDouble(double yuan)
{
    if (!std::isfinite(yuan))
        return 0;
    double fen = std::round(yuan * 100);
    if (fen >= static_cast<double>(kMaximumFen))
        return kMaximumFen;
    if (fen <= -static_cast<double>(kMaximumFen))
        return -kMaximumFen;
    return static_cast<std::int64_t>(fen);
}

// Digits, an optional point and digits, an optional sign first: read digit
// by digit, so no float rounds the amount. False when the text has another
// shape.
bool plainFen(std::string_view text, std::int64_t& out)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool sawPoint = false;
    bool sawDigit = false;
    bool overflow = false;
    for (char c : text) {
        if (c == '.') {
            if (sawPoint)
                return false;
            sawPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        sawDigit = true;
        int digit = c - '0';
        if (!sawPoint) {
            if (whole > kMaximumYuan)
                overflow = true;
            else
                whole = whole * 10 + digit;
        } else if (fractionDigits < 2) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        } else if (fractionDigits == 2) {
            roundUp = digit >= 5;
            ++fractionDigits;
        }
    }
    if (!sawDigit)
        return false;
    while (fractionDigits < 2) {
        fraction *= 10;
        ++fractionDigits;
    }
    std::int64_t fen = overflow ? kMaximumFen + 1 : whole * 100 + fraction + (roundUp ? 1 : 0);
    out = clampFen(negative ? -fen : fen);
    return true;
}

} // namespace

std::int64_t fenFromText(std::string_view text)
{
    text = trimmedAmount(text);
    std::int64_t fen = 0;
    if (plainFen(text, fen))
        return fen;
    // Exponent forms ("1.5e2") go through a double, checked to be finite.
    std::string copy(text);
    if (copy.empty())
        return 0;
    char* end = nullptr;
    double yuan = std::strtod(copy.c_str(), &end);
    if (!end || *end != '\0')
        return 0;
    return fenFromDouble(yuan);
}

std::int64_t fenFromJson(const Json& value)
{
    if (value.is_number_unsigned()) {
        auto yuan = value.get<std::uint64_t>();
        return yuan > static_cast<std::uint64_t>(kMaximumYuan) ? kMaximumFen : static_cast<std::int64_t>(yuan) * 100;
    }
    if (value.is_number_integer()) {
        // Whole yuan: held within the maximum before multiplying.
        auto yuan = value.get<std::int64_t>();
        if (yuan > kMaximumYuan)
            return kMaximumFen;
        if (yuan < -kMaximumYuan)
            return -kMaximumFen;
        return yuan * 100;
    }
    if (value.is_number_float())
        return fenFromDouble(value.get<double>());
    if (value.is_string())
        return fenFromText(value.get_ref<const std::string&>());
    return 0;
}

std::string text(std::int64_t fen)
{
    // The magnitude as unsigned: the lowest 64-bit value has no positive.
    std::uint64_t magnitude = fen < 0 ? 0 - static_cast<std::uint64_t>(fen) : static_cast<std::uint64_t>(fen);
    std::string out = fen < 0 ? "-" : "";
    out += std::to_string(magnitude / 100);
    out += '.';
    auto cents = magnitude % 100;
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
    return out;
}

std::string plainText(std::int64_t fen)
{
    std::string out = text(fen);
    if (out.size() >= 3 && out.compare(out.size() - 3, 3, ".00") == 0)
        out.resize(out.size() - 3);
    else if (out.back() == '0')
        out.pop_back();
    return out;
}

Json number(std::int64_t fen)
{
    if (fen % 100 == 0)
        return fen / 100;
    // The double nearest the two-decimal text: the JSON writer prints the
    // shortest text that reads back as it, which is that decimal. Below 2^53
    // fen is exact as a double and the division rounds once, to that same
    // nearest double, without writing and reading the text.
    constexpr std::int64_t kExactFen = std::int64_t(1) << 53;
    if (fen > -kExactFen && fen < kExactFen)
        return static_cast<double>(fen) / 100.0;
    return std::strtod(text(fen).c_str(), nullptr);
}

std::int64_t add(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace reimmoney
