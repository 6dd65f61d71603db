#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmCustomer;
class CrmOpenseaSearchParam;

// The open seas' request group (the public pools of customers). Static
// operations only; main thread; blocks left empty are not called.
class CrmOpenSeaDic : public BaseRequestDelegate {
public:
    // GET "opensea": the seas at "data/items" (each {"id", "name"}); a reply
    // without a list there gives an empty list.
    static void openseaList(std::function<void(const Json& items)> success, CrmFailureBlock failure);
    // POST "opensea/customer/put" with {"openseaId": the id's integer value,
    // "customerId"}. A sea id that is not a whole number, or a negative
    // customer id, sends nothing and fails with "请求失败".
    static void saveCustomerToOpenSea(const std::string& openseaId, std::int64_t customerId, CrmSuccessBlock success,
        CrmFailureBlock failure);
    // The claim: POST "opensea/customer/acquire" with the same body.
    static void removeCustomerFromOpenSea(const std::string& openseaId, std::int64_t customerId,
        CrmSuccessBlock success, CrmFailureBlock failure);
    // POST "opensea/customer/grouplist" with the query: the customers at
    // "data/items", and whether "data/operations" lets the user open them
    // ("CUSTOMER_ACCESS").
    using CustomersBlock = std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>& customers, bool allowAccess)>;
    static void customersForParam(const CrmOpenseaSearchParam& param, CustomersBlock success, CrmFailureBlock failure);
};
