/*
 * Sends the open-sea requests and turns their replies into arguments for the caller's blocks. The
 * two customer moves share one sender, which checks the ids before anything goes out. The two
 * queries read the list at "data/items", and the customer query also derives an access flag from
 * the operations the reply names. No state is kept between calls, so a caller that overlaps
 * requests must tell their replies apart itself.
 */
#include "crm/customers/CrmOpenSeaDic.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmOpenseaSearchParam.h"
#include "crm/customers/CrmRequestParts.h"
#include "crm/foundation/CrmOperationCodes.h"
#include "crm/sales/CrmSalesIds.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmopensea {

// The put and the claim name a sea and a customer by whole numbers: a sea id
// such as "3abc" must not move a customer into sea 3.
void sendSeaMove(const char* path, const std::string& openseaId, std::int64_t customerId, CrmSuccessBlock success,
    CrmFailureBlock failure)
{
    const auto sea = crmIdNumber(openseaId);
    // Customer id 0 passes, -1 does not. The return matters: failure has been moved away by then
    // and must not be handed on again.
    if (!sea || customerId < 0) {
        crmrequest::refuse(std::move(failure));
        return;
    }
    crmPostRequest(path, Json { { "openseaId", *sea }, { "customerId", customerId } }, std::move(success),
        std::move(failure));
}

} // namespace crmopensea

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
    crmopensea::sendSeaMove("opensea/customer/put", openseaId, customerId, std::move(success), std::move(failure));
}

void CrmOpenSeaDic::removeCustomerFromOpenSea(const std::string& openseaId, std::int64_t customerId,
    CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmopensea::sendSeaMove("opensea/customer/acquire", openseaId, customerId, std::move(success), std::move(failure));
}

void CrmOpenSeaDic::customersForParam(const CrmOpenseaSearchParam& param, CustomersBlock success, CrmFailureBlock failure)
{
    crmPostRequest("opensea/customer/grouplist", param.toSearchParam(),
        [success = std::move(success)](const Json& reply) {
            std::vector<std::shared_ptr<CrmCustomer>> customers;
            // Entries that are not objects are skipped, so the block gets customers built from
            // objects only, in the reply's order.
            for (const auto& item : jsonArrayAtPath(reply, "data/items"))
                if (item.is_object())
                    customers.push_back(std::make_shared<CrmCustomer>(item));
            const auto operations = crmrequest::operationCodes(reply);
            // Access is granted by presence: a reply that does not list the code gives false, and
            // the customers are still delivered.
            const bool access = std::find(operations.begin(), operations.end(), crmop::kCustomerAccess) != operations.end();
            if (success)
                success(customers, access);
        },
        std::move(failure));
}
