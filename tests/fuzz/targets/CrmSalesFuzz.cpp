// Follow-up and opportunity objects of the CRM's replies (feeds, details,
// the local cache's texts) as the records read them, copy them, name their
// stages and write them back, and the ids they put into paths.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmSalesIds.h"

namespace {

void fuzzCrmSales(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    CrmComment comment(value);
    if (auto id = comment.commentId())
        fuzzCheck(*id >= 0 && crmIdText(comment.commentIdValue()) == std::to_string(*id), "an id is a whole number");
    for (const auto& url : comment.imageUrls())
        fuzzCheck(url.find(',') == std::string::npos, "a picture's address holds no comma");
    auto copied = comment.copyWithZone();
    fuzzCheck(copied != nullptr, "every follow-up copies");
    (void)comment.isLinkedWorkObject();
    (void)comment.likeCount();

    CrmOpportunity opportunity(value);
    const Json body = opportunity.toSearchDic();
    fuzzCheck(body.is_object() && body.size() == 7, "the request object has its seven members");
    (void)opportunity.progressName();
    (void)opportunity.progressFullName();
    if (auto id = opportunity.opportunityId())
        fuzzCheck(*id >= 0, "an opportunity id is a whole number");
}

[[maybe_unused]] const bool registeredCrmSales = registerFuzzTarget("crmsales", fuzzCrmSales);

} // namespace
