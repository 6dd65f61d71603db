#pragma once
#include <optional>
#include <string>

// How dates travel to the server, and the order tests screens make on them.
// Dates are seconds since 1970; an absent date is std::nullopt.

// Whole seconds (rounded) followed by "000": milliseconds whose last three
// digits are always 0.
std::string qrb_apiString(double date);
// Strictly after `start` and strictly before `end`; NO when either is absent.
bool qrb_isBetweenDate(double date, std::optional<double> start, std::optional<double> end);
// The date is strictly earlier than `other`; NO when it is absent.
bool qrb_isBeforeDate(double date, std::optional<double> other);
// The date is strictly later than `other`; NO when it is absent.
bool qrb_isAfterDate(double date, std::optional<double> other);
