#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

// Parsing and splitting of dates (seconds since 1970).

// "yyyy-MM-dd HH:mm:ss" in the process time zone; nothing unless the whole
// text matches (a text without seconds gives nothing).
std::optional<double> dateFromString(std::string_view text);
// An internet date text such as "Sun, 06 Nov 1994 08:49:37 GMT"; the weekday
// and the seconds may be left out.
std::optional<double> dateFromRFC1123String(std::string_view text);
// The date's parts in the process time zone as texts: "year", "month", "day",
// "hour", "minute" without leading zeros, and "dayOfWeek" "0" (Sunday) to
// "6" (Saturday).
Json dateDictionary(double date);
// The day numbers of the month as texts, "1" upward.
std::vector<std::string> daysOfMonth(int month, int year);
