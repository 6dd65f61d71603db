#include "workbench/NotifyCenterListModel.h"

#include <utility>

#include "store/LocalCache.h"
#include "workbench/NotifyCenterGroups.h"
#include "workbench/NotifyCenterItem.h"

NotifyCenterListModel::Items NotifyCenterListModel::filtered(const Items& storeItems, const Filter& filter)
{
    Items kept;
    if (filter.hideReadItems && filter.hideUnreadItems)
        return kept;
    kept.reserve(filter.hideReadItems || filter.passthroughObjectTypes ? 64 : storeItems.size());
    for (const auto& item : storeItems) {
        if (!item || NotifyCenterGroups::isHiddenSubject(*item))
            continue;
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
    if (!allData_.empty() && filter_.passthroughObjectTypes && !filter_.passthroughObjectTypes->empty()) {
        std::vector<std::string> ids;
        ids.reserve(allData_.size());
        for (const auto& item : allData_)
            ids.push_back(item->notifyId());
        allData_ = store.getLocalNotifyCenterItemsWithIDs(ids);
        return;
    }
    allData_ = filtered(store.getAllLocalNotifyCenterItems(), filter_);
}

NotifyCenterListModel::DeleteOutcome NotifyCenterListModel::deleteAtRow(std::size_t row, bool prompt)
{
    if (row >= allData_.size())
        return DeleteOutcome::Ignored;
    const auto& item = allData_[row];
    if (item->unread() > 0 && prompt) {
        pendingDeleteId_ = item->notifyId();
        return DeleteOutcome::AskFirst;
    }
    LocalCache::instance().deleteNotifyCenterItemById(item->notifyId());
    return DeleteOutcome::Deleted;
}

bool NotifyCenterListModel::confirmPendingDelete()
{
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
    if (filter_.hideUnreadItems || !filter_.hideReadItems)
        return std::string(kDeleteReadTitle);
    return std::nullopt;
}

std::optional<std::string> NotifyCenterListModel::otherSheetButton() const
{
    if (filter_.hideUnreadItems)
        return std::nullopt;
    return std::string(kMarkAllReadTitle);
}
