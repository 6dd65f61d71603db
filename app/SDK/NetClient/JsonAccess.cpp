/*
 * Reads values out of a JSON tree by slash-separated paths and converts them leniently to strings,
 * numbers, arrays and objects. The path readers rest, directly or through one another, on a single
 * walk that yields a pointer into the caller's tree or null; they then copy or convert what it
 * found, or fall back to a default. The library's discarded value stands for "nothing there" and
 * is kept distinct from JSON null.
 */
#include "SDK/NetClient/JsonAccess.h"

#include <nlohmann/json.hpp>

#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/JsonParse.h"

#include <climits>
#include <cmath>
#include <limits>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Index of a path component as the platform reads integers from texts:
// leading spaces, an optional sign, decimal digits; 0 when no number starts
// the component ("2x" reads as 2).
std::int64_t componentIndex(std::string_view component)
{
    return longLongValue(component);
}

// Walks the path without copying; nullptr when the walk falls off.
const Json* valueAtPath(const Json& root, std::string_view path)
{
    const Json* current = &root;
    while (true) {
        if (current->is_discarded())
            return nullptr;
        // The path "a/2/b" means key a, element 2, key b. An empty path is one empty component,
        // not the root: on an object it looks up the key "".
        std::size_t slash = path.find('/');
        std::string_view head = slash == std::string_view::npos ? path : path.substr(0, slash);
        const Json* step = nullptr;
        if (current->is_array()) {
            std::int64_t index = componentIndex(head);
            if (index < 0 || static_cast<std::uint64_t>(index) >= current->size())
                return nullptr;
            step = &(*current)[static_cast<std::size_t>(index)];
        } else if (current->is_object()) {
            auto it = current->find(head);
            if (it == current->end())
                return nullptr;
            step = &*it;
        } else {
            return nullptr;
        }
        // The last component returns its value whatever its kind, null included; with components
        // left, a scalar ends the walk as a failure on the next round.
        if (slash == std::string_view::npos)
            return step;
        path = path.substr(slash + 1);
        current = step;
    }
}

std::int64_t truncateToInt64(double v)
{
    // Casting NaN or an out-of-range double to an integer is undefined, so these cases are settled
    // before the cast. NaN fails every comparison and needs its own test.
    if (std::isnan(v))
        return 0;
    // As a double this literal rounds up to 2^63, the first value that does not fit, hence >=
    // rather than >.
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Every character a Unicode decimal digit (the empty text passes).
bool isAllDecimalDigits(std::string_view text)
{
    std::int32_t i = 0;
    auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        // U8_NEXT gives a negative value for malformed UTF-8, so that fails too. Digits of other
        // scripts pass; a sign, a point or a space does not.
        if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER)
            return false;
    }
    return true;
}

} // namespace

Json jsonAbsent()
{
    return Json(Json::value_t::discarded);
}

bool isAbsent(const Json& value)
{
    return value.is_discarded();
}

// The value must be a boolean or a number: the final get<double>() throws for other kinds.
std::int64_t jsonNumberAsInt64(const Json& n)
{
    if (n.is_boolean())
        return n.get<bool>() ? 1 : 0;
    // This test comes first because is_number_integer() is also true for unsigned values; those
    // above the signed maximum are clamped here instead of wrapping to negative.
    if (n.is_number_unsigned()) {
        auto u = n.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : static_cast<std::int64_t>(u);
    }
    if (n.is_number_integer())
        return n.get<std::int64_t>();
    return truncateToInt64(n.get<double>());
}

Json jsonObjectAtPath(const Json& value, std::string_view path, const Json& defaultValue)
{
    const Json* found = valueAtPath(value, path);
    return found ? *found : defaultValue;
}

Json jsonObjectAtPath(const Json& value, std::string_view path)
{
    return jsonObjectAtPath(value, path, jsonAbsent());
}

std::string jsonDescription(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        // The raw text, without the quotes and escapes that dump() would add.
        return value.get_ref<const std::string&>();
    case Json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        double d = value.get<double>();
        // A whole float prints without a fraction, so 3.0 gives "3" where dump() gives "3.0". The
        // 1e15 bound also keeps the cast in range.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<std::int64_t>(d));
        return value.dump();
    }
    case Json::value_t::object:
    case Json::value_t::array:
        return jsonStringFromObject(value);
    default:
        return "";
    }
}

