#pragma once
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace platform {

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~),
// byte by byte, so the result is safe as one path segment or one query
// component whatever the text holds (UTF-8, "/", "&", "=", "?", "#").
std::string percentEncode(std::string_view text);

// Turns each "%XY" with two hex digits back into its byte; anything else
// (a lone "%", "%G1", "+") stays as it is.
std::string percentDecode(std::string_view text);

// The form encoding the service expects for parameters: members in key order,
// nested members as key[sub]=value, array members as key[]=value; texts as
// they are, numbers as written in JSON, booleans as 1 and 0, null as an empty
// value; empty objects and arrays add nothing. Only an object gives pairs.
std::string encodeQuery(const Json& parameters);

// Appends an encoded query with "?" or, when the URL already has a query,
// "&" (before any "#fragment"). An empty query leaves the URL unchanged.
std::string appendQuery(std::string url, std::string_view query);

} // namespace platform
