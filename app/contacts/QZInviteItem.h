#pragma once
#include "platform/foundation/Json.h"

#include <memory>
#include <string>
#include <vector>

// One request to join the organisation, as "user/pending" and the review
// replies send it. Missing texts read as "". A plain value.
class QZInviteItem {
public:
    // States of a request ("status"), also the lists' inviteType.
    static constexpr int kPending = 0;
    static constexpr int kApproved = 1;
    static constexpr int kRejected = 4;

    QZInviteItem() = default;
    explicit QZInviteItem(const Json& dict);
    static std::vector<std::shared_ptr<QZInviteItem>> fromRawItems(const Json& items);

    std::string itemId;
    std::string fullname;
    std::string avatar;
    std::string mobile;
    std::string jobTitle;
    std::string joinedAt;
    std::string passedAt;
    std::string passBy;
    int result = kPending;
};
