/*
 * Keeps the notification list in memory, newest first, and in step with the notifyCenter table and
 * the server. A login loads the rows; changes then go through mergeIntoList, which alters the list
 * and yields the rows to write. The lock of allNotifyCenterItems_ guards the list and the unread
 * counts of its items. Table writes happen after it is released, from Row copies taken under it.
 * session_ goes up when the list is dropped, and loads and merges begun under an earlier value
 * discard their result. The sync version is stored only once its changes are in the table.
 */
#include "store/LocalCache.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringBase64.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"
#include "workbench/NotifyCenterItem.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

using Items = LocalCacheNotifyCenter::Items;

constexpr const char* kNotifySyncApi = "subject/chats/sync";
// Everything since the version in one reply; the server takes 2^31 - 2.
constexpr std::int64_t kMaxChangesReturned = 2147483646;

// The order matches sortNewestFirst, so the loaded list needs no sorting.
constexpr const char* kSelectAllTexts = "select JSON from notifyCenter order by tmUpdated desc";
constexpr const char* kSelectOne = "select * from notifyCenter where notifyId=?";
constexpr const char* kExists = "select notifyId from notifyCenter where notifyId=? limit 1";
constexpr const char* kInsert =
    "INSERT INTO notifyCenter (notifyId,objectType,tmUpdated,unread,status,JSON) VALUES (?,?,?,?,?,?)";
// A known item's row is rewritten where it stands: a sync of thousands of
// changes then touches only the pages of those rows, where a delete and an
// insert would also move every row to the end of the table and through the
// notifyId index.
constexpr const char* kUpdate =
    "update notifyCenter set objectType=?,tmUpdated=?,unread=?,status=?,JSON=? where notifyId=?";
constexpr const char* kDeleteOne = "delete from notifyCenter where notifyId=?";
constexpr const char* kDeleteAll = "delete from notifyCenter";
// Depends on the unread column following the items: markRead rewrites the rows of the items it
// sets to 0.
constexpr const char* kDeleteRead = "delete from notifyCenter where unread=0";

std::string subjectApi(const std::string& notifyId)
{
    // The id comes from the server: it stays one path segment.
    return "subject/chats/" + encodeAsURIComponent(notifyId);
}

// Items of equal time keep their relative order: A(5), B(5), C(9) becomes C, A, B. The comparison
// reads through the pointers, so the list must hold no null here.
void sortNewestFirst(Items& items)
{
    const auto newer = [](const auto& a, const auto& b) { return a->tmUpdated() > b->tmUpdated(); };
    // Most changes leave the order as it was (an unread count, a title).
    if (!std::is_sorted(items.begin(), items.end(), newer))
        std::stable_sort(items.begin(), items.end(), newer);
}

std::unordered_set<std::string> setOf(const std::vector<std::string>& ids)
{
    return std::unordered_set<std::string>(ids.begin(), ids.end());
}

// The item of a row's JSON column; nothing when it holds no dictionary.
std::shared_ptr<NotifyCenterItem> itemOfText(const std::string& text)
{
    const auto dict = dictionaryWithJsonString(text);
    if (!dict.is_object())
        return nullptr;
    return NotifyCenterItem::statusWithJsonDictionary(dict);
}

// Valid only for an object that is the base part of a LocalCache.
LocalCache& storeOf(LocalCacheNotifyCenter& part)
{
    return static_cast<LocalCache&>(part);
}

} // namespace

// What a row of notifyCenter holds, taken from an item in one piece.
struct LocalCacheNotifyCenter::Row {
    std::string notifyId;
    std::string objectType;
    std::int64_t tmUpdated = 0;
    std::uint32_t unread = 0;
    std::uint32_t status = 0;
    // Items are rebuilt from this text alone; the other columns are not read back into them.
    std::string json;
};

// --- Reading the list ---

Items LocalCacheNotifyCenter::getAllLocalNotifyCenterItems() const
{
    // The returned list is a copy, but its pointers lead to the same items the list holds, so a
    // later markRead shows through it.
    return allNotifyCenterItems_.get();
}

// The predicate runs while the list is locked: it should be brief and must not call methods that
// lock or change the list.
Items LocalCacheNotifyCenter::getLocalNotifyCenterItemsWhere(const std::function<bool(const NotifyCenterItem&)>& keep) const
{
    return allNotifyCenterItems_.withLock([&](const Items& list) {
        Items kept;
        kept.reserve(list.size());
        for (const auto& item : list)
            if (item && keep(*item))
                kept.push_back(item);
        return kept;
    });
}

