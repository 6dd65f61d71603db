#include "platform/net/QueryEncoding.h"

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

void appendPairs(std::string& out, const std::string& key, const Json& value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            appendPairs(out, key.empty() ? it.key() : key + "[" + it.key() + "]", it.value());
        return;
    }
    if (value.is_array()) {
        for (const auto& item : value)
            appendPairs(out, key + "[]", item);
        return;
    }
    if (!out.empty())
        out += '&';
    out += percentEncode(key);
    out += '=';
    out += percentEncode(scalarText(value));
}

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
    std::string out;
    if (parameters.is_object())
        appendPairs(out, {}, parameters);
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

} // namespace platform
