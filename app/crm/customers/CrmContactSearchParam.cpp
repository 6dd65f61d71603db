/*
 * Builds a contact query as one JSON object, renaming searchMode, orderType and searchString on
 * the way.
 */
#include "crm/customers/CrmContactSearchParam.h"

#include <nlohmann/json.hpp>

Json CrmContactSearchParam::toSearchParam() const
{
    return Json { { "contactType", searchMode }, { "contactOrder", orderType }, { "term", searchString },
                  { "offset", offset }, { "limit", limit } };
}
