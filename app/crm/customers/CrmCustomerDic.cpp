#include "crm/customers/CrmCustomerDic.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmRequest.h"
#include "platform/net/QueryEncoding.h"
#include "SDK/NetClient/RequestFunctions.h"

void CrmCustomerDic::orgsAndUsersByLoginerWithSuccessBlock(std::function<void(const Json& grants)> successBlock)
{
    crmGetRequest(kPrincipalIdsApi, Json::object(),
        [successBlock = std::move(successBlock)](const Json& reply) {
            if (!successBlock)
                return;
            successBlock(Json { { "orgs", jsonArrayAtPath(reply, "data/departmentIdFeed/items") },
                                { "users", jsonArrayAtPath(reply, "data/employeeIdFeed/items") } });
        },
        nullptr);
}

bool CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(const std::string& customerId,
    std::function<void(const CrmCustomer& customer)> success, std::function<void(const std::string& message)> error)
{
    if (customerId.empty())
        return false;
    apiRequest("customer/" + platform::percentEncode(customerId), ApiRequestMethod::GET, Json::object(),
        [success = std::move(success), error = std::move(error)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (!message && isDictionary(data)) {
                if (success)
                    success(CrmCustomer(data));
                return;
            }
            if (error)
                error(message && !message->empty() ? *message : std::string("客户信息读取失败"));
        });
    return true;
}
