#pragma once
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

// Safe reading of the service's replies. A path is "/"-separated: each
// component names a member of an object, or the element at an index when the
// value there is an array (data/items/0/name). A missing step, a value of the
// wrong kind or a null before the last step gives the default; nothing here
// throws or reports an error.
//
// Absent values: a Json holding `discarded` (see jsonAbsent()) stands for "no
// value at all", while null is the JSON null, a present value.

Json jsonAbsent();
bool isAbsent(const Json& value);
// A number (or boolean) as a 64-bit integer: floats truncate toward zero and
// saturate, NaN gives 0. Only for values already known to be numbers.
std::int64_t jsonNumberAsInt64(const Json& n);

// The value at the path (a null found at the last step is returned as it is),
// else the default (absent when not given).
Json jsonObjectAtPath(const Json& value, std::string_view path, const Json& defaultValue);
Json jsonObjectAtPath(const Json& value, std::string_view path);
// A text, never absent: "" for absent and null; other values as their
// description (12 gives "12", true gives "1").
std::string jsonStringAtPath(const Json& value, std::string_view path);
// The array (object) at the path, else a new empty array (object).
Json jsonArrayAtPath(const Json& value, std::string_view path);
Json jsonDictionaryAtPath(const Json& value, std::string_view path);
// The value at the path itself, for a caller that owns the value and moves
// out of it; nullptr when the walk falls off.
Json* jsonValueAtPath(Json& value, std::string_view path);
// A number (fractions cut toward zero, true is 1), or a text made only of
// decimal digits (the empty text reads as 0); anything else gives the default.
std::int64_t jsonIntegerAtPath(const Json& value, std::string_view path, std::int64_t defaultValue);
// The integer at the path; nothing when absent, null or not an integer.
std::optional<std::int64_t> jsonOptionalIntegerAtPath(const Json& value, std::string_view path);
// A number, or the leading number of a text (0 when it has none); anything
// else gives the default.
double jsonDoubleAtPath(const Json& value, std::string_view path, double defaultValue);

// The value's text as the reply's "%@" would print it: texts as they are,
// integral numbers without a fraction, booleans as 1 and 0, containers as
// compact JSON, "" for absent and null.
std::string jsonDescription(const Json& value);

// --- Kind tests ---
bool isDictionary(const Json& value);
bool isArray(const Json& value);
bool isNonEmptyArray(const Json& value);
bool isNonEmptyString(const Json& value);
// YES for absent, null, or a text that is empty once white space and line
// breaks are trimmed from both ends. Numbers and containers are not blank.
bool isBlankString(const Json& value);
bool isBlankString(std::string_view text);
inline bool isBlankString(const std::string& text) { return isBlankString(std::string_view(text)); }
inline bool isBlankString(const char* text) { return !text || isBlankString(std::string_view(text)); }
// The text, or "" when the value is not a text.
std::string nonNilString(const Json& value);
// The element, or absent when the index is negative or not below the count
// (or the value is no array).
Json objectAtIndexOrNil(const Json& array, std::int64_t index);
// The value when it is an array, else a new empty array.
Json notNilArray(const Json& value);

// --- JSON text ---
// The object or array that the text holds, or absent when the text is not
// valid JSON or holds a bare value (text, number, boolean, null) at the top.
Json dictionaryWithJsonString(std::string_view text);
// Compact JSON text of the value ("" for an absent value). Texts that are not
// valid UTF-8 are written with replacement characters instead of failing.
std::string jsonStringFromObject(const Json& value);
