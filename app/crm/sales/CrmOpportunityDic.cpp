/*
 * Turns calls about opportunities into server requests and hands the replies back as records
 * through success and failure blocks. List replies are read item by item, single records go
 * through one shared reader, and writes send the body the record builds itself. An id that goes
 * into a path is checked first, so an unusable one ends before the network is touched. Follow-ups
 * read from the server go into the local cache, which the local read then pages through. No state
 * is held here; the dictionary belongs to the record type and is reloaded through a chained app
 * hook.
 */
#include "crm/sales/CrmOpportunityDic.h"

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "crm/customers/CrmRequestParts.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "crm/sales/CrmSalesDicParts.h"
#include "crm/sales/CrmSalesIds.h"
#include "store/LocalCache.h"

using namespace crmsales;

namespace {

std::vector<std::shared_ptr<CrmOpportunity>> oppDicOpportunitiesOf(const Json& reply, bool withOperations)
{
    // The operation codes belong to the whole reply, not to one item, so they are read once and
    // given to each record.
    const auto operations = crmrequest::operationCodes(reply);
    std::vector<std::shared_ptr<CrmOpportunity>> list;
    for (const auto& item : jsonArrayAtPath(reply, "data/items")) {
        // An entry that is not an object is passed over, so the list can be shorter than
        // "data/items": three entries with one null among them give two records.
        if (!item.is_object())
            continue;
        auto opportunity = std::make_shared<CrmOpportunity>(item);
        if (withOperations)
            opportunity->setOperations(operations);
        list.push_back(std::move(opportunity));
    }
    return list;
}

// One record read from the reply: "data" with "item" laid over it, or
// "data" as it is.
void oppDicReadOne(const std::string& path, bool merged, CrmOpportunityDic::OpportunityBlock success, CrmFailureBlock failure)
{
    // The failure block has two uses, here for a failed request and inside the reply lambda for a
    // reply without data, so it is copied into the lambda and not moved.
    crmGetRequest(path, Json::object(),
        [merged, success = std::move(success), failure](const Json& reply) {
            std::optional<Json> data;
            if (merged)
                data = crmrequest::mergedItem(reply);
            else if (Json d = jsonObjectAtPath(reply, "data"); d.is_object())
                data = std::move(d);
            // A request can succeed and still carry no record. That case is turned into a failure,
            // so the success block is called only with a record built from real data.
            if (!data) {
                failLater(failure, kRequestFailed, "0");
                return;
            }
            if (success)
                success(std::make_shared<CrmOpportunity>(*data));
        },
        failure);
}

} // namespace

void CrmOpportunityDic::opportunitiesFormRemote(const CrmOpportunitySearchParam& param, OpportunitiesBlock success,
    CrmFailureBlock failure)
{
    const auto path = CrmOpportunitySearchParam::pathForSearchMode(param.searchMode);
    if (!path) {
        failLater(std::move(failure), kScopeError, "0");
        return;
    }
    // The caller's param is const and keeps its own scope; only this copy is changed. When the
    // user is not found in mode 2, the scope the caller gave is sent as it stands.
    CrmOpportunitySearchParam query = param;
    if (param.searchMode == 2) {
        // Only a contact the directory really holds (its stand-in for an
        // unknown id has no cid).
        auto me = QZContactDoc::instance().getContactWithId(QZUser::currentUser().userId());
        if (me && !me->cid().empty())
            query.scope = { me };
    }
    crmPostRequest(*path, query.toSearchDic(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(oppDicOpportunitiesOf(reply, false));
        },
        std::move(failure));
}

void CrmOpportunityDic::opportunityForCustomerIdFromRemote(std::optional<std::int64_t> customerId,
    std::function<void(const std::vector<std::shared_ptr<CrmOpportunity>>&, const Json&)> success,
    CrmFailureBlock failure)
{
    auto id = crmrequest::idSegment(customerId);
    if (!id)
        return;
    crmGetRequest("opportunity/feed/customer/" + *id, Json { { "offset", 0 }, { "limit", kCustomerFeedLimit } },
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(oppDicOpportunitiesOf(reply, true), jsonArrayAtPath(reply, "data/operations"));
        },
        std::move(failure));
}

void CrmOpportunityDic::saveOpportunityToRemote(const CrmOpportunity& opportunity,
    std::function<void(std::optional<std::int64_t>)> success, CrmFailureBlock failure)
{
    // A new record's id is null until the server gives it one.
    if (const Json& id = opportunity.opportunityIdValue(); !isAbsent(id) && !id.is_null()) {
        // An id that is present but unusable also comes this way and fails in the update, so a
        // record that already has an id is never created a second time.
        updateOpportunityInRemote(opportunity, std::move(success), std::move(failure));
        return;
    }
    // Reached only with an absent or null id. The server answers with the bare new id under
    // "data"; the optional lets the caller see a save whose reply held none.
    crmPostRequest("opportunity/create", opportunity.toSearchDic(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(jsonOptionalIntegerAtPath(reply, "data"));
        },
        std::move(failure));
}

