#include "crm/customers/CrmCustomerDic.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"

void CrmCustomerDic::orgsAndUsersByLoginerWithSuccessBlock(std::function<void(const Json& grants)> successBlock)
{
    apiRequest(kPrincipalIdsApi, ApiRequestMethod::GET, Json::object(),
        [successBlock = std::move(successBlock)](const Json& data, const std::optional<std::string>&,
                                                 const std::optional<std::string>&) {
            if (isAbsent(data) || !successBlock)
                return;
            successBlock(Json { { "orgs", jsonArrayAtPath(data, "departmentIdFeed/items") },
                                { "users", jsonArrayAtPath(data, "employeeIdFeed/items") } });
        });
}
