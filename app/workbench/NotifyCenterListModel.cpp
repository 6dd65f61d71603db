/*
 * Keeps the rows of the notification list in allData_, narrowed by filter_, and carries out the
 * list's delete and mark-read actions. Rows come from the store through rebuild, or are patched by
 * applyMergedChanges, which returns false when only a rebuild can give the right order or content.
 * Deleting and marking read write to the store alone; allData_ stays as it was until one of those
 * two runs. A delete that needs a question is remembered in pendingDeleteId_ until
 * confirmPendingDelete takes it.
 */
#include "workbench/NotifyCenterListModel.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "store/LocalCache.h"
#include "workbench/NotifyCenterGroups.h"
#include "workbench/NotifyCenterItem.h"

// Applies the same rules as keeps, but to a whole list and with its order kept; a change to one
// belongs in the other too.
NotifyCenterListModel::Items NotifyCenterListModel::filtered(const Items& storeItems, const Filter& filter)
{
    Items kept;
    if (filter.hideReadItems && filter.hideUnreadItems)
        return kept;
    // Only a starting capacity: a narrowed list begins at 64 and grows if it must.
    kept.reserve(filter.hideReadItems || filter.passthroughObjectTypes ? 64 : storeItems.size());
    for (const auto& item : storeItems) {
        if (!item || NotifyCenterGroups::isHiddenSubject(*item))
            continue;
        // An unset type set lets every type through, while one that is set but empty lets none
        // through.
        if (filter.passthroughObjectTypes && !filter.passthroughObjectTypes->count(item->objectType()))
            continue;
        if (filter.hideReadItems && item->unread() == 0)
            continue;
        if (filter.hideUnreadItems && item->unread() != 0)
            continue;
        kept.push_back(item);
    }
    return kept;
}

void NotifyCenterListModel::rebuild()
{
    auto& store = LocalCache::instance();
    // A narrowed list that already has rows re-reads just those subjects and does not apply the
    // filter again. With read subjects hidden, a row read meanwhile therefore stays in place, and
    // new subjects do not join until the list is empty and the query below runs.
    if (!allData_.empty() && filter_.passthroughObjectTypes && !filter_.passthroughObjectTypes->empty()) {
        std::vector<std::string> ids;
        ids.reserve(allData_.size());
        for (const auto& item : allData_)
            ids.push_back(item->notifyId());
        allData_ = store.getLocalNotifyCenterItemsWithIDs(ids);
        return;
    }
    if (filter_.hideReadItems && filter_.hideUnreadItems) {
        allData_.clear();
        return;
    }
    allData_ = store.getLocalNotifyCenterItemsWhere([this](const NotifyCenterItem& item) { return keeps(item); });
}

// Does not look at the deleted status; applyMergedChanges tests that itself.
bool NotifyCenterListModel::keeps(const NotifyCenterItem& item) const
{
    if (filter_.hideReadItems && filter_.hideUnreadItems)
        return false;
    if (NotifyCenterGroups::isHiddenSubject(item))
        return false;
    if (filter_.passthroughObjectTypes && !filter_.passthroughObjectTypes->count(item.objectType()))
        return false;
    if (filter_.hideReadItems && item.unread() == 0)
        return false;
    if (filter_.hideUnreadItems && item.unread() != 0)
        return false;
    return true;
}