// Order and repeats in notifyIds do not matter: the result is newest first, with a listed item
// once, and ids not in the list are simply absent.
Items LocalCacheNotifyCenter::getLocalNotifyCenterItemsWithIDs(const std::vector<std::string>& notifyIds) const
{
    const auto wanted = setOf(notifyIds);
    Items found = allNotifyCenterItems_.withLock([&](const Items& list) {
        Items inList;
        for (const auto& item : list)
            if (wanted.count(item->notifyId()))
                inList.push_back(item);
        return inList;
    });
    sortNewestFirst(found);
    return found;
}

// --- Sync ---

void LocalCacheNotifyCenter::_loadAllNotifyCenterItemsFromDb()
{
    // Noted before the work leaves this thread, so that a close during the reading can be told by
    // a changed session_.
    const std::uint64_t session = session_;
    performBlockOnBackground([this, session] {
        // Reading and building thousands of items is the heaviest work of a
        // login: it starts once the other files of the login are open.
        storeOf(*this).waitForOpens();
        auto items = queryAllNotifyCenterItems();
        performBlockOnMainThreadWaitUntilDone([this, session, items = std::move(items)]() mutable {
            const bool current = allNotifyCenterItems_.withLock([&](Items& list) {
                // Closed meanwhile: these rows belong to the login that ended.
                if (session_ != session)
                    return false;
                list = std::move(items);
                return true;
            });
            if (!current)
                return;
            // Until this is true pullAllNotifyCenterItems returns at once.
            notifyCenterItemsLoadedFromDB_ = true;
            pullUnreadNotifyCenterItems();
            storeOf(*this).notifyNotifyCenterChanged();
        }, false);
    });
}

void LocalCacheNotifyCenter::pullAllNotifyCenterItems()
{
    // Before the load has ended the list lacks the stored items, and the load replaces the whole
    // list, so changes merged earlier would drop out of it.
    if (!notifyCenterItemsLoadedFromDB_)
        return;
    // Of several callers at once only the one that turns the flag from false to true goes on; the
    // others leave the running pull to do the work.
    bool idle = false;
    if (!bPullingAllNotifyItems_.compare_exchange_strong(idle, true))
        return;
    const std::uint64_t session = session_;
    // Without a stored version the sync starts from "0".
    const auto version = storeOf(*this).getValueForKey(kNotifyCenterLastestVersionKey, "0").value_or("0");
    const Json params = { { "version", version }, { "maxChangesReturned", kMaxChangesReturned } };
    apiRequest(kNotifySyncApi, ApiRequestMethod::GET, params,
        [this, session](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            // Merging thousands of changes and writing their rows is kept off the thread that
            // delivers the reply.
            performBlockOnBackground([this, session, data] { handleSyncReply(data, session); });
        });
}

void LocalCacheNotifyCenter::handleSyncReply(const Json& data, std::uint64_t session)
{
    // An absent reply merges nothing and leaves the version alone, but the flag and the
    // notification below are still handled, so a later pull can start.
    if (!isAbsent(data)) {
        const bool written = mergeChanges(jsonArrayAtPath(data, "changes"), session);
        // Moving the version past changes that are not in the table would
        // lose them for good: the next sync starts again from the old one.
        const auto version = jsonStringAtPath(data, "version");
        // If 120 is stored and the reply says 150, a failed write keeps 120 and the next sync asks
        // for the same changes again. The session is compared once more because the login may have
        // ended during the write, and its version must not be stored for the next one.
        if (written && !version.empty() && session_ == session)
            storeOf(*this).storeValueForKey(version, kNotifyCenterLastestVersionKey);
    }
    // After a close the flag may already belong to a pull of the next login; clearing it here
    // would let a second one start beside that. resetNotifyCenterFlags clears it for the ended
    // login.
    if (session_ == session)
        bPullingAllNotifyItems_ = false;
    // Posted after a failed or outdated pull too: it tells that the pull has ended, not that it
    // brought anything.
    platform::NotificationCenter::defaultCenter().post(kDidLoadNotifyCenterItems);
}

void LocalCacheNotifyCenter::mergeNotifyCenterItems(const Json& changes)
{
    // The stored version is not moved here. The next sync may bring the same changes again, which
    // merely rewrites the same rows.
    mergeChanges(changes, session_);
}

