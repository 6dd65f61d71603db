#pragma once
#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"

#include <string>

// The blue of the share sheet's bars (about 40, 155, 240).
inline constexpr platform::Color kShareBarColor { 0.157, 0.608, 0.941, 1 };

// A member of a stored scope entry as text: a text as it is, a whole number
// as its digits, anything else empty.
std::string shareOptionText(const Json& entry, const char* key);
