#include "platform/net/QueryEncoding.h"

#include "platform/foundation/HexDigits.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string scalarText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return value.get_ref<const std::string&>();
    case Json::value_t::boolean:
        // The service has always received booleans in queries as 1 and 0.
        return value.get<bool>() ? "1" : "0";
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    default:
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

void appendPair(std::string& out, const std::string& key, const Json& value)
{
    if (!out.empty())
        out += '&';
    out += percentEncode(key);
    out += '=';
    out += percentEncode(scalarText(value));
}

// A container being walked: the member to visit next, and how long the key
// of the container itself is (its members' keys extend it).
struct Level {
    const Json* container;
    Json::const_iterator next;
    std::size_t keyLength;
};

} // namespace

std::string percentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string encodeQuery(const Json& parameters)
{
    // Walked with a stack of our own rather than by recursion: parameters
    // built in code are not bound by the parser's nesting limit, and one
    // level of recursion per level of nesting overflowed the stack. The one
    // key buffer grows and shrinks with the walk, so a deep key costs its
    // length once rather than once per level.
    std::string out;
    if (!parameters.is_object())
        return out;
    std::string key;
    std::vector<Level> levels { { &parameters, parameters.cbegin(), 0 } };
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.container->cend()) {
            levels.pop_back();
            continue;
        }
        const auto member = level.next++;
        key.resize(level.keyLength);
        if (!level.container->is_object()) {
            key += "[]";
        } else if (key.empty()) {
            key = member.key();
        } else {
            key += '[';
            key += member.key();
            key += ']';
        }
        const Json& value = *member;
        if (value.is_object() || value.is_array())
            levels.push_back({ &value, value.cbegin(), key.size() });
        else
            appendPair(out, key, value);
    }
    return out;
}

std::string appendQuery(std::string url, std::string_view query)
{
    if (query.empty())
        return url;
    const auto hash = url.find('#');
    const auto end = hash == std::string::npos ? url.size() : hash;
    const bool hasQuery = url.find('?') < end;
    std::string insert = hasQuery ? "&" : "?";
    if (hasQuery && end > 0 && (url[end - 1] == '&' || url[end - 1] == '?'))
        insert.clear();
    insert += query;
    url.insert(end, insert);
    return url;
}

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace platform
