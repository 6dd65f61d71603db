/*
 * Turns a JSON amount into display text plus whole cents, and formats those cents back into text.
 * fromJson brings numbers and strings to one decimal text, which parseCents reads digit by digit,
 * so ordinary amounts never pass through binary fractions.
 */
#include "crm/statistics/CrmMoneyFigure.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "crm/foundation/CrmUtil.h"

namespace {

// The headroom below the 64-bit limit lets whole * 100 plus the fraction and the rounding cent be
// added without overflow.
constexpr std::int64_t kMostCents = std::numeric_limits<std::int64_t>::max() / 10 - 10;

// Whole cents of a plain decimal text ("-12.345"), or nothing when it is not
// one; exponent forms go through long double.
bool parseCents(const std::string& text, std::int64_t& cents)
{
    if (text.empty())
        return false;
    if (text.find_first_of("eE") != std::string::npos) {
        char* end = nullptr;
        const long double v = std::strtold(text.c_str(), &end);
        // The whole text must be consumed, so "1e" or a word containing an e is refused; "1.5e3"
        // gives 150000 cents.
        if (end != text.c_str() + text.size() || !std::isfinite(static_cast<double>(v)))
            return false;
        const long double c = std::round(v * 100);
        cents = c >= kMostCents ? kMostCents : c <= -kMostCents ? -kMostCents : static_cast<std::int64_t>(c);
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+')
        negative = text[i++] == '-';
    std::int64_t whole = 0;
    bool digits = false, saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Once saturated, the loop still walks the digits, so that trailing rubbish is refused
        // even after a huge number.
        if (whole > kMostCents / 100)
            saturated = true;
        else
            whole = whole * 10 + (text[i] - '0');
    }
    int fraction = 0, places = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            if (places < 2)
                fraction = fraction * 10 + (text[i] - '0');
            else if (places == 2)
                roundUp = text[i] >= '5';
            ++places;
        }
    }
    // Refuses "-" and "." for want of a digit, but accepts ".5" and "5.".
    if (!digits || i != text.size())
        return false;
    // Pads short fractions: "1.2" has fraction 2, which becomes 20, so 120 cents.
    while (places < 2) {
        fraction *= 10;
        ++places;
    }
    std::int64_t c = saturated || whole > kMostCents / 100 ? kMostCents : whole * 100 + fraction + (roundUp ? 1 : 0);
    cents = negative ? -c : c;
    return true;
}

} // namespace

CrmMoneyFigure CrmMoneyFigure::fromJson(const Json& value)
{
    CrmMoneyFigure figure;
    std::string text;
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            return figure;
        text = value.dump();
    } else if (value.is_number()) {
        text = value.dump();
    } else if (value.is_string()) {
        text = value.get<std::string>();
    } else {
        return figure;
    }
    std::int64_t cents = 0;
    // Text that does not parse is dropped as well, so the figure stays empty with 0 cents.
    if (!parseCents(text, cents))
        return figure;
    figure.text = std::move(text);
    figure.cents = cents;
    return figure;
}

std::string CrmMoneyFigure::centsText() const
{
    // Adding 1 before negating keeps the smallest 64-bit value from overflowing. The sign is
    // written separately because -5 cents has a whole part of 0: "-0.05".
    const std::uint64_t magnitude = cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2)
        fraction.insert(0, "0");
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string CrmMoneyFigure::bigMoneyText() const
{
    return CrmUtil::formatStrForBigMoney(Json(centsText()));
}