// False means that the changes are not in the table, either because the session is over or because
// the write failed; the caller must then keep the old version.
bool LocalCacheNotifyCenter::mergeChanges(const Json& changes, std::uint64_t session)
{
    // A reply without changes counts as written while the session lasts, so its version can still
    // be stored.
    if (!changes.is_array() || changes.empty())
        return session_ == session;
    // The items are built before the lock is taken, so readers of the list do not wait for it.
    const auto built = NotifyCenterItem::fromItems(changes);

    std::shared_ptr<SqlDatabaseQueue> queue;
    std::vector<Row> rows;
    std::vector<std::string> removedIds;
    const bool current = allNotifyCenterItems_.withLock([&](Items& list) {
        if (session_ != session)
            return false;
        // Fetched under the same lock as the session check: the rows then go to the database of
        // the login they were merged for, even if that login ends before the write.
        queue = storeOf(*this).notifyCenterdbQueue();

        auto merged = mergeIntoList(list, built);
        // The copies have to be made under this lock, because markRead changes unread counts under
        // it. The write can then run without the lock.
        rows = rowsOfLocked(merged.toStore);
        removedIds = std::move(merged.removedIds);
        return true;
    });
    if (!current)
        return false;
    // A failed write leaves the list ahead of the table. During a sync the version then stays
    // behind, and the next one repeats the changes.
    const bool written = writeRows(queue.get(), rows, removedIds);
    // Sent whatever the write returned, since the list in memory has already changed.
    storeOf(*this).notifyNotifyCenterChanged(built);
    return written;
}

