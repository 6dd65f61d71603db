#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

// The CRM home's tile order, kept on the server per user. Static operations
// only; main thread.
class CrmIndexPageDic : public BaseRequestDelegate {
public:
    // GET "crm-platform/principal": the saved order, the objects {"id",
    // "order"} of the text "data/platformItems" sorted by the integer value
    // of "order". An empty list when the text is missing or holds no list.
    static void pageOrderSuccess(std::function<void(const std::vector<Json>& items)> success, CrmFailureBlock failure);
    // POST "crm-platform/principal/update" with {"itemList": [{"id", "order"}]},
    // positions counted from 0 in the given order.
    static void updatePageOrder(const std::vector<std::int64_t>& tileIds, CrmSuccessBlock success, CrmFailureBlock failure);

    // The saved order read from the reply wrapper (what pageOrderSuccess
    // hands on).
    static std::vector<Json> itemsOfReply(const Json& reply);

    static constexpr const char* kOrderPath = "crm-platform/principal";
    static constexpr const char* kUpdatePath = "crm-platform/principal/update";
};
