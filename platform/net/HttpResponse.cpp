/*
 * Reads a reply: case-blind header lookup where the first match wins, body parsing, and a success
 * test.
 */
#include "platform/net/HttpResponse.h"

#include "platform/foundation/JsonParse.h"

#include <strings.h>

#include <nlohmann/json.hpp>

namespace platform {

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<Json> HttpResponse::json() const
{
    Json value = parseJson(body);
    // Only a failed parse is discarded; a JSON null is not, so it comes back as a value.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool HttpResponse::isSuccess() const
{
    // An error outweighs the status, so 200 with an error set is no success.
    return !error && statusCode >= 200 && statusCode < 300;
}

} // namespace platform
