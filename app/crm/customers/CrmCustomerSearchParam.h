#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;

// One customer query of a list, a search, a chooser or a drill-down: the
// filter, the order and the page, as the request object of the customer
// searches. A copyable value.
class CrmCustomerSearchParam {
public:
    CrmCustomerSearchParam() = default;

    // The request object, always with its eleven members: "scope" (the cid
    // of every entry), "customerType", "item" ("" when none), "status",
    // "source", "category", "level" (the option ids in order), "orderType",
    // "orderDirection", "offset", "limit".
    Json toSearchDic() const;
    // What the customer filter chose: "status", "source", "category",
    // "level" and "searchString" set the property of the same name, the
    // filter's "owner" entries (directory entries, given apart) set scope;
    // other members are ignored.
    void setSearchParamByDictionary(const Json& dict,
        const std::optional<std::vector<std::shared_ptr<Contact>>>& owner = std::nullopt);

    // The departments and people whose customers are asked for.
    std::vector<std::shared_ptr<Contact>> scope;
    std::optional<std::string> searchString;
    // Options of the customer dictionary, each {"id", "name"}.
    Json status = Json::array();
    Json source = Json::array();
    Json category = Json::array();
    Json level = Json::array();
    // 1 creation time, 2 update time, 3 name, 4 last follow-up.
    std::int64_t orderType = 3;
    // 1 ascending, 2 descending.
    std::int64_t orderDirection = 1;
    std::int64_t offset = 0;
    std::int64_t limit = 20;
    // 1 mine, 2 responsible, 3 joint, 4 subordinates', 5 all the filter
    // selects; any other mode is sent nowhere.
    std::int64_t searchMode = 0;
};
