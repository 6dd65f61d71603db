#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

class CrmComment;
class LocalCache;

// One page of a follow-up feed in one transaction with one trim: the
// follow-ups cached for the customer (or, with an opportunity id, for that
// opportunity) go, the page's rows replace them, each with the JSON object it
// came in, kept as its text. A failed write keeps what was cached. The rows
// are written (and their objects turned into text) on the store's queue.
void replaceCrmCommentPage(LocalCache& store, std::optional<std::int64_t> customerId,
    std::optional<std::int64_t> opportunityId, std::vector<std::pair<std::shared_ptr<CrmComment>, Json>> page);
