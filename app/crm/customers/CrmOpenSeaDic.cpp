#include "crm/customers/CrmOpenSeaDic.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmOpenseaSearchParam.h"

void CrmOpenSeaDic::openseaList(std::function<void(const Json& items)> success, CrmFailureBlock failure)
{
    crmGetRequest("opensea", Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(jsonArrayAtPath(reply, "data/items"));
        },
        std::move(failure));
}

void CrmOpenSeaDic::saveCustomerToOpenSea(const std::string& openseaId, std::int64_t customerId, CrmSuccessBlock success,
    CrmFailureBlock failure)
{
    crmPostRequest("opensea/customer/put", Json { { "openseaId", integerValue(openseaId) }, { "customerId", customerId } },
        std::move(success), std::move(failure));
}

void CrmOpenSeaDic::removeCustomerFromOpenSea(const std::string& openseaId, std::int64_t customerId,
    CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmPostRequest("opensea/customer/acquire",
        Json { { "openseaId", integerValue(openseaId) }, { "customerId", customerId } }, std::move(success),
        std::move(failure));
}

void CrmOpenSeaDic::customersForParam(const CrmOpenseaSearchParam& param,
    std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>& customers)> success, CrmFailureBlock failure)
{
    crmPostRequest("opensea/customer/grouplist", param.toSearchParam(),
        [success = std::move(success)](const Json& reply) {
            std::vector<std::shared_ptr<CrmCustomer>> customers;
            for (const auto& item : jsonArrayAtPath(reply, "data/items"))
                if (item.is_object())
                    customers.push_back(std::make_shared<CrmCustomer>(item));
            if (success)
                success(customers);
        },
        std::move(failure));
}
