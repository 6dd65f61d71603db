#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"

class GNValue;
namespace platform {
class AttributedString;
}

// Money of contracts, payment plans and payment records is kept as whole
// cents: read from the server's numbers and texts by their decimal digits,
// checked against the twelve-digit limit exactly and sent back as the
// decimal the user typed. A binary double would make 999999999999.99 pass or
// fail by luck and send 0.29 as 0.28999...
struct CrmAmount {
    // Nothing when no amount was given.
    std::optional<std::int64_t> cents;
    // A value was given but is no amount (a text that is no number, or one
    // too large to hold): it fails every check and is never sent.
    bool invalid = false;

    bool isEmpty() const { return !cents && !invalid; }
    bool operator==(const CrmAmount& o) const { return cents == o.cents && invalid == o.invalid; }

    static CrmAmount ofCents(std::int64_t c) { return CrmAmount { c, false }; }
    // A number or a text of one; null or absent gives no amount.
    static CrmAmount fromJson(const Json& value);
    // What a form row wrote: a typed decimal, a number, a text.
    static CrmAmount fromValue(const GNValue& value);
    // The decimal text: optional "-", digits, an optional point and
    // digits, an optional exponent. Digits past the cent round half up.
    static CrmAmount fromText(std::string_view text);
};

// The largest amount the amount rows accept: 999999999999.99.
constexpr std::int64_t kCrmMaxAmountCents = 99999999999999;

namespace crmmoney {

// The plain decimal text with two places ("1234.50", "-0.01").
std::string centsText(std::int64_t cents);
// The shortest decimal text ("1234.5", "10", "0.29").
std::string shortText(std::int64_t cents);
// The amount as a JSON number that prints as its decimal: whole amounts as
// integers, others as the double nearest the two-place decimal.
Json centsJson(std::int64_t cents);
// "###,##0.00" with thousands grouping ("1,234,567.80").
std::string groupedText(std::int64_t cents);
// The money text of the CRM rows (CrmUtil::formatStrForBigMoney) of an
// exact amount.
std::string bigMoneyText(std::int64_t cents);
// The form rows' amount format: grouped for an amount, the value's text
// otherwise.
GNValue amountTransformer();
// The amount a form row holds (a typed decimal of two places), or nothing.
GNValue amountValue(const CrmAmount& amount);

// The part of a receivable that was paid, worked out in cents.
struct PaidShare {
    // Paid more than the receivable, or no receivable above 0.
    bool over = false;
    // Hundredths of a percent, rounded down (1000 of 3000: 3333).
    std::int64_t basisPoints = 0;
    // Below a third, below two thirds, from two thirds on.
    enum class Band { Low, Middle, High } band = Band::High;
};
PaidShare paidShare(std::int64_t paidCents, std::optional<std::int64_t> receivableCents);
// "33.33%" (through the money text), or the shared "超100%" when over.
std::string paidShareText(const PaidShare& share);
// rgb(255, 116, 108), rgb(255, 192, 99), rgb(64, 162, 118).
platform::Color paidShareColor(const PaidShare& share);

} // namespace crmmoney

// The pay types of contracts and payment records, codes 0 to 6.
namespace crmpaytype {
inline constexpr const char* kNames[] = { "银行转账", "现金", "汇款", "电汇", "支票", "本票", "其他" };
inline constexpr int kCount = 7;
// The name of a code; "" for none and for a code outside 0 to 6.
std::string nameOf(std::optional<std::int64_t> code);
} // namespace crmpaytype
