#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// One subject of the notification centre: the notification thread of one work
// object (a report, an approval, a task, the user's likes ...) with its unread
// count and the last thing that happened in it. Two items are the same subject
// when their notifyId texts are equal.
//
// The server sends items in the change list of the notification-centre sync;
// the local store keeps each one as the JSON text of proxyForJson() and reads
// it back through the dictionary constructor, so both forms agree.
class NotifyCenterItem {
public:
    // What a copy of the item says changed on the server.
    static constexpr std::uint32_t kStatusCreated = 1;
    static constexpr std::uint32_t kStatusUpdated = 2;
    static constexpr std::uint32_t kStatusDeleted = 3;
    static constexpr std::uint32_t kStatusUnreadChanged = 4;
    // The likes subject is dated in the far future so that it heads every list
    // ordered newest first.
    static constexpr std::int64_t kPraiseUpdateTime = std::numeric_limits<std::int64_t>::max();

    NotifyCenterItem() = default;
    // From the server's subject dictionary (or the stored form). Missing or
    // null members give empty texts and 0; a value that is no dictionary gives
    // an item of empty texts.
    explicit NotifyCenterItem(const Json& dict);
    static std::shared_ptr<NotifyCenterItem> statusWithJsonDictionary(const Json& dict);
    // One item per dictionary, in order; elements that are no dictionary are
    // not subjects and are skipped. Anything but an array gives none.
    static std::vector<std::shared_ptr<NotifyCenterItem>> fromItems(const Json& items);

    // The stored form: unset texts are left out, numbers stay numbers, atFlag
    // is "1" or "0".
    Json proxyForJson() const;

    bool isCreated() const { return status_ == kStatusCreated; }
    bool isUpdated() const { return status_ == kStatusUpdated; }
    bool isDeleted() const { return status_ == kStatusDeleted; }
    bool isUnreadChanged() const { return status_ == kStatusUnreadChanged; }
    bool isPraiseType() const { return objectType() == "302"; }
    bool isAnnouncementType() const { return objectType() == "104"; }

    // Avatar of the last author: the directory user's thumbnail with "/small"
    // appended; "" when the author is not a known directory user.
    std::string getHeadUrl() const;
    // The last activity as the workbench shows dates.
    std::string getFormatedUpdateTm() const;
    // The object's own description followed by the title.
    std::string description() const;

    // --- Fields ("" when unset) ---
    // The three read by every filter and grouping pass over thousands of
    // subjects come as references, not copies.
    const std::string& notifyId() const { return notifyId_ ? *notifyId_ : kUnset; }
    void setNotifyId(std::optional<std::string> v) { notifyId_ = std::move(v); }
    std::string objectId() const { return objectId_.value_or(""); }
    void setObjectId(std::optional<std::string> v) { objectId_ = std::move(v); }
    // objectType code of the work object: 101 report, 103 task, 104
    // announcement, 211 to 221 approvals, 302 likes, 405 to 407 CRM, 600 and
    // 601 projects, among others.
    const std::string& objectType() const { return objectType_ ? *objectType_ : kUnset; }
    void setObjectType(std::optional<std::string> v) { objectType_ = std::move(v); }
    const std::string& subType() const { return subType_ ? *subType_ : kUnset; }
    void setSubType(std::optional<std::string> v) { subType_ = std::move(v); }
    std::string title() const { return title_.value_or(""); }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    std::uint32_t status() const { return status_; }
    void setStatus(std::uint32_t v) { status_ = v; }
    // Unread messages in the subject; 0 is read.
    std::uint32_t unread() const { return unread_; }
    void setUnread(std::uint32_t v) { unread_ = v; }
    std::string lastCreateBy() const { return lastCreateBy_.value_or(""); }
    void setLastCreateBy(std::optional<std::string> v) { lastCreateBy_ = std::move(v); }
    std::string lastOperation() const { return lastOperation_.value_or(""); }
    void setLastOperation(std::optional<std::string> v) { lastOperation_ = std::move(v); }
    // Milliseconds since 1970 of the last message.
    std::int64_t tmUpdated() const { return tmUpdated_; }
    void setTmUpdated(std::int64_t v) { tmUpdated_ = v; }
    // The user was mentioned in the subject.
    bool atFlag() const { return atFlag_; }
    void setAtFlag(bool v) { atFlag_ = v; }
    // The subject's version on the server, sent back when marking it read.
    std::string version() const { return version_.value_or(""); }
    void setVersion(std::optional<std::string> v) { version_ = std::move(v); }

private:
    inline static const std::string kUnset;
    std::optional<std::string> notifyId_;
    std::optional<std::string> objectId_;
    std::optional<std::string> objectType_;
    std::optional<std::string> subType_;
    std::optional<std::string> title_;
    std::uint32_t status_ = 0;
    std::uint32_t unread_ = 0;
    std::optional<std::string> lastCreateBy_;
    std::optional<std::string> lastOperation_;
    std::int64_t tmUpdated_ = 0;
    bool atFlag_ = false;
    std::optional<std::string> version_;
};
