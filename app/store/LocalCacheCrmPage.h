#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CrmComment;
class LocalCache;

// One page of a follow-up feed in one transaction with one trim: the
// follow-ups cached for the customer (or, with an opportunity id, for that
// opportunity) go, the page's rows replace them, each with the JSON text it
// came in. A failed write keeps what was cached.
void replaceCrmCommentPage(LocalCache& store, std::optional<std::int64_t> customerId,
    std::optional<std::int64_t> opportunityId,
    const std::vector<std::pair<std::shared_ptr<CrmComment>, std::string>>& page);
