/*
 * Turns the open-sea query's fields into the JSON of a request, wrapping the one sea id in a list.
 */
#include "crm/customers/CrmOpenseaSearchParam.h"

#include <nlohmann/json.hpp>

Json CrmOpenseaSearchParam::toSearchParam() const
{
    Json ids = Json::array();
    // The type test comes first because get<std::string>() throws on a number such as the initial
    // -1.
    if (seaId.is_string() && !seaId.get<std::string>().empty())
        ids.push_back(seaId);
    return Json { { "ids", std::move(ids) }, { "item", searchString }, { "orderType", orderType },
                  { "orderDirection", orderDirection }, { "offset", offset }, { "limit", limit } };
}
