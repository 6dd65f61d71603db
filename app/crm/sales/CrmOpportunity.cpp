#include "crm/sales/CrmOpportunity.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"

CrmOpportunity::CrmOpportunity(const Json& dict)
{
    if (!dict.is_object())
        return;
    opportunityId_ = jsonOptionalIntegerAtPath(dict, "id");
    name_ = jsonStringAtPath(dict, "name");
    Json customer = Json::object();
    customer["id"] = jsonOptionalIntegerAtPath(dict, "customerId").value_or(0);
    customer["name"] = jsonStringAtPath(dict, "customerName");
    customer_ = std::make_shared<CrmCustomer>(customer);
    expectedAmount_ = jsonDoubleAtPath(dict, "expectedAmount", 0);
    const auto expected = jsonIntegerAtPath(dict, "expectedTime", 0);
    if (expected > 0)
        expectedTime_ = static_cast<double>(expected) / 1000;
    if (auto progress = jsonOptionalIntegerAtPath(dict, "progress"))
        progress_ = progress;
}

std::optional<std::int64_t> CrmOpportunity::customerId() const
{
    return customer_ ? customer_->customerId() : std::nullopt;
}
