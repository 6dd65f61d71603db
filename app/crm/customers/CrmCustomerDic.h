#pragma once
#include <functional>
#include <string>

#include "platform/foundation/Json.h"

class CrmCustomer;

// The customer module's dictionary: what the signed-in user may see and pick
// in the customer screens.
class CrmCustomerDic {
public:
    // The departments and people whose customers the signed-in user may see:
    // GET "crm-authorize/customer/principalIds". On success the block gets
    // {"orgs": department ids, "users": user ids}, each an empty list when the
    // reply lacks it; an "orgs" entry may be the organisation id, which
    // grants the whole company. On failure the block is not called. Main
    // thread.
    static void orgsAndUsersByLoginerWithSuccessBlock(std::function<void(const Json& grants)> successBlock);

    // One customer as the server has it now: GET "customer/<id>", the id one
    // encoded path segment. The success block gets the customer read from
    // the reply's data, the error block the server's message (or a text of
    // its own when the reply holds no customer); main thread. An empty id
    // sends nothing and returns false.
    static bool customerForDetailViewWithCustomerIdFromRemote(const std::string& customerId,
        std::function<void(const CrmCustomer& customer)> success, std::function<void(const std::string& message)> error);

    static constexpr const char* kPrincipalIdsApi = "crm-authorize/customer/principalIds";
};
