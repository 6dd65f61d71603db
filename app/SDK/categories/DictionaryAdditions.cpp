/*
 * Reads typed values out of JSON dictionaries and writes values back only when they are worth
 * storing. The getters look the key up through member, then choose a conversion by the kind of
 * value found, so numbers sent as texts are still read. Dates pass from text through
 * dateFromString, and getTimeValueForKey builds on getDateForKey. The setters meet in
 * setSafeObject, which decides whether the dictionary may be written.
 */
#include "SDK/categories/DictionaryAdditions.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DateConversion.h"
#include "SDK/categories/StringToNumber.h"

#include <cmath>
#include <limits>

namespace {

// Points into dict rather than copying, so the result is valid only while dict lives and the entry
// is not removed. Null means a missing key or a dict that is no object.
const Json* member(const Json& dict, std::string_view key)
{
    if (!dict.is_object())
        return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

// Holds large values at the limit instead of wrapping them: 3,000,000,000 becomes 2,147,483,647,
// not a negative number.
std::int32_t clampInt32(std::int64_t v)
{
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// The parser stores 5 as unsigned, -5 as signed and 5.0 as a float, so comparing the kinds exactly
// would make the answer depend on the number's value.
bool sameKind(Json::value_t a, Json::value_t b)
{
    auto isNumber = [](Json::value_t t) {
        return t == Json::value_t::number_integer || t == Json::value_t::number_unsigned
            || t == Json::value_t::number_float;
    };
    return a == b || (isNumber(a) && isNumber(b));
}

} // namespace

std::string getStringValueForKey(const Json& dict, std::string_view key, std::string_view defaultValue)
{
    const Json* v = member(dict, key);
    if (!v || v->is_null() || v->is_discarded())
        return std::string(defaultValue);
    return jsonDescription(*v);
}

std::int32_t getIntValueForKey(const Json& dict, std::string_view key, std::int32_t defaultValue)
{
    const Json* v = member(dict, key);
    if (!v)
        return 0;
    if (v->is_number() || v->is_boolean())
        return clampInt32(jsonNumberAsInt64(*v));
    if (v->is_string())
        return intValue(v->get_ref<const std::string&>());
    // Reached by null, arrays and objects; a missing key has already returned 0 above.
    return defaultValue;
}

std::int64_t getLongLongValueValueForKey(const Json& dict, std::string_view key, std::int64_t defaultValue)
{
    const Json* v = member(dict, key);
    if (!v)
        return 0;
    if (v->is_number() || v->is_boolean())
        return jsonNumberAsInt64(*v);
    if (v->is_string())
        return longLongValue(v->get_ref<const std::string&>());
    return defaultValue;
}

bool getBoolValueForKey(const Json& dict, std::string_view key, bool defaultValue)
{
    const Json* v = member(dict, key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() != 0.0;
    if (v->is_string())
        return boolValue(v->get_ref<const std::string&>());
    return defaultValue;
}

Json getObjForKey(const Json& dict, std::string_view key, const Json& defaultValue)
{
    const Json* v = member(dict, key);
    if (!v)
        return jsonAbsent();
    return v->is_null() ? defaultValue : *v;
}

Json objectForKeyOfType(const Json& dict, std::string_view key, nlohmann::detail::value_t type)
{
    const Json* v = member(dict, key);
    if (!v || !sameKind(v->type(), type))
        return jsonAbsent();
    return *v;
}

std::optional<double> getDateForKey(const Json& dict, std::string_view key)
{
    const Json* v = member(dict, key);
    if (!v)
        return std::nullopt;
    if (v->is_null())
        return dateFromString("");
    if (!v->is_string())
        return std::nullopt;
    return dateFromString(v->get_ref<const std::string&>());
}

std::int64_t getTimeValueForKey(const Json& dict, std::string_view key, std::int64_t /*defaultValue*/)
{
    auto date = getDateForKey(dict, key);
    // A missing key, a null, a value that is no text and a text that does not parse all end here.
    if (!date)
        return 0;
    return static_cast<std::int64_t>(std::trunc(*date));
}

Json dictionaryWithArray(const Json& array)
{
    Json result = Json::object();
    if (!array.is_array())
        return result;
    // Elements with the same description share one key: 12 and "12" leave a single entry.
    for (const auto& element : array)
        result[jsonDescription(element)] = "1";
    return result;
}

void setSafeObject(Json& dict, std::string_view key, const Json& value)
{
    if (value.is_null() || value.is_discarded())
        return;
    // A null dict passes because operator[] turns it into an object on the first write; on an
    // array or a text the same call would throw.
    if (!dict.is_object() && !dict.is_null())
        return;
    dict[std::string(key)] = value;
}

void setSafeInteger(Json& dict, std::string_view key, std::int64_t value, std::int64_t defaultValue)
{
    if (value == defaultValue)
        return;
    setSafeObject(dict, key, std::to_string(value));
}