// The caller holds the list's lock. The list has no null entries on entry and none on return; in
// between, null marks a deleted item.
LocalCacheNotifyCenter::MergeResult LocalCacheNotifyCenter::mergeIntoList(Items& list, const Items& changes)
{
    // One pass over the changes with the list indexed by id and one sort at
    // the end: a full reply of thousands of changes costs no more than that.
    // A push carries one or two changes: indexing thousands of ids for them
    // cost more than looking each up along the list.
    constexpr std::size_t kFewChanges = 8;
    // Eight changes are looked up by walking the list, nine build the index. Only in the second
    // case does the index have to be kept in step below.
    const bool few = changes.size() <= kFewChanges;
    std::unordered_map<std::string, std::size_t> indexOf;
    if (!few) {
        indexOf.reserve(list.size() + changes.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            indexOf.emplace(list[i]->notifyId(), i);
    }
    // A position stays valid for the whole pass: deletions only empty their slot and new items go
    // to the end, so nothing shifts.
    auto positionOf = [&](const std::string& id) -> std::optional<std::size_t> {
        if (!few) {
            auto found = indexOf.find(id);
            return found == indexOf.end() ? std::nullopt : std::optional<std::size_t>(found->second);
        }
        // Slots emptied by an earlier change of this pass are null and have to be skipped.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] && list[i]->notifyId() == id)
                return i;
        return std::nullopt;
    };
    // The last word per id decides what its row becomes, so an id that comes
    // twice in one reply ends the same in memory and in the table.
    std::unordered_map<std::string, std::shared_ptr<NotifyCenterItem>> toStore;
    // An id is in toStore or in toRemove, not in both: whichever set takes it, the other gives it
    // up.
    std::unordered_set<std::string> toRemove;
    bool removedAny = false;
    // Take a list holding a, and the changes a deleted, a created, b created, b deleted. The slot
    // of a is emptied and a is appended again, so its row is stored; b is appended and then
    // emptied, so its id ends in toRemove, where deleting a row that does not exist does no harm.
    for (const auto& item : changes) {
        auto id = item ? item->notifyId() : std::string();
        // A change without an id could never be stored, marked or deleted.
        if (id.empty())
            continue;
        const auto status = item->status();
        const auto found = positionOf(id);
        // For a listed id, a status other than the four tested here changes nothing.
        if (found) {
            if (status == NotifyCenterItem::kStatusCreated || status == NotifyCenterItem::kStatusUpdated
                || status == NotifyCenterItem::kStatusUnreadChanged) {
                // The object is exchanged, not edited. markRead relies on this to recognise an
                // item that was replaced while its request was out.
                list[*found] = item;
                toRemove.erase(id);
                toStore[std::move(id)] = item;
            } else if (status == NotifyCenterItem::kStatusDeleted) {
                list[*found] = nullptr;
                removedAny = true;
                // The id now counts as unknown, just as in the walk along the list, so a later
                // change in the same reply can append it anew.
                indexOf.erase(id);
                toStore.erase(id);
                toRemove.insert(std::move(id));
            }
        } else if (status != NotifyCenterItem::kStatusDeleted) {
            // An unknown id is added under any status but deleted, so an update for an item not in
            // the list works like a creation. The index is noted before the append: in a list of 3
            // the new item gets position 3.
            if (!few)
                indexOf.emplace(id, list.size());
            list.push_back(item);
            toRemove.erase(id);
            toStore[std::move(id)] = item;
        }
    }
    // Has to come before the sort, whose comparison would read through the null entries.
    if (removedAny)
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    sortNewestFirst(list);

    MergeResult result;
    result.toStore.reserve(toStore.size());
    // The map gives no particular order, which is fine because an id occurs once in the result.
    for (auto& entry : toStore)
        result.toStore.push_back(std::move(entry.second));
    result.removedIds.assign(toRemove.begin(), toRemove.end());
    return result;
}

// --- The user's actions ---

void LocalCacheNotifyCenter::markRead(const Items& items)
{
    // Items are told apart by address, not by id. If a sync put a new object with 2 unread in
    // place of the one a request was sent for, the old object is set to 0 but not written, and the
    // new one keeps its 2.
    const Items listed = allNotifyCenterItems_.withLock([&](const Items& list) {
        std::unordered_set<const NotifyCenterItem*> inList;
        for (const auto& item : list)
            inList.insert(item.get());
        Items stillListed;
        for (const auto& item : items) {
            item->setUnread(0);
            // An item deleted or replaced by a sync while the request was out
            // must not come back into the table in its old state.
            if (inList.count(item.get()))
                stillListed.push_back(item);
        }
        return stillListed;
    });
    insertNotifyCenterItems(listed);
    storeOf(*this).notifyNotifyCenterChanged();
}

// The item stays unread until the server has answered without a message; a failed request changes
// nothing locally.
void LocalCacheNotifyCenter::clearNotifyCenterItemUnread(const std::string& notifyId)
{
    if (notifyId.empty())
        return;
    std::shared_ptr<NotifyCenterItem> item;
    std::string version;
    const bool unread = allNotifyCenterItems_.withLock([&](const Items& list) {
        for (const auto& candidate : list)
            if (candidate->notifyId() == notifyId) {
                item = candidate;
                break;
            }
        // An unknown item, or one already read, needs no request.
        if (!item || item->unread() == 0)
            return false;
        version = item->version();
        return true;
    });
    if (!unread)
        return;
    const Json params = { { "id", notifyId }, { "status", "4" }, { "version", version } };
    apiRequest(subjectApi(notifyId), ApiRequestMethod::PUT, params,
        [this, item](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (!message)
                markRead({ item });
        });
}

void LocalCacheNotifyCenter::clearNotifyCenterItemsUnread(const std::vector<std::string>& notifyIds)
{
    if (notifyIds.empty())
        return;
    const auto wanted = setOf(notifyIds);
    const Items collected = allNotifyCenterItems_.withLock([&](const Items& list) {
        Items found;
        for (const auto& item : list)
            if (wanted.count(item->notifyId()))
                found.push_back(item);
        return found;
    });
    if (collected.empty())
        return;
    // The server gets the ids as they were given, including those without a listed item; only the
    // collected items are marked here.
    const Json params = { { "idList", notifyIds }, { "status", "4" } };
    apiRequest("subject/chats/batch", ApiRequestMethod::PUT, params,
        [this, collected](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (!message)
                markRead(collected);
        });
}

void LocalCacheNotifyCenter::clearAllNotifyItemsUnread()
{
    // Collected before the request goes out, so an item that arrives meanwhile keeps its unread
    // count. The request is sent even when nothing in the list is unread.
    const Items collected = allNotifyCenterItems_.withLock([](const Items& list) {
        Items unread;
        for (const auto& item : list)
            if (item->unread() != 0)
                unread.push_back(item);
        return unread;
    });
    apiRequest("subject/chats/markallread", ApiRequestMethod::PUT, Json(),
        [this, collected](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (!message)
                markRead(collected);
        });
}

void LocalCacheNotifyCenter::deleteNotifyCenterItemById(const std::string& notifyId)
{
    const bool removed = allNotifyCenterItems_.withLock([&](Items& list) {
        auto found = std::find_if(list.begin(), list.end(),
            [&](const auto& item) { return item->notifyId() == notifyId; });
        if (found == list.end())
            return false;
        list.erase(found);
        return true;
    });
    // An id that is not in the list touches neither the table nor the server.
    if (!removed)
        return;
    if (notifyId.empty())
        return;
    removeNotifyCenterItemByID(notifyId);
    storeOf(*this).notifyNotifyCenterChanged();
    // The local delete stands whatever the server answers.
    apiRequest(subjectApi(notifyId), ApiRequestMethod::PUT, { { "id", notifyId }, { "status", "3" } }, nullptr);
}

void LocalCacheNotifyCenter::deleteNotifyCenterItems(const std::vector<std::string>& notifyIds)
{
    if (notifyIds.empty())
        return;
    const auto doomed = setOf(notifyIds);
    allNotifyCenterItems_.withLock([&](Items& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                       [&](const auto& item) { return doomed.count(item->notifyId()) > 0; }),
            list.end());
    });
    // Takes the ids as given, so a row whose item is missing from the list goes too. The deletes
    // share one transaction.
    removeNotifyCenterItems(notifyIds);
    storeOf(*this).notifyNotifyCenterChanged();
}

