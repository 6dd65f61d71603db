#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmComment;
class CrmOpportunity;
class CrmOpportunitySearchParam;

// Every opportunity request, the opportunity's follow-up feed with its local
// cache, and the opportunity dictionary. Static operations only; main thread.
// The failure block gets the server's message and status unchanged; an
// empty block is not called. An id that is not the digits of a whole number
// sends nothing and ends in the failure block with "请求失败".
class CrmOpportunityDic : public BaseRequestDelegate {
public:
    using OpportunityBlock = std::function<void(const std::shared_ptr<CrmOpportunity>& opportunity)>;
    using OpportunitiesBlock = std::function<void(const std::vector<std::shared_ptr<CrmOpportunity>>& opportunities)>;
    using CommentsBlock = std::function<void(const std::vector<std::shared_ptr<CrmComment>>& comments)>;

    // POST by search mode (CrmOpportunitySearchParam::pathForSearchMode)
    // with the query; mode 2 asks for the signed-in user's own when the
    // directory knows the user. Another mode fails with "查询范围错误", "0".
    static void opportunitiesFormRemote(const CrmOpportunitySearchParam& param, OpportunitiesBlock success,
        CrmFailureBlock failure);
    // GET "opportunity/feed/customer/<id>" (at most 500): the records, each
    // with the page's operations, and that list. No id sends nothing and
    // calls neither block.
    static void opportunityForCustomerIdFromRemote(std::optional<std::int64_t> customerId,
        std::function<void(const std::vector<std::shared_ptr<CrmOpportunity>>& opportunities, const Json& operations)>
            success,
        CrmFailureBlock failure);
    // An update for a record with an id, else POST "opportunity/create";
    // the block gets the new (or the record's own) id.
    static void saveOpportunityToRemote(const CrmOpportunity& opportunity,
        std::function<void(std::optional<std::int64_t> opportunityId)> success, CrmFailureBlock failure);
    // POST "opportunity/<id>/update" with the record's body.
    static void updateOpportunityInRemote(const CrmOpportunity& opportunity,
        std::function<void(std::optional<std::int64_t> opportunityId)> success, CrmFailureBlock failure);
    // GET "opportunity/<id>/portal" ("/view"): the record with "item" laid
    // over "data"; "请求失败", "0" without data.
    static void opportunityForOpportunityIdFromRemote(const Json& opportunityId, OpportunityBlock success,
        CrmFailureBlock failure);
    static void opportunityInfoForOpportunityIdFromRemote(const Json& opportunityId, OpportunityBlock success,
        CrmFailureBlock failure);
    // GET "opportunity/<object id>/objectId" (a notification's subject): the
    // record read from "data".
    static void opportunityForObjectIdFromRemote(const Json& objectId, OpportunityBlock success,
        CrmFailureBlock failure);
    // DELETE "opportunity/<id>/delete".
    static void deleteOpportunityFromRemote(const Json& opportunityId, CrmSuccessBlock success, CrmFailureBlock failure);
    // POST "opportunity/<id>/comment" with the follow-up write body.
    static void sendCommentForOpportunityIdToRemote(const Json& opportunityId, const Json& param,
        CrmSuccessBlock success, CrmFailureBlock failure);
    // GET "followup/feed/opportunity/<id>": the page, each follow-up with the
    // page's operations; the page then is all the local store keeps of the
    // opportunity's, cached under the opportunity asked for.
    static void commentsForOpportunityIdFormRemote(const Json& opportunityId, std::int64_t offset, std::int64_t limit,
        CommentsBlock success, CrmFailureBlock failure);
    // The cached follow-ups of the opportunity, newest first.
    static std::vector<std::shared_ptr<CrmComment>> commentsForOpportunityIdFormLocal(std::int64_t opportunityId,
        std::int64_t offset, std::int64_t limit);
    static void saveCommentToLocal(const std::shared_ptr<CrmComment>& comment, const std::string& content,
        std::int64_t opportunityId);

    // The opportunity dictionary (CrmOpportunity::dic).
    static Json dic();
    // Loads the dictionary again at every sign-in (another user or
    // organisation included), after the customer dictionary's hook.
    static void installShellHooks();

    static constexpr const char* kScopeError = "查询范围错误";
    static constexpr std::int64_t kCustomerFeedLimit = 500;
};