std::string jsonStringAtPath(const Json& value, std::string_view path)
{
    const Json* found = valueAtPath(value, path);
    return found ? jsonDescription(*found) : std::string();
}

Json jsonArrayAtPath(const Json& value, std::string_view path)
{
    const Json* found = valueAtPath(value, path);
    // A value of another kind is treated like a missing one; the result is a copy, so changing it
    // leaves the tree as it was.
    return found && found->is_array() ? *found : Json::array();
}

// For changing a value in place: the pointer leads into the caller's tree, is null when the walk
// fails, and can dangle once a container above it is altered.
Json* jsonValueAtPath(Json& value, std::string_view path)
{
    // The walk only reads; the value found is the caller's own.
    return const_cast<Json*>(valueAtPath(value, path));
}

Json jsonDictionaryAtPath(const Json& value, std::string_view path)
{
    const Json* found = valueAtPath(value, path);
    return found && found->is_object() ? *found : Json::object();
}

std::int64_t jsonIntegerAtPath(const Json& value, std::string_view path, std::int64_t defaultValue)
{
    const Json* found = valueAtPath(value, path);
    if (!found)
        return defaultValue;
    if (found->is_number() || found->is_boolean())
        return jsonNumberAsInt64(*found);
    if (found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        // "42" is converted, while "-5", "3.5" and "7 " give the default. An empty text passes the
        // check and goes to longLongValue instead of giving the default.
        if (isAllDecimalDigits(text))
            return longLongValue(text);
    }
    return defaultValue;
}

double jsonDoubleAtPath(const Json& value, std::string_view path, double defaultValue)
{
    const Json* found = valueAtPath(value, path);
    if (!found)
        return defaultValue;
    if (found->is_boolean())
        return found->get<bool>() ? 1.0 : 0.0;
    if (found->is_number())
        return found->get<double>();
    // Unlike the integer reader, this does not check the text first: the result is whatever
    // doubleValue makes of it, not defaultValue.
    if (found->is_string())
        return doubleValue(found->get_ref<const std::string&>());
    return defaultValue;
}

bool isDictionary(const Json& value) { return value.is_object(); }
bool isArray(const Json& value) { return value.is_array(); }
bool isNonEmptyArray(const Json& value) { return value.is_array() && !value.empty(); }

bool isNonEmptyString(const Json& value)
{
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

bool isBlankString(std::string_view text)
{
    return isWhitespaceAndNewlines(text);
}

bool isBlankString(const Json& value)
{
    // Null and absent count as blank; numbers, booleans, arrays and objects do not, even when
    // empty.
    if (value.is_discarded() || value.is_null())
        return true;
    return value.is_string() && isBlankString(std::string_view(value.get_ref<const std::string&>()));
}

std::string nonNilString(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

Json objectAtIndexOrNil(const Json& array, std::int64_t index)
{
    // The bounds are checked here because indexing a const array past its end is undefined in the
    // library.
    if (!array.is_array() || index < 0 || static_cast<std::uint64_t>(index) >= array.size())
        return jsonAbsent();
    return array[static_cast<std::size_t>(index)];
}

Json notNilArray(const Json& value)
{
    return value.is_array() ? value : Json::array();
}

Json dictionaryWithJsonString(std::string_view text)
{
    Json parsed = platform::parseJson(text);
    // A text holding only a scalar, such as "5", gives the absent value even though it is valid
    // JSON.
    if (parsed.is_object() || parsed.is_array())
        return parsed;
    return jsonAbsent();
}

std::string jsonStringFromObject(const Json& value)
{
    // Without this, dump() would write a placeholder text for a discarded value.
    if (value.is_discarded())
        return "";
    // Compact, on one line. By default dump() throws on invalid UTF-8; the replace handler writes
    // U+FFFD instead.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::int64_t> jsonOptionalIntegerAtPath(const Json& value, std::string_view path)
{
    const Json found = jsonObjectAtPath(value, path);
    if (isAbsent(found) || found.is_null())
        return std::nullopt;
    // INT64_MIN serves as the mark for "not convertible", so a text like "abc" gives nothing, and
    // so does a stored number equal to INT64_MIN.
    const auto n = jsonIntegerAtPath(value, path, INT64_MIN);
    return n == INT64_MIN ? std::nullopt : std::optional<std::int64_t>(n);
}
