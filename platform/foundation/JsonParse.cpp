#include "platform/foundation/JsonParse.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace platform {

bool jsonNestsWithin(std::string_view text, std::size_t limit)
{
    // Only the brackets outside strings count; for a text that is not JSON
    // the answer does not matter, as the parser refuses it anyway.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

Json parseJson(std::string_view text)
{
    if (!jsonNestsWithin(text))
        return Json(Json::value_t::discarded);
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        // Only running out of memory gets here; the caller sees bad input.
        return Json(Json::value_t::discarded);
    }
}

} // namespace platform
