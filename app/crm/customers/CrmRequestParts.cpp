/*
 * Shared steps around CRM requests: writing ids as text, reporting a refused request, and reading
 * replies. Both storeCommentFeedPage overloads end in storeItems, which builds the comments and
 * hands them with their JSON to the local cache; one moves the items out of the reply, the other
 * works on a copy.
 */
#include "crm/customers/CrmRequestParts.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/sales/CrmComment.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/LocalCacheCrmPage.h"

namespace crmrequest {

// Zero counts as an id and gives "0"; a missing or negative one gives no text.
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
    // Posted to the main run loop instead of called here, so the caller is not re-entered from
    // within its own request call.
    platform::RunLoop::main().post([failure = std::move(failure)] { failure(kRequestFailed, ""); });
}

std::optional<Json> mergedItem(const Json& reply)
{
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_object())
        return std::nullopt;
    // Lifts the members of "item" over those beside it: {"id":1,"item":{"id":2,"n":3}} gets id 2
    // and n 3, and still keeps "item".
    Json merged = *data;
    if (const auto item = merged.find("item"); item != merged.end() && item->is_object()) {
        // Copied first, because a member itself named "item" would overwrite the object being
        // walked.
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

namespace {

// The follow-ups of the page's items, the items themselves moved on with
// them to the cache.
std::vector<std::shared_ptr<CrmComment>> storeItems(Json& items, const std::vector<std::string>& operations,
    std::optional<std::int64_t> customerId, std::optional<std::int64_t> opportunityId)
{
    std::vector<std::shared_ptr<CrmComment>> comments;
    std::vector<std::pair<std::shared_ptr<CrmComment>, Json>> page;
    comments.reserve(items.size());
    page.reserve(items.size());
    for (auto& item : items) {
        if (!item.is_object())
            continue;
        // The comment is built before the item is moved into the page, as the move empties it.
        auto comment = std::make_shared<CrmComment>(item);
        comment->setOperations(operations);
        page.emplace_back(comment, std::move(item));
        comments.push_back(std::move(comment));
    }
    // Also called with an empty page when no item is an object.
    replaceCrmCommentPage(LocalCache::instance(), customerId, opportunityId, std::move(page));
    return comments;
}

} // namespace

std::vector<std::shared_ptr<CrmComment>> storeCommentFeedPage(Json&& reply,
    std::optional<std::int64_t> customerId, std::optional<std::int64_t> opportunityId)
{
    const std::vector<std::string> operations = operationCodes(reply);
    // Stands in when the items are missing or no array, so that case is stored as an empty page.
    Json none = Json::array();
    Json* items = jsonValueAtPath(reply, "data/items");
    return storeItems(items && items->is_array() ? *items : none, operations, customerId, opportunityId);
}

std::vector<std::shared_ptr<CrmComment>> storeCommentFeedPage(const Json& reply,
    std::optional<std::int64_t> customerId, std::optional<std::int64_t> opportunityId)
{
    // The copy is what storeItems empties, leaving the caller's reply intact.
    Json items = jsonArrayAtPath(reply, "data/items");
    return storeItems(items, operationCodes(reply), customerId, opportunityId);
}

} // namespace crmrequest
