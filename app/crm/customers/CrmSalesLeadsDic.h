#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmSalesLead;

// The sales leads' request group: the lead search and the two versioned
// menus (regions, industries) that filter the lead library, kept for the
// device in the standard user defaults ("crmSalesLeadsDicKey") and in memory.
// Static operations only; main thread.
class CrmSalesLeadsDic : public BaseRequestDelegate {
public:
    // POST "clue" with the library's parameters: the leads of "data/items".
    static void salesLeadsWithParam(const Json& param,
        std::function<void(const std::vector<std::shared_ptr<CrmSalesLead>>& leads)> success, CrmFailureBlock failure);
    // GET "clue/industry/<version>" and "clue/region/<version>": the reply's
    // data object. A version is sent as an integer (0 for anything else).
    static void industryDic(const Json& version, std::function<void(const Json& data)> success, CrmFailureBlock failure);
    static void cityDic(const Json& version, std::function<void(const Json& data)> success, CrmFailureBlock failure);
    // The menus in memory ({"city", "cityVersion", "industry",
    // "industryVersion"}), read once from the user defaults; nothing stored
    // starts a refresh and gives absent.
    static Json menuData();
    // Asks for both menus with their versions; once both menus exist, each
    // reply stores the working object and posts "crmContractRecordListChanged".
    static void refreshMenuData();
    // Forgets the menus in memory (the next menuData reads them again).
    static void resetMenuData();

    static constexpr const char* kMenusKey = "crmSalesLeadsDicKey";
    static constexpr const char* kMenusChanged = "crmContractRecordListChanged";
};