// Returns true when allData_ matches the changes, false when the caller must rebuild.
bool NotifyCenterListModel::applyMergedChanges(const Items& changes)
{
    // A narrowed list refreshes only the subjects it shows, with rules of its
    // own: rebuild it.
    if (filter_.passthroughObjectTypes && !filter_.passthroughObjectTypes->empty())
        return false;
    std::vector<std::shared_ptr<NotifyCenterItem>> last;
    std::unordered_map<std::string, std::size_t> slotOf;
    for (const auto& item : changes) {
        if (!item || item->notifyId().empty())
            continue;
        // Only these make the store's copy exactly the item merged (or none).
        const auto status = item->status();
        if (status != NotifyCenterItem::kStatusCreated && status != NotifyCenterItem::kStatusUpdated
            && status != NotifyCenterItem::kStatusUnreadChanged && status != NotifyCenterItem::kStatusDeleted)
            return false;
        // Keeps one entry per subject, the latest change at the place of the first: A1, B1, A2
        // becomes A2, B1.
        auto [slot, added] = slotOf.emplace(item->notifyId(), last.size());
        if (added)
            last.push_back(item);
        else
            last[slot->second] = item;
    }
    // Each subject costs a scan of the rows, so larger batches are left to a rebuild.
    if (last.size() > 8)
        return false;
    // Changed in place: when this gives up half way the caller rebuilds.
    Items& rows = allData_;
    // The binary searches below need the rows ordered newest first by this same rule.
    const auto newer = [](const std::shared_ptr<NotifyCenterItem>& a, const std::shared_ptr<NotifyCenterItem>& b) {
        return a->tmUpdated() > b->tmUpdated();
    };
    for (const auto& item : last) {
        std::optional<std::size_t> was;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->notifyId() == item->notifyId()) {
                was = i;
                break;
            }
        const bool shown = item->status() != NotifyCenterItem::kStatusDeleted && keeps(*item);
        if (was && shown && rows[*was]->tmUpdated() == item->tmUpdated()) {
            // Same time: the store left it where it was.
            rows[*was] = item;
            continue;
        }
        // The old copy goes before the new place is sought; otherwise a subject with a new time
        // would be listed twice.
        if (was)
            rows.erase(rows.begin() + std::ptrdiff_t(*was));
        if (!shown)
            continue;
        // The bounds differ only if a row has the same time. Among 90, 70, 50 a new 60 gives
        // position 2 twice and goes there; a new 70 gives 1 and 2, so the order is unknown.
        const auto from = std::lower_bound(rows.begin(), rows.end(), item, newer);
        const auto to = std::upper_bound(rows.begin(), rows.end(), item, newer);
        // Among rows of the same time only the store knows the order.
        if (from != to)
            return false;
        rows.insert(from, item);
    }
    return true;
}

NotifyCenterListModel::DeleteOutcome NotifyCenterListModel::deleteAtRow(std::size_t row, bool prompt)
{
    if (row >= allData_.size())
        return DeleteOutcome::Ignored;
    const auto& item = allData_[row];
    if (item->unread() > 0 && prompt) {
        // Remembers the id, not the row number, since rows can move while the question is open. A
        // second question replaces the first.
        pendingDeleteId_ = item->notifyId();
        return DeleteOutcome::AskFirst;
    }
    LocalCache::instance().deleteNotifyCenterItemById(item->notifyId());
    return DeleteOutcome::Deleted;
}

bool NotifyCenterListModel::confirmPendingDelete()
{
    // Taken and cleared in one step, so one answer deletes at most one subject and a repeated
    // confirm returns false.
    const auto id = std::exchange(pendingDeleteId_, std::nullopt);
    if (!id)
        return false;
    auto& store = LocalCache::instance();
    // The subject may have gone (deleted on another device, synced away)
    // while the question was open: then there is nothing to delete.
    if (store.getLocalNotifyCenterItemsWithIDs({ *id }).empty())
        return false;
    store.deleteNotifyCenterItemById(*id);
    return true;
}

void NotifyCenterListModel::deleteAllShownRead()
{
    // Goes by the rows in allData_, so read subjects the filter keeps out are not deleted.
    std::vector<std::string> ids;
    for (const auto& item : allData_)
        if (item->unread() == 0)
            ids.push_back(item->notifyId());
    if (!ids.empty())
        LocalCache::instance().deleteNotifyCenterItems(ids);
}

void NotifyCenterListModel::markAllRead()
{
    auto& store = LocalCache::instance();
    // Without a type set the whole store is cleared, including subjects this list does not show;
    // with one, only the unread rows shown are.
    if (!filter_.passthroughObjectTypes) {
        store.clearAllNotifyItemsUnread();
        return;
    }
    std::vector<std::string> ids;
    for (const auto& item : allData_)
        if (item->unread() > 0)
            ids.push_back(item->notifyId());
    if (!ids.empty())
        store.clearNotifyCenterItemsUnread(ids);
}

std::optional<std::string> NotifyCenterListModel::destructiveSheetButton() const
{
    // Left out only when the list shows unread subjects alone, where there would be no read row to
    // delete.
    if (filter_.hideUnreadItems || !filter_.hideReadItems)
        return std::string(kDeleteReadTitle);
    return std::nullopt;
}

std::optional<std::string> NotifyCenterListModel::otherSheetButton() const
{
    // A list of read subjects has nothing to mark.
    if (filter_.hideUnreadItems)
        return std::nullopt;
    return std::string(kMarkAllReadTitle);
}
