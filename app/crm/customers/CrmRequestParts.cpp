#include "crm/customers/CrmRequestParts.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/RunLoop.h"

namespace crmrequest {

std::optional<std::string> idSegment(std::optional<std::int64_t> id)
{
    if (!id || *id < 0)
        return std::nullopt;
    return std::to_string(*id);
}

void refuse(CrmFailureBlock failure)
{
    if (!failure)
        return;
    platform::RunLoop::main().post([failure = std::move(failure)] { failure(kRequestFailed, ""); });
}

std::optional<Json> mergedItem(const Json& reply)
{
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_object())
        return std::nullopt;
    Json merged = *data;
    if (const auto item = merged.find("item"); item != merged.end() && item->is_object()) {
        const Json members = *item;
        for (const auto& [key, value] : members.items())
            merged[key] = value;
    }
    return merged;
}

std::vector<std::string> operationCodes(const Json& reply)
{
    std::vector<std::string> codes;
    for (const auto& code : jsonArrayAtPath(reply, "data/operations"))
        if (code.is_string())
            codes.push_back(code.get<std::string>());
    return codes;
}

} // namespace crmrequest
