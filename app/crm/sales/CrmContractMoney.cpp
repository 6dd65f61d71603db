/*
 * Turns amounts from replies, form rows and typed text into whole cents, and cents back into text,
 * JSON numbers and the paid share of a receivable. Texts and doubles are read digit by digit in
 * fromText, so no binary fraction enters a sum; fromValue hands numbers to fromJson, which hands a
 * double on as its shortest text. A result has three states: cents, nothing given, or given but
 * unusable. The plain, short and grouped texts build on centsText, which settles the sign and the
 * two places.
 */
#include "crm/sales/CrmContractMoney.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/forms/GNValue.h"
#include "platform/graphics/TextLayout.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractmoneyfile {

// Beyond this many cents an amount is no amount (far above any limit, and
// still safe to multiply by 10,000 in 128 bits).
constexpr std::int64_t kCentsCeiling = 900000000000000000;

} // namespace crmcontractmoneyfile

using namespace crmcontractmoneyfile;

// Collects the digits without their point, remembers how many stood before it and lets the
// exponent shift that count. "12.345" gives the digits 12345 and point 2, so four digits make 1234
// cents and the fifth, a 5, rounds them to 1235.
CrmAmount CrmAmount::fromText(std::string_view text)
{
    const auto invalid = CrmAmount { std::nullopt, true };
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // Blank text means no amount was given, which is not the same as invalid. The test is >=
    // because trimming the end can leave i past it.
    if (i >= text.size())
        return {};
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::size_t wholeDigits = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (!seenPoint)
                ++wholeDigits;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Catches a lone sign or point as well as words. ".5" and "5." pass, since a digit on one side
    // is enough.
    if (digits.empty())
        return invalid;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            expNegative = text[i++] == '-';
        if (i >= text.size())
            return invalid;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            // The cap keeps the exponent from overflowing and bounds the digit loop below. It
            // applies to the size of the exponent, so "1e-401" is invalid too.
            if (exponent > 400)
                return invalid;
        }
        if (expNegative)
            exponent = -exponent;
    }
    // A rest such as the x in "12x" or a second point makes the whole text invalid instead of
    // being cut off.
    if (i != text.size())
        return invalid;
    // The point moves by the exponent; cents are the digits up to two places
    // after it, the next digit rounding.
    const long point = static_cast<long>(wholeDigits) + exponent;
    std::int64_t cents = 0;
    const long centDigits = point + 2;
    for (long k = 0; k < centDigits; ++k) {
        // Places past the last digit count as 0: "1e3" has one digit and point 4, so six rounds
        // give 100000 cents.
        const int d = k < static_cast<long>(digits.size()) && k >= 0 ? digits[static_cast<std::size_t>(k)] - '0' : 0;
        // Tested before multiplying, so the next value stays within the ceiling and cannot
        // overflow.
        if (cents > (kCentsCeiling - d) / 10)
            return invalid;
        cents = cents * 10 + d;
    }
    // Rounds the magnitude before the sign is put back, so "-0.005" becomes -1 cent. With a
    // negative centDigits the value is below a tenth of a cent and stays 0.
    if (centDigits >= 0 && centDigits < static_cast<long>(digits.size()) && digits[static_cast<std::size_t>(centDigits)] >= '5')
        ++cents;
    if (centDigits < 0)
        cents = 0;
    return CrmAmount::ofCents(negative ? -cents : cents);
}

CrmAmount CrmAmount::fromJson(const Json& value)
{
    if (value.is_discarded() || value.is_null())
        return {};
    // Unsigned goes first: is_number_integer() is true for unsigned numbers as well, and one above
    // the signed range would not survive the signed branch.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(kCentsCeiling / 100))
            return { std::nullopt, true };
        return ofCents(static_cast<std::int64_t>(n) * 100);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n > kCentsCeiling / 100 || n < -kCentsCeiling / 100)
            return { std::nullopt, true };
        return ofCents(n * 100);
    }
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            return { std::nullopt, true };
        // The shortest text that reads back as the same double: the decimal
        // the server wrote. Written into a buffer on the stack by the same
        // routine dump() uses, without the string and writer dump() makes
        // for each amount of every record read.
        std::array<char, 64> buffer {};
        const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value.get<double>());
        return fromText(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
    }
    if (value.is_string())
        return fromText(value.get_ref<const std::string&>());
    // A boolean was given but is no amount; an object or array falls through and counts as none
    // given.
    if (value.is_boolean())
        return { std::nullopt, true };
    return {};
}

CrmAmount CrmAmount::fromValue(const GNValue& value)
{
    switch (value.kind()) {
    case GNValue::Kind::None:
    case GNValue::Kind::Null:
        return {};
    case GNValue::Kind::Integer:
    case GNValue::Kind::Unsigned:
    case GNValue::Kind::Float:
        return fromJson(value.toJson());
    case GNValue::Kind::Decimal:
    case GNValue::Kind::Text:
        return fromText(value.textForm());
    default:
        return { std::nullopt, true };
    }
}

