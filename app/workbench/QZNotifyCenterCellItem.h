#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NotifyCenterItem;

// One row of the workbench's notification card: a group of unread subjects
// of one kind, with the unread messages it holds and its newest subject.
// A plain copyable value.
class QZNotifyCenterCellItem {
public:
    QZNotifyCenterCellItem() = default;
    QZNotifyCenterCellItem(std::string type, std::int64_t count, std::shared_ptr<NotifyCenterItem> lastItem)
        : type_(std::move(type)), count_(count), lastItem_(std::move(lastItem)) { }

    const std::string& type() const { return type_; }
    void setType(std::string v) { type_ = std::move(v); }
    // Sum of the unread counts of the group's subjects (not their number).
    std::int64_t count() const { return count_; }
    void setCount(std::int64_t v) { count_ = v; }
    const std::shared_ptr<NotifyCenterItem>& lastItem() const { return lastItem_; }
    void setLastItem(std::shared_ptr<NotifyCenterItem> v) { lastItem_ = std::move(v); }

    // The group's fixed name and icon; none for an empty or unknown key.
    std::optional<std::string> typeName() const;
    std::optional<std::string> typeIcon() const;

    // What the row says of the group: "%ld人赞了我" for likes, "%@通知" of
    // the name for every other key (an unknown key reads "通知").
    std::string summaryText() const;
    bool isPraise() const { return type_ == kPraiseKey; }

    static constexpr const char* kPraiseKey = "302";

private:
    std::string type_;
    std::int64_t count_ = 0;
    std::shared_ptr<NotifyCenterItem> lastItem_;
};
