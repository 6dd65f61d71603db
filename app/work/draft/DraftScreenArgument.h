#pragma once
#include <functional>

#include <nlohmann/json.hpp>

// What the draft box hands a composer it opens by name (the task composer,
// the share-post composer, the event editor): the fetched draft, and what to
// run after the composer deleted it.
struct DraftScreenArgument {
    Json draft;
    std::function<void(const Json& draft)> onDelete;
};
