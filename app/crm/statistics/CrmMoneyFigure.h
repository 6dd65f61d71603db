#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

// A money figure of a statistics reply ("amount", "totalAmount",
// "paidAmount", "receivable"): the text as the server sent it, for display,
// and the same amount read once into whole cents, for scales, percentages
// and the 万/亿 text, so that no sum or share goes through binary fractions.
struct CrmMoneyFigure {
    std::string text;
    std::int64_t cents = 0;

    // A number by its shortest decimal form, a numeric text as it is;
    // anything else (absent, null, words, NaN, infinities) is 0 with an empty
    // text. Cents are rounded half away from zero and saturate far beyond any
    // real amount.
    static CrmMoneyFigure fromJson(const Json& value);
    // "1234.56" from the cents.
    std::string centsText() const;
    double amount() const { return static_cast<double>(cents) / 100.0; }
    // The figure in CrmUtil's 万/亿 money format, from the cents.
    std::string bigMoneyText() const;
};
