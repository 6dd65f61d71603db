#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmComment;

// What the customer and contact request groups share.
namespace crmrequest {

// "请求失败": the text of a failure made here, not by the server.
constexpr const char* kRequestFailed = "请求失败";

// An id as a path segment: only an integer of 0 or more is ever sent.
std::optional<std::string> idSegment(std::optional<std::int64_t> id);
// Ends a request that was never sent with "请求失败", on the next turn of
// the main loop as a reply would.
void refuse(CrmFailureBlock failure);
// The object at "data" of a reply with the members of its "item" object
// laid over it; none when the reply holds no data object.
std::optional<Json> mergedItem(const Json& reply);
// The texts of a list reply's "data/operations", which every record of the
// page is granted.
std::vector<std::string> operationCodes(const Json& reply);
// The follow-ups of a feed page, granted the page's operations and written
// to the cache in one transaction under the customer or the opportunity
// asked for (the cache keeps the last page fetched). The rows' JSON goes on
// to the cache's queue, taken out of a reply handed over, copied from one
// only lent.
std::vector<std::shared_ptr<CrmComment>> storeCommentFeedPage(Json&& reply,
    std::optional<std::int64_t> customerId, std::optional<std::int64_t> opportunityId);
std::vector<std::shared_ptr<CrmComment>> storeCommentFeedPage(const Json& reply,
    std::optional<std::int64_t> customerId, std::optional<std::int64_t> opportunityId);

} // namespace crmrequest
