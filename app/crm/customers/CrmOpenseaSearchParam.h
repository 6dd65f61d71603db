#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

// The query of the customers of the open seas ("公海"): which sea, the search
// term, the order and the page. A copyable value.
class CrmOpenseaSearchParam {
public:
    CrmOpenseaSearchParam() = default;

    // {"ids": [seaId] when seaId is a non-empty text, else [], "item",
    // "orderType", "orderDirection", "offset", "limit"}.
    Json toSearchParam() const;

    // The sea's id as the open-sea list gave it; anything but a non-empty
    // text (the initial -1 included) means every open sea.
    Json seaId = -1;
    std::string searchString;
    std::int64_t orderType = 2;
    std::int64_t orderDirection = 2;
    std::int64_t offset = 0;
    std::int64_t limit = 20;
};
