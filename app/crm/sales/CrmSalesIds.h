#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// Ids of follow-ups, opportunities and their owners are kept as the server
// delivered them (a number or a text) and go into paths and parameters only
// as the digits of a whole number: a text must be nothing but 1 to 18
// decimal digits, a number an integer of 0 or more. Anything else is no id,
// and the request that needed it is not sent.
std::optional<std::string> crmIdText(const Json& value);
std::optional<std::int64_t> crmIdNumber(const Json& value);
// The same rule for a text typed or passed by a caller.
std::optional<std::int64_t> crmIdNumber(const std::string& text);