void LocalCacheNotifyCenter::deleteAllNotifyCenterItems()
{
    // Emptied first, so that whoever reacts to the notification finds no items.
    allNotifyCenterItems_.withLock([](Items& list) { list.clear(); });
    storeOf(*this).notifyNotifyCenterChanged();
    removeAllNotifyCenterItems();
}

void LocalCacheNotifyCenter::deleteAllReadedNotifyItems()
{
    allNotifyCenterItems_.withLock([](Items& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& item) { return item->unread() == 0; }),
            list.end());
    });
    removeAllReadedNotifyCenterItems();
    apiRequest("subject/chats/clearallread", ApiRequestMethod::PUT, Json(), nullptr);
    storeOf(*this).notifyNotifyCenterChanged();
}

// --- The table ---

std::vector<LocalCacheNotifyCenter::Row> LocalCacheNotifyCenter::rowsOf(const Items& items) const
{
    // For callers that do not hold the list's lock; mergeChanges, which does, calls rowsOfLocked
    // directly.
    return allNotifyCenterItems_.withLock([&](const Items&) { return rowsOfLocked(items); });
}

std::vector<LocalCacheNotifyCenter::Row> LocalCacheNotifyCenter::rowsOfLocked(const Items& items)
{
    std::vector<Row> rows;
    rows.reserve(items.size());
    for (const auto& item : items) {
        // Skipped items make the result shorter than the input, even empty, so callers must not
        // pair rows with items by position.
        if (!item || item->notifyId().empty())
            continue;
        // The values follow the field order of Row. Invalid UTF-8 in a text is replaced when
        // dumped; by default the JSON library would throw, and one bad title would stop the whole
        // merge.
        rows.push_back({ item->notifyId(), item->objectType(), item->tmUpdated(), item->unread(), item->status(),
            item->proxyForJson().dump(-1, ' ', false, Json::error_handler_t::replace) });
    }
    return rows;
}

bool LocalCacheNotifyCenter::writeRows(SqlDatabaseQueue* queue, const std::vector<Row>& rows,
                                       const std::vector<std::string>& removedIds)
{
    // Nothing to write is a success even without a queue. Rows without a queue are a failure,
    // which keeps the sync version where it was.
    if (rows.empty() && removedIds.empty())
        return true;
    if (!queue)
        return false;
    // Every row of the merge commits together or not at all.
    return queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& row : rows) {
            if (!db.execute(kUpdate, { row.objectType, row.tmUpdated, row.unread, row.status, row.json, row.notifyId }))
                return false;
            // No row hit by the update means the id is new: it gets its insert. For a known id the
            // count is above 0 and the update was all.
            if (db.changes() == 0
                && !db.execute(kInsert, { row.notifyId, row.objectType, row.tmUpdated, row.unread, row.status, row.json }))
                return false;
        }
        for (const auto& id : removedIds)
            if (!id.empty() && !db.execute(kDeleteOne, { id }))
                return false;
        return true;
    });
}

void LocalCacheNotifyCenter::insertNotifyCenterItem(const std::shared_ptr<NotifyCenterItem>& item)
{
    insertNotifyCenterItems({ item });
}

void LocalCacheNotifyCenter::insertNotifyCenterItems(const Items& items)
{
    const auto rows = rowsOf(items);
    // Ends here for items without ids, before the queue is asked for.
    if (!rows.empty())
        writeRows(storeOf(*this).notifyCenterdbQueue().get(), rows, {});
}

