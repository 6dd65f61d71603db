#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

// The query of the contact lists: whose contacts, the order, the search term
// and the page. A copyable value.
class CrmContactSearchParam {
public:
    CrmContactSearchParam() = default;

    // {"contactType", "contactOrder", "term", "offset", "limit"}, numbers as
    // numbers.
    Json toSearchParam() const;

    // 1 the user's contacts; 3 those linked to no customer.
    std::int64_t searchMode = 1;
    std::int64_t orderType = 2;
    std::string searchString;
    std::int64_t offset = 0;
    std::int64_t limit = 20;
};
