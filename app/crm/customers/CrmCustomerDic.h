#pragma once
#include <functional>

#include "platform/foundation/Json.h"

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

    static constexpr const char* kPrincipalIdsApi = "crm-authorize/customer/principalIds";
};
