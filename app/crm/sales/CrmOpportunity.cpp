#include "crm/sales/CrmOpportunity.h"

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"

#include <climits>

namespace {

// The integer at the key; nothing when absent, null or not an integer.
std::optional<std::int64_t> integerAt(const Json& dict, std::string_view key)
{
    const Json value = jsonObjectAtPath(dict, key);
    if (isAbsent(value) || value.is_null())
        return std::nullopt;
    const auto n = jsonIntegerAtPath(dict, key, INT64_MIN);
    return n == INT64_MIN ? std::nullopt : std::optional<std::int64_t>(n);
}

} // namespace

CrmOpportunity::CrmOpportunity(const Json& dict)
{
    if (!dict.is_object())
        return;
    opportunityId_ = integerAt(dict, "id");
    name_ = jsonStringAtPath(dict, "name");
    Json customer = Json::object();
    customer["id"] = integerAt(dict, "customerId").value_or(0);
    customer["name"] = jsonStringAtPath(dict, "customerName");
    customer_ = std::make_shared<CrmCustomer>(customer);
    expectedAmount_ = jsonDoubleAtPath(dict, "expectedAmount", 0);
    const auto expected = jsonIntegerAtPath(dict, "expectedTime", 0);
    if (expected > 0)
        expectedTime_ = static_cast<double>(expected) / 1000;
    if (auto progress = integerAt(dict, "progress"))
        progress_ = progress;
}

std::optional<std::int64_t> CrmOpportunity::customerId() const
{
    return customer_ ? customer_->customerId() : std::nullopt;
}