namespace crmmoney {

std::string centsText(std::int64_t cents)
{
    const bool negative = cents < 0;
    // Negated as unsigned, so even the lowest 64-bit value has a magnitude. The sign is written
    // apart because -1 / 100 is 0 and would lose it: -1 gives "-0.01".
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2)
        fraction.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string shortText(std::int64_t cents)
{
    std::string text = centsText(cents);
    // Stops at the point at the latest, so zeros of the whole part stay: 1000 goes from "10.00" to
    // "10." to "10".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

Json centsJson(std::int64_t cents)
{
    if (cents % 100 == 0)
        return cents / 100;
    // Division rounds correctly, so this is the double nearest the decimal,
    // and its shortest text is the decimal itself.
    return static_cast<double>(cents) / 100.0;
}

std::string groupedText(std::int64_t cents)
{
    std::string text = centsText(cents);
    const bool negative = text[0] == '-';
    // The sign comes off first, or "-123.00" would be grouped as "-,123.00". Commas then go in
    // from the right, so the positions still to come hold: 1234567 gets one at 4, then one at 1.
    if (negative)
        text.erase(0, 1);
    const auto dot = text.find('.');
    std::string whole = text.substr(0, dot);
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(static_cast<std::size_t>(i), ",");
    return (negative ? "-" : "") + whole + text.substr(dot);
}

std::string bigMoneyText(std::int64_t cents)
{
    return CrmUtil::formatStrForBigMoneyCents(cents);
}

GNValue amountTransformer()
{
    // A value that is no number, or a number too large for cents, keeps its own text.
    return GNValue::transformer([](const GNValue& v) {
        if (v.isNumber()) {
            const auto amount = CrmAmount::fromValue(v);
            if (amount.cents)
                return GNValue::text(groupedText(*amount.cents));
        }
        return GNValue::text(v.textForm());
    });
}

// Empty and invalid amounts both become no value, so a row cannot tell them apart.
GNValue amountValue(const CrmAmount& amount)
{
    return amount.cents ? GNValue::decimal(centsText(*amount.cents)) : GNValue();
}

PaidShare paidShare(std::int64_t paidCents, std::optional<std::int64_t> receivableCents)
{
    PaidShare share;
    // This case returns with basisPoints still 0, so a reader must test over first, as
    // paidShareText does. It also keeps a total of 0 away from the division.
    if (!receivableCents || *receivableCents <= 0 || paidCents > *receivableCents) {
        share.over = true;
        share.band = PaidShare::Band::High;
        return share;
    }
    // 128 bits, because paid * 10000 can pass 64 bits. The bands below compare exact products, not
    // the rounded basis points, and an edge belongs to the higher band: 33 of 100 is Middle, 66 of
    // 100 is High.
    const __int128 paid = paidCents;
    const __int128 total = *receivableCents;
    // Rounded down toward minus infinity, so a refund never reads as more.
    __int128 bp = paid * 10000 / total;
    // Integer division cuts toward zero, so a negative share with a remainder goes one lower: -100
    // of 300 is cut to -3333 and becomes -3334.
    if (paid * 10000 % total != 0 && paid < 0)
        --bp;
    share.basisPoints = static_cast<std::int64_t>(bp);
    // The bands are a third and two thirds of the share: 0.33 and 0.66.
    if (paid * 100 < total * 33)
        share.band = PaidShare::Band::Low;
    else if (paid * 100 < total * 66)
        share.band = PaidShare::Band::Middle;
    else
        share.band = PaidShare::Band::High;
    return share;
}

std::string paidShareText(const PaidShare& share)
{
    if (share.over)
        return CrmUtil::moreThan100PercentString()->text();
    // Basis points have two places just as cents do, so 3333 can pass through the money text as
    // 33.33.
    return bigMoneyText(share.basisPoints) + "%";
}

platform::Color paidShareColor(const PaidShare& share)
{
    switch (share.band) {
    case PaidShare::Band::Low: return platform::Color::rgb(255, 116, 108);
    case PaidShare::Band::Middle: return platform::Color::rgb(255, 192, 99);
    // High leaves the switch for the last return, which also colors a share that is over.
    case PaidShare::Band::High: break;
    }
    return platform::Color::rgb(64, 162, 118);
}

} // namespace crmmoney

namespace crmpaytype {

std::string nameOf(std::optional<std::int64_t> code)
{
    // Guards the index below. kCount has to match the length of kNames, or a code would read past
    // the table or lose its name.
    if (!code || *code < 0 || *code >= kCount)
        return {};
    return kNames[*code];
}

} // namespace crmpaytype
