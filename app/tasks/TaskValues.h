#pragma once
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/foundation/Json.h"

// The newer records mark an integer the server did not send with the largest
// signed 64-bit value; such a value (and the all-ones one) is never written.
constexpr std::uint64_t kUnsetInteger = std::uint64_t(std::numeric_limits<std::int64_t>::max());
constexpr bool isUnsetInteger(std::uint64_t v) { return v == kUnsetInteger || v == ~std::uint64_t(0); }

// The member of an object by reference, or a null: reading a reply's lists
// without copying them (a board holds thousands of tasks).
const Json& memberOf(const Json& dict, std::string_view key);

// The integer at the key: a JSON number, or a text of decimal digits only
// (the empty text reads 0); anything else reads as unset.
std::uint64_t taskIntegerAt(const Json& dict, std::string_view key);
