#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;

// The query of the opportunity lists: whose opportunities, which stages and
// the page. A copyable value.
class CrmOpportunitySearchParam {
public:
    CrmOpportunitySearchParam() = default;

    // Exactly {"scope": the cid of every entry, "progress", "limit",
    // "offset"}.
    Json toSearchDic() const;
    // The path of the mode: 1 "opportunity/my", 2 and 5 "opportunity/all",
    // 4 "opportunity/sub"; none for any other mode (nothing is sent).
    static std::optional<std::string> pathForSearchMode(std::int64_t searchMode);

    // 1 mine, 2 all for the current user (the contract editor's picker), 4
    // subordinates', 5 all of one stage (the sales funnel).
    std::int64_t searchMode = 0;
    std::vector<std::shared_ptr<Contact>> scope;
    // Stage ids.
    std::vector<std::int64_t> progress;
    std::int64_t limit = 20;
    std::int64_t offset = 0;
};
