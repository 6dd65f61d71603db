#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

// Money of expense claims, held as whole fen (hundredths of a yuan) in 64
// bits: item amounts, group totals and the claim total add up exactly, so
// 0.1 + 0.2 is 0.3 and a total never drifts by a float's last digit.
namespace reimmoney {

// The largest amount an item may carry, in yuan, as the amount field allows.
constexpr std::int64_t kMaximumYuan = 10000000000;
constexpr std::int64_t kMaximumFen = kMaximumYuan * 100;

// A decimal text as fen, rounded half away from zero at the third decimal.
// A text that is no number, or one that is not finite ("1e400", "nan"),
// reads as 0; an amount beyond the maximum is held at the maximum.
std::int64_t fenFromText(std::string_view text);
// A JSON number or a text holding one; anything else is 0.
std::int64_t fenFromJson(const Json& value);
// "%.2f": "12.50", "0.30", "-3.00".
std::string text(std::int64_t fen);
// The shortest decimal text: "12.5", "20", "0.3".
std::string plainText(std::int64_t fen);
// A JSON number with at most two decimals: an integer when whole, else the
// double nearest the decimal, which prints as that decimal (0.3, not
// 0.30000000000000004).
Json number(std::int64_t fen);
// Adds without overflowing: held at the 64-bit bounds.
std::int64_t add(std::int64_t a, std::int64_t b);

} // namespace reimmoney
