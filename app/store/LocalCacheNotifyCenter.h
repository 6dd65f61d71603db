#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Guarded.h"

class NotifyCenterItem;
class SqlDatabase;
class SqlDatabaseQueue;

// Posted on the background thread that handled a notification-centre sync
// reply, whether or not the sync succeeded; observers move to the main thread
// themselves.
constexpr const char* kDidLoadNotifyCenterItems = "kDidLoadNotifyCenterItems";
// Key/value entry of the last sync version ("0" before the first sync).
constexpr const char* kNotifyCenterLastestVersionKey = "notifyCenterLastestVersion";

// The notification-centre items, in memory and in the Notify database.
//
// The list in memory holds at most one item per notifyId, newest tmUpdated
// first; the table notifyCenter holds the same items. The list is loaded when
// the Notify database opens, then kept up to date by an incremental sync with
// the server and by the user's read and delete actions. Viewers hear of every
// change (onNotifyCenterChanged) on the main thread.
//
// Any thread, except where said. Items are shared between the list and the
// arrays handed out; only a successful read request changes one in place (its
// unread count becomes 0, on the main thread).
class LocalCacheNotifyCenter {
public:
    using Items = std::vector<std::shared_ptr<NotifyCenterItem>>;

    // --- Reading the list ---
    // A copy of the list.
    Items getAllLocalNotifyCenterItems() const;
    // The list's items the predicate keeps, in the list's order, taken under
    // the list lock in one pass (no copy of the whole list first). The
    // predicate must not call the store.
    Items getLocalNotifyCenterItemsWhere(const std::function<bool(const NotifyCenterItem&)>& keep) const;
    // The list's items whose notifyId is among the ids, newest first.
    Items getLocalNotifyCenterItemsWithIDs(const std::vector<std::string>& notifyIds) const;

    // --- Sync ---
    // Called right after the Notify database opened (main thread): loads the
    // list from the table in the background, then installs it on the main
    // thread, starts a sync and tells the viewers.
    void _loadAllNotifyCenterItemsFromDb();
    // GET "subject/chats/sync" from the stored version, unless a sync is in
    // flight or the list is not loaded yet. The reply is merged on a
    // background thread, which then posts kDidLoadNotifyCenterItems.
    void pullAllNotifyCenterItems();
    void pullUnreadNotifyCenterItems() { pullAllNotifyCenterItems(); }
    // Merges a change list (subject dictionaries of the server) into list and
    // table and tells the viewers with the items built from it. Status 1, 2
    // and 4 replace or add, 3 removes, anything else leaves a known item as it
    // is. Nothing happens for no or an empty list.
    void mergeNotifyCenterItems(const Json& changes);

    // What a change list does to a list, worked out in memory alone (no lock,
    // no table): the list is changed in place and left newest first; the
    // result names what the table has to store and remove. Changes without a
    // notifyId are skipped; the last change of an id decides its row.
    struct MergeResult {
        Items toStore;
        std::vector<std::string> removedIds;
    };
    static MergeResult mergeIntoList(Items& list, const Items& changes);

    // --- The user's actions ---
    // Marks one unread item read on the server; on success (main thread) its
    // unread count becomes 0 in memory and in the table.
    void clearNotifyCenterItemUnread(const std::string& notifyId);
    // The same for the listed items; every id given is sent, only those in the
    // list change. No request when none of them is in the list.
    void clearNotifyCenterItemsUnread(const std::vector<std::string>& notifyIds);
    // Marks everything read on the server, then every unread item locally.
    void clearAllNotifyItemsUnread();
    // Removes the item here at once, then asks the server to delete it without
    // waiting. Nothing for an id not in the list.
    void deleteNotifyCenterItemById(const std::string& notifyId);
    // Local only.
    void deleteNotifyCenterItems(const std::vector<std::string>& notifyIds);
    void deleteAllNotifyCenterItems();
    // Removes the read items here and asks the server to clear its read ones.
    void deleteAllReadedNotifyItems();

    // --- The table (nothing while the Notify database is closed) ---
    // Replace the rows of items with a non-empty notifyId.
    void insertNotifyCenterItem(const std::shared_ptr<NotifyCenterItem>& item);
    void insertNotifyCenterItems(const Items& items);  // one transaction
    void removeNotifyCenterItemByID(const std::string& notifyId);
    void removeNotifyCenterItems(const std::vector<std::string>& notifyIds);  // one transaction
    void removeAllNotifyCenterItems();
    void removeAllReadedNotifyCenterItems();  // rows with unread 0
    // Items of all rows, newest first.
    Items queryAllNotifyCenterItems();
    std::shared_ptr<NotifyCenterItem> notifyCenterItemWithID(const std::string& notifyId);

    // Steps inside one turn of the Notify queue.
    bool insertNotifyCenterItem(const std::shared_ptr<NotifyCenterItem>& item, SqlDatabase& db);
    bool removeNotifyCenterItemByID(const std::string& notifyId, SqlDatabase& db);
    bool isNotifyCenterItem(const std::string& notifyId, SqlDatabase& db);
    // The item of a result row (read from its JSON column); nothing when the
    // text does not hold a dictionary.
    static std::shared_ptr<NotifyCenterItem> toNotifyCenterItem(const Json& row);

    // The chat synchronisation's last state told to the viewers (kept here
    // for the conversation list, which asks under this name).
    std::uint64_t getPullNotifyStatus() const;

    bool isNotifyCenterItemsLoadedFromDB() const { return notifyCenterItemsLoadedFromDB_; }
    bool isPullingAllNotifyItems() const { return bPullingAllNotifyItems_; }

protected:
    LocalCacheNotifyCenter() = default;
    ~LocalCacheNotifyCenter() = default;
    // At closing: the items in memory are removed.
    void dropAllNotifyCenterItems();
    // At closing: no pull runs and nothing is loaded.
    void resetNotifyCenterFlags();

private:
    struct Row;
    // Merges under the list lock unless the store closed since `session`;
    // true when every row to write was written.
    bool mergeChanges(const Json& changes, std::uint64_t session);
    void handleSyncReply(const Json& data, std::uint64_t session);
    // Sets the unread counts to 0 and stores those still listed.
    void markRead(const Items& items);
    // Rows taken under the list lock, so that no count changes half way.
    std::vector<Row> rowsOf(const Items& items) const;
    // The same, for a caller that already holds the list lock.
    static std::vector<Row> rowsOfLocked(const Items& items);
    static bool writeRows(SqlDatabaseQueue* queue, const std::vector<Row>& rows,
                          const std::vector<std::string>& removedIds);

    // Taken before the store's queue lock when both are held (a merge picks
    // the queue of the session it checked).
    platform::Guarded<Items> allNotifyCenterItems_;
    // Counts the closings: work begun before one must not touch what the next
    // login loads. Raised with the list lock held, so a check made under that
    // lock holds until it is let go.
    std::atomic<std::uint64_t> session_ = 0;
    std::atomic<bool> notifyCenterItemsLoadedFromDB_ = false;
    std::atomic<bool> bPullingAllNotifyItems_ = false;
};