void LocalCacheNotifyCenter::removeNotifyCenterItemByID(const std::string& notifyId)
{
    if (notifyId.empty())
        return;
    storeOf(*this).inDatabase(LocalCache::Database::Notify,
        [&](SqlDatabase& db) { removeNotifyCenterItemByID(notifyId, db); });
}

void LocalCacheNotifyCenter::removeNotifyCenterItems(const std::vector<std::string>& notifyIds)
{
    if (!notifyIds.empty())
        writeRows(storeOf(*this).notifyCenterdbQueue().get(), {}, notifyIds);
}

void LocalCacheNotifyCenter::removeAllNotifyCenterItems()
{
    storeOf(*this).inDatabase(LocalCache::Database::Notify, [](SqlDatabase& db) { db.execute(kDeleteAll); });
}

void LocalCacheNotifyCenter::removeAllReadedNotifyCenterItems()
{
    storeOf(*this).inDatabase(LocalCache::Database::Notify, [](SqlDatabase& db) { db.execute(kDeleteRead); });
}

Items LocalCacheNotifyCenter::queryAllNotifyCenterItems()
{
    // Only the rows' texts are read in the queue's turn; the items are built
    // after it, so that a list of thousands keeps the queue from no other
    // operation for longer than the reading.
    std::vector<std::string> texts;
    storeOf(*this).inDatabase(LocalCache::Database::Notify, [&](SqlDatabase& db) {
        db.query(kSelectAllTexts, {}, [&](const SqlRow& row) {
            texts.push_back(row.text(0));
            return true;
        });
    });
    Items items;
    items.reserve(texts.size());
    // A row whose text cannot be used is left out of the list but stays in the table.
    for (const auto& text : texts)
        if (auto item = itemOfText(text))
            items.push_back(std::move(item));
    return items;
}

std::shared_ptr<NotifyCenterItem> LocalCacheNotifyCenter::notifyCenterItemWithID(const std::string& notifyId)
{
    std::shared_ptr<NotifyCenterItem> item;
    storeOf(*this).inDatabase(LocalCache::Database::Notify, [&](SqlDatabase& db) {
        auto rows = db.queryRows(kSelectOne, { notifyId });
        if (!rows.empty())
            item = toNotifyCenterItem(rows.front());
    });
    return item;
}

bool LocalCacheNotifyCenter::insertNotifyCenterItem(const std::shared_ptr<NotifyCenterItem>& item, SqlDatabase& db)
{
    // This takes the list's lock inside the caller's database turn. Code holding that lock must
    // therefore not wait for the database, or the two could block each other.
    const auto rows = rowsOf({ item });
    if (rows.empty())
        return false;
    const auto& row = rows.front();
    // Delete and insert are two statements; only a transaction of the caller makes them one step.
    return removeNotifyCenterItemByID(row.notifyId, db)
        && db.execute(kInsert, { row.notifyId, row.objectType, row.tmUpdated, row.unread, row.status, row.json });
}

bool LocalCacheNotifyCenter::removeNotifyCenterItemByID(const std::string& notifyId, SqlDatabase& db)
{
    // An empty id gives false, just like a failed delete, and so stops an insert that depends on
    // it.
    return !notifyId.empty() && db.execute(kDeleteOne, { notifyId });
}

bool LocalCacheNotifyCenter::isNotifyCenterItem(const std::string& notifyId, SqlDatabase& db)
{
    return db.queryText(kExists, { notifyId }).has_value();
}

std::shared_ptr<NotifyCenterItem> LocalCacheNotifyCenter::toNotifyCenterItem(const Json& row)
{
    return itemOfText(jsonStringAtPath(row, "JSON"));
}

std::uint64_t LocalCacheNotifyCenter::getPullNotifyStatus() const
{
    return static_cast<const LocalCache&>(*this)._pullNotifyResult();
}

// --- Closing ---

void LocalCacheNotifyCenter::dropAllNotifyCenterItems()
{
    // Clearing and counting up share one lock. A load or merge still under way either finished its
    // change before, and is cleared with the rest, or finds a new session and leaves the list
    // alone.
    allNotifyCenterItems_.withLock([this](Items& list) {
        list.clear();
        ++session_;
    });
}

void LocalCacheNotifyCenter::resetNotifyCenterFlags()
{
    // With both flags down no sync starts until the next load from the table has ended.
    bPullingAllNotifyItems_ = false;
    notifyCenterItemsLoadedFromDB_ = false;
}
