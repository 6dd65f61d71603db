#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class NotifyCenterItem;

// The rows of the notification-centre list and what the user does to them,
// apart from the screen: which subjects a list shows, how it rebuilds when
// the store changes, and deleting and marking read through the store's
// operations. Main thread.
class NotifyCenterListModel {
public:
    using Items = std::vector<std::shared_ptr<NotifyCenterItem>>;

    struct Filter {
        // Unread subjects only.
        bool hideReadItems = false;
        // Read subjects only (with hideReadItems too: nothing).
        bool hideUnreadItems = false;
        // When set (even empty), only subjects of these objectType codes.
        std::optional<std::set<std::string>> passthroughObjectTypes;
    };

    // The subjects of the store's list (newest first) the filter keeps, in
    // the store's order, in one pass.
    static Items filtered(const Items& storeItems, const Filter& filter);

    void setFilter(Filter filter) { filter_ = std::move(filter); }
    const Filter& filter() const { return filter_; }

    // Rebuilds from the store. A list narrowed to some types that already
    // shows rows only refreshes those subjects (the deleted ones drop out,
    // new ones wait until the list is opened again).
    void rebuild();
    // Brings the rows up to date with subjects the store has just merged (in
    // the order merged; the last word per subject counts) without going over
    // the whole store again. False when that cannot be worked out exactly (a
    // status the store keeps as it was, a moved subject among others of the
    // same time, a narrowed list): the rows may then be half done and the
    // caller rebuilds.
    bool applyMergedChanges(const Items& changes);
    const Items& allData() const { return allData_; }

    // --- Deleting ---
    enum class DeleteOutcome { Ignored, AskFirst, Deleted };
    // A row past the end is ignored. An unread subject with `prompt` is
    // remembered (by its notifyId, not its row: the rows may be rebuilt while
    // the question is open) and AskFirst comes back; otherwise the store
    // deletes it here and on the server.
    DeleteOutcome deleteAtRow(std::size_t row, bool prompt);
    // "仍然删除": deletes the remembered subject when the store still has it,
    // else nothing. Whether anything was deleted.
    bool confirmPendingDelete();
    void cancelPendingDelete() { pendingDeleteId_.reset(); }
    const std::optional<std::string>& pendingDeleteId() const { return pendingDeleteId_; }

    // --- The more button's sheet ---
    // "删除所有已读消息": the read subjects shown, from the store.
    void deleteAllShownRead();
    // "标记所有为已读": every subject (an unfiltered list), else the unread
    // subjects shown.
    void markAllRead();
    // The sheet's buttons for the list's mode: destructive, then other.
    std::optional<std::string> destructiveSheetButton() const;
    std::optional<std::string> otherSheetButton() const;

    static constexpr const char* kDeleteReadTitle = "删除所有已读消息";
    static constexpr const char* kMarkAllReadTitle = "标记所有为已读";
    static constexpr const char* kUnreadDeleteQuestion = "你当前删除的列表中含有未读内容";
    static constexpr const char* kDeleteAnywayTitle = "仍然删除";

private:
    bool keeps(const NotifyCenterItem& item) const;

    Filter filter_;
    Items allData_;
    std::optional<std::string> pendingDeleteId_;
};
