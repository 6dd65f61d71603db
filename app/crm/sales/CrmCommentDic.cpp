/*
 * Sends the GET requests for one follow-up, its likes and its replies. Each checks the id first
 * and goes to the failure block without a request if it is unusable; otherwise it unwraps "data"
 * from the reply. Both lists share one helper and are delivered as JSON, while a single follow-up
 * is built into a CrmComment.
 */
#include "crm/sales/CrmCommentDic.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmSalesDicParts.h"
#include "crm/sales/CrmSalesIds.h"

using namespace crmsales;

namespace {

void commentDicListOf(const char* api, const Json& objectId, std::int64_t objectType, CrmCommentDic::ListBlock success,
    CrmFailureBlock failure)
{
    auto id = crmIdText(objectId);
    if (!id) {
        failLater(std::move(failure));
        return;
    }
    crmGetRequest(api, Json { { "objectType", objectType }, { "objectId", *id } },
        [success = std::move(success)](const Json& reply) {
            // Calling an empty std::function would throw, hence the test.
            if (success)
                success(jsonArrayAtPath(reply, "data"));
        },
        std::move(failure));
}

} // namespace

void CrmCommentDic::listForLikesForObjectId(const Json& objectId, std::int64_t objectType, ListBlock success,
    CrmFailureBlock failure)
{
    commentDicListOf(kLikesApi, objectId, objectType, std::move(success), std::move(failure));
}

void CrmCommentDic::listForRepliesForObjectId(const Json& objectId, std::int64_t objectType, ListBlock success,
    CrmFailureBlock failure)
{
    commentDicListOf(kRepliesApi, objectId, objectType, std::move(success), std::move(failure));
}

void CrmCommentDic::commentforId(const Json& commentId, CommentBlock success, CrmFailureBlock failure)
{
    auto id = crmIdText(commentId);
    if (!id) {
        failLater(std::move(failure));
        return;
    }
    crmGetRequest("followup/" + *id, Json::object(),
        [success = std::move(success), failure](const Json& reply) {
            const Json data = jsonObjectAtPath(reply, "data");
            // Without this test a reply lacking the object would yield an empty follow-up that
            // looks like a successful read.
            if (!data.is_object()) {
                failLater(failure, kRequestFailed, "0");
                return;
            }
            if (success)
                success(std::make_shared<CrmComment>(data));
        },
        failure);
}
