#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number conversions of texts, the one place every part of the app reads a
// number out of a text. Amounts from the server and from forms may carry ","
// as a thousands separator; once swizzling_numberMethod() has run (at the end
// of launch) the integer, long, long long, float and double conversions drop
// every "," before reading, so "1,234" reads as 1234 everywhere. intValue and
// boolValue always read the text unchanged.
//
// Every conversion skips leading white space, reads as far as the number goes
// and gives 0 when nothing can be read; integers saturate at their limits.

// Starts ignoring "," in the five conversions. Only the first call does
// anything; it is never undone.
void swizzling_numberMethod();
bool isNumberMethodSwizzled();
// Tests only: the conversions read "," as the process started, so that one
// test's launch leaves the next test's numbers alone.
void resetNumberMethodForTesting();

// The number truncated toward zero when a 64-bit integer holds it; nothing
// for NaN and for values past the integer's range (a server's garbage).
std::optional<std::int64_t> int64IfRepresentable(double value);

std::int64_t integerValue(std::string_view text);
long longValue(std::string_view text);
long long longLongValue(std::string_view text);
float floatValue(std::string_view text);
double doubleValue(std::string_view text);

std::int32_t intValue(std::string_view text);
// YES when, after leading white space, an optional sign and leading zeros, the
// text starts with a digit 1 to 9 or with Y or T in either case.
bool boolValue(std::string_view text);

// The text without any ",".
std::string sf_string(std::string_view text);
// The conversions that always ignore ",", whether or not they are installed.
std::int64_t sf_integerValue(std::string_view text);
long sf_longValue(std::string_view text);
long long sf_longLongValue(std::string_view text);
float sf_floatValue(std::string_view text);
double sf_doubleValue(std::string_view text);
