/*
 * Turns one customer query into the JSON request for a search, and merges the filter screen's
 * choices back into it. toSearchDic reads fields that setSearchParamByDictionary or other code has
 * written.
 */
#include "crm/customers/CrmCustomerSearchParam.h"

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"

namespace {

// An option without "id" becomes null, so positions are kept: [{"id":3},{"name":"x"}] gives
// [3,null]. Anything but an array gives [].
Json optionIdsOf(const Json& options)
{
    Json ids = Json::array();
    if (options.is_array())
        for (const auto& option : options)
            ids.push_back(option.is_object() && option.contains("id") ? option["id"] : Json());
    return ids;
}

Json listOrEmpty(const Json& value)
{
    return value.is_array() ? value : Json::array();
}

} // namespace

Json CrmCustomerSearchParam::toSearchDic() const
{
    Json scopeIds = Json::array();
    for (const auto& entry : scope)
        if (entry)
            scopeIds.push_back(entry->cid());
    return Json { { "scope", std::move(scopeIds) }, { "customerType", searchMode },
                  { "item", searchString.value_or("") }, { "status", optionIdsOf(status) },
                  { "source", optionIdsOf(source) }, { "category", optionIdsOf(category) },
                  { "level", optionIdsOf(level) }, { "orderType", orderType },
                  { "orderDirection", orderDirection }, { "offset", offset }, { "limit", limit } };
}

void CrmCustomerSearchParam::setSearchParamByDictionary(const Json& dict,
    const std::optional<std::vector<std::shared_ptr<Contact>>>& owner)
{
    // An absent owner keeps the current scope, while an empty vector clears it. This precedes the
    // object check, so owner applies even when dict is unusable.
    if (owner)
        scope = *owner;
    if (!dict.is_object())
        return;
    // Keys missing from dict keep their earlier value; a filter key with a non-array value is
    // emptied.
    for (const auto& [key, value] : dict.items()) {
        if (key == "status") {
            status = listOrEmpty(value);
        } else if (key == "source") {
            source = listOrEmpty(value);
        } else if (key == "category") {
            category = listOrEmpty(value);
        } else if (key == "level") {
            level = listOrEmpty(value);
        } else if (key == "searchString" && value.is_string()) {
            searchString = value.get<std::string>();
        }
    }
}
