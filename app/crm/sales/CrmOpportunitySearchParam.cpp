/*
 * Turns an opportunity query into the two parts of its request: the JSON parameters and the path
 * picked by the mode.
 */
#include "crm/sales/CrmOpportunitySearchParam.h"

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"

Json CrmOpportunitySearchParam::toSearchDic() const
{
    Json scopeIds = Json::array();
    // Null entries are skipped: three entries with one null send two ids, and an empty scope sends
    // [].
    for (const auto& entry : scope)
        if (entry)
            scopeIds.push_back(entry->cid());
    return Json { { "scope", std::move(scopeIds) }, { "progress", progress }, { "limit", limit },
        { "offset", offset } };
}

std::optional<std::string> CrmOpportunitySearchParam::pathForSearchMode(std::int64_t searchMode)
{
    switch (searchMode) {
    case 1: return std::string("opportunity/my");
    case 2:
    case 5: return std::string("opportunity/all");
    case 4: return std::string("opportunity/sub");
    default: return std::nullopt;
    }
}
