#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

// The kinds of value, declared as the library declares them so that this
// header stays free of the full JSON header.
NLOHMANN_JSON_NAMESPACE_BEGIN
namespace detail {
enum class value_t : std::uint8_t;
}
NLOHMANN_JSON_NAMESPACE_END

// Typed reading of a reply's dictionary, safe setters and the JSON text reader
// of dictionaries. `dict` may be any Json: a value that is not an object reads
// as an empty dictionary.
//
// Beware the defaults: for the integer, boolean and object getters the default
// only replaces a JSON null, while a missing key gives 0, NO or absent; only
// the text getter gives the default for a missing key too. Containers under a
// number key give the default.

// Missing key or null: the default; a text: the text; other values: their
// description (the number 12 gives "12").
std::string getStringValueForKey(const Json& dict, std::string_view key, std::string_view defaultValue);
// Null: the default; a number or a text: its 32-bit value; missing key: 0.
std::int32_t getIntValueForKey(const Json& dict, std::string_view key, std::int32_t defaultValue);
// Null: the default; a number or a text: its 64-bit value; missing key: 0.
std::int64_t getLongLongValueValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue);
// Null: the default; a number: not zero; a text: its boolean reading; missing
// key: NO.
bool getBoolValueForKey(const Json& dict, std::string_view key, bool defaultValue);
// Null: the default; otherwise the value, absent when the key is missing.
Json getObjForKey(const Json& dict, std::string_view key, const Json& defaultValue);
// The value when it is of the given kind (all number kinds count as one),
// else absent.
Json objectForKeyOfType(const Json& dict, std::string_view key, nlohmann::detail::value_t type);
// The date ("yyyy-MM-dd HH:mm:ss" in the process time zone) of the text under
// the key, in seconds since 1970; null reads as the empty text.
std::optional<double> getDateForKey(const Json& dict, std::string_view key);
// Seconds since 1970 of getDateForKey, cut toward zero; 0 without a date. The
// default is not used, as callers have always relied on.
std::int64_t getTimeValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue);
// Every element of the array as a key with the text "1" as its value
// (non-text elements by their description).
Json dictionaryWithArray(const Json& array);

// Stores the value unless it is absent or null. A `dict` that is neither an
// object nor null is left alone.
void setSafeObject(Json& dict, std::string_view key, const Json& value);
// Stores the integer as its decimal text when it differs from the default;
// when it equals the default nothing changes.
void setSafeInteger(Json& dict, std::string_view key, std::int64_t value, std::int64_t defaultValue);
