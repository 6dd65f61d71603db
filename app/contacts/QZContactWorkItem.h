#pragma once
#include "platform/foundation/Json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One entry of a member's recent work: a report, check-in, task, share post
// or announcement as the "activities" list sends it. A plain value.
class QZContactWorkItem {
public:
    using List = std::vector<std::shared_ptr<QZContactWorkItem>>;

    static std::shared_ptr<QZContactWorkItem> instanceFromDict(const Json& dict);
    // The items of the array's objects, in order; others are skipped.
    static List instancesFromArray(const Json& array);

    // The kind's Chinese name ("汇报", "任务", …, "??" for an unknown code).
    std::string typeDescription() const;

    std::string ID;
    // Seconds since 1970 (the server sends milliseconds).
    double createdTime = 0;
    std::string title;
    std::string content;
    std::int64_t objectType = 0;
    std::string objectID;
    // Picture addresses; absent unless the server sent a list.
    std::optional<std::vector<std::string>> images;
    std::int64_t filesCount = 0;
};