void CrmOpportunityDic::updateOpportunityInRemote(const CrmOpportunity& opportunity,
    std::function<void(std::optional<std::int64_t>)> success, CrmFailureBlock failure)
{
    auto id = crmIdText(opportunity.opportunityIdValue());
    if (!id) {
        failLater(std::move(failure));
        return;
    }
    // The reply is not read, so the id handed back is the record's own, captured when the request
    // is made. The lambda keeps no reference to the record, which may be gone by the time the
    // answer comes.
    crmPostRequest("opportunity/" + *id + "/update", opportunity.toSearchDic(),
        [success = std::move(success), own = opportunity.opportunityId()](const Json&) {
            if (success)
                success(own);
        },
        std::move(failure));
}

void CrmOpportunityDic::opportunityForOpportunityIdFromRemote(const Json& opportunityId, OpportunityBlock success,
    CrmFailureBlock failure)
{
    auto id = crmIdText(opportunityId);
    if (!id)
        return failLater(std::move(failure));
    // The flag asks for the merged reading, where the fields of "item" lie over those of "data";
    // the "/view" read below does the same.
    oppDicReadOne("opportunity/" + *id + "/portal", true, std::move(success), std::move(failure));
}

void CrmOpportunityDic::opportunityInfoForOpportunityIdFromRemote(const Json& opportunityId, OpportunityBlock success,
    CrmFailureBlock failure)
{
    auto id = crmIdText(opportunityId);
    if (!id)
        return failLater(std::move(failure));
    oppDicReadOne("opportunity/" + *id + "/view", true, std::move(success), std::move(failure));
}

void CrmOpportunityDic::opportunityForObjectIdFromRemote(const Json& objectId, OpportunityBlock success,
    CrmFailureBlock failure)
{
    auto id = crmIdText(objectId);
    if (!id)
        return failLater(std::move(failure));
    // Read without merging: "data" must itself be an object, otherwise the reader ends in the
    // failure block.
    oppDicReadOne("opportunity/" + *id + "/objectId", false, std::move(success), std::move(failure));
}

void CrmOpportunityDic::deleteOpportunityFromRemote(const Json& opportunityId, CrmSuccessBlock success,
    CrmFailureBlock failure)
{
    auto id = crmIdText(opportunityId);
    if (!id)
        return failLater(std::move(failure));
    crmDeleteRequest("opportunity/" + *id + "/delete", Json::object(), std::move(success), std::move(failure));
}

void CrmOpportunityDic::sendCommentForOpportunityIdToRemote(const Json& opportunityId, const Json& param,
    CrmSuccessBlock success, CrmFailureBlock failure)
{
    auto id = crmIdText(opportunityId);
    if (!id)
        return failLater(std::move(failure));
    crmPostRequest("opportunity/" + *id + "/comment", param, std::move(success), std::move(failure));
}

void CrmOpportunityDic::commentsForOpportunityIdFormRemote(const Json& opportunityId, std::int64_t offset,
    std::int64_t limit, CommentsBlock success, CrmFailureBlock failure)
{
    // A number is needed here and not just path text, because the same value is the cache key: 12
    // gives the path ending in "/12" and stores the page under 12.
    auto number = crmIdNumber(opportunityId);
    if (!number)
        return failLater(std::move(failure));
    const std::int64_t opportunity = *number;
    // This variant hands the reply over as an rvalue, so the page can be moved into the cache step
    // without copying the whole document.
    crmGetRequestTakingReply("followup/feed/opportunity/" + std::to_string(opportunity),
        Json { { "offset", offset }, { "limit", limit } },
        [opportunity, success = std::move(success)](Json&& reply) {
            // Under the opportunity asked for: a type-0 follow-up's "subId"
            // names no opportunity, and the cache must find the page again.
            auto comments = crmrequest::storeCommentFeedPage(std::move(reply), std::nullopt, opportunity);
            if (success)
                success(comments);
        },
        std::move(failure));
}

std::vector<std::shared_ptr<CrmComment>> CrmOpportunityDic::commentsForOpportunityIdFormLocal(
    std::int64_t opportunityId, std::int64_t offset, std::int64_t limit)
{
    return LocalCache::instance().queryCrmCommentForOpportunityId(opportunityId, offset, limit);
}

void CrmOpportunityDic::saveCommentToLocal(const std::shared_ptr<CrmComment>& comment, const std::string& content,
    std::int64_t opportunityId)
{
    LocalCache::instance().insertCrmComment(comment, content, opportunityId);
}

Json CrmOpportunityDic::dic()
{
    return CrmOpportunity::dic();
}

void CrmOpportunityDic::installShellHooks()
{
    // A reference to the shared hook itself, so the assignment below replaces what the app will
    // call.
    auto& hook = AppLifecycleHooks::shared().initCrmCustomerDic;
    // The capture moves the earlier hook into the new lambda before the assignment overwrites it,
    // so the chain is kept and runs first. Each further call of this method would wrap the hook
    // again and add one more reload per run.
    hook = [before = std::move(hook)] {
        if (before)
            before();
        CrmOpportunity::reloadDic();
    };
}
