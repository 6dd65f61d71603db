/*
 * Reads members and integers out of JSON replies, turning missing or unsuitable values into a null
 * or the unset marker.
 */
#include "tasks/TaskValues.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"

std::uint64_t taskIntegerAt(const Json& dict, std::string_view key)
{
    const Json& value = memberOf(dict, key);
    if (value.is_number())
        return std::uint64_t(jsonNumberAsInt64(value));
    if (value.is_boolean())
        return kUnsetInteger;
    return std::uint64_t(jsonIntegerAtPath(dict, key, std::int64_t(kUnsetInteger)));
}

// The result refers into dict or to one shared static null, so dict must outlive it; a temporary
// dict would leave it dangling.
const Json& memberOf(const Json& dict, std::string_view key)
{
    static const Json none;
    if (!dict.is_object())
        return none;
    const auto found = dict.find(key);
    return found == dict.end() ? none : *found;
}
