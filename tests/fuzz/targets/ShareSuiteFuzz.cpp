// What the share extension reads from the shared suite and the sharing app:
// the stored scopes and a shared link. Only whole-number scopes and web
// links of sensible length come through.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "ShareViewController.h"
#include "platform/foundation/JsonParse.h"
#include "platform/net/UrlOrigin.h"

namespace {

void fuzzShareSuite(std::string_view data)
{
    const Json parsed = platform::parseJson(data);
    if (!parsed.is_discarded()) {
        const Json scopes = ShareViewController::usableScopes(parsed);
        for (const auto& scope : scopes) {
            const auto id = scope["targetId"].get<std::string>();
            fuzzCheck(!id.empty() && id.find_first_not_of("0123456789") == std::string::npos
                    && id.find_first_not_of('0') != std::string::npos,
                "a scope offered has a positive whole-number id");
            fuzzCheck(scope["title"].is_string(), "a scope offered has a title");
        }
    }
    if (const auto link = ShareViewController::acceptableLink(Json(std::string(data))))
        fuzzCheck(link->size() <= ShareViewController::kMaxLinkBytes && platform::UrlOrigin::of(*link),
            "a shared link is a web address of sensible length");
}

[[maybe_unused]] const bool registeredShareSuite = registerFuzzTarget("sharesuite", fuzzShareSuite);

} // namespace
