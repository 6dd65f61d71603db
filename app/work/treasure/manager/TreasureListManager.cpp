/*
 * Keeps the loaded favourites and a set of their ids, and changes both together as pages arrive
 * and favourites are deleted. A load asks the store for the page starting at the current list
 * size, and takePage merges the reply if the size is still the same. The delete methods all end in
 * actuallyDeleteItem, which removes first and restores on a refusal.
 */
#include "work/treasure/manager/TreasureListManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/manager/TreasureStore.h"

void TreasureListManager::loadMoreWithDoneBlock(ListDone done)
{
    const std::size_t offset = treasureList_.size();
    // The reply holds a bare `this`. alive_ dies with the manager, so an expired token means no
    // member may be touched.
    std::weak_ptr<bool> alive = alive_;
    TreasureStore::currentStore().queryServerListFrom(std::int64_t(offset), kPageSize,
        [this, alive, offset, done = std::move(done)](const std::optional<Json>& items, const std::optional<std::string>& message) {
            if (alive.expired())
                return;
            // Counts the raw entries, not the favourites added. A page of 25 with two already held
            // adds 23 and still counts as full; 24 entries mean the end.
            const std::size_t elements = items && items->is_array() ? items->size() : 0;
            takePage(offset, message, items ? TreasureItem::treasuresWithDictionaries(*items) : std::vector<std::shared_ptr<TreasureItem>> {},
                     elements, done);
        });
}

void TreasureListManager::takePage(std::size_t offset, const std::optional<std::string>& message,
                                   const std::vector<std::shared_ptr<TreasureItem>>& items, std::size_t elements, const ListDone& done)
{
    // Another load of this offset answered first.
    if (treasureList_.size() != offset)
        return;
    for (const auto& item : items)
        if (heldIds_.insert(item->treasureId()).second)
            treasureList_.push_back(item);
    // A failed later page keeps the row that asks again; any answered
    // page (the cached first page included) decides by its size.
    if (!message || offset == 0)
        hasMoreData_ = elements >= std::size_t(kPageSize);
    // The handler gets the whole list, not just the new page, and a message can come together with
    // cached favourites.
    if (done)
        done(treasureList_, message);
}

void TreasureListManager::deleteItemAtRow(std::size_t row, DeleteDone done)
{
    // A row out of range does nothing, and `done` is not called.
    if (row >= treasureList_.size())
        return;
    actuallyDeleteItem(treasureList_[row], std::move(done));
}

void TreasureListManager::deleteItemOfId(const std::string& treasureId, DeleteDone done)
{
    const auto found = std::find_if(treasureList_.begin(), treasureList_.end(),
                                    [&](const auto& item) { return item->treasureId() == treasureId; });
    if (found != treasureList_.end())
        actuallyDeleteItem(*found, std::move(done));
}

// Deletes only if the row still holds this id, so a row that has shifted cannot remove another
// favourite.
void TreasureListManager::deleteItemOfId(const std::string& treasureId, std::size_t row, DeleteDone done)
{
    if (row < treasureList_.size() && treasureList_[row]->treasureId() == treasureId)
        actuallyDeleteItem(treasureList_[row], std::move(done));
}

void TreasureListManager::actuallyDeleteItem(const std::shared_ptr<TreasureItem>& given, DeleteDone done)
{
    // A copy: `given` may be an element of the list, which the erase moves.
    const std::shared_ptr<TreasureItem> item = given;
    const auto found = std::find(treasureList_.begin(), treasureList_.end(), item);
    if (found == treasureList_.end())
        return;
    // Taken before the erase, which invalidates `found`.
    const std::size_t row = std::size_t(found - treasureList_.begin());
    heldIds_.erase(item->treasureId());
    treasureList_.erase(found);
    std::weak_ptr<bool> alive = alive_;
    // A refusal puts the item back at its old row, capped at the list's end: row 7 in a list now 5
    // long becomes 5.
    TreasureStore::currentStore().deleteItemWithId(item->treasureId(),
        [this, alive, item, row, done = std::move(done)](const std::optional<std::string>& message) {
            if (alive.expired())
                return;
            // Back at its place, unless a page since brought the same
            // favourite again.
            if (message && heldIds_.insert(item->treasureId()).second)
                treasureList_.insert(treasureList_.begin() + std::ptrdiff_t(std::min(row, treasureList_.size())), item);
            if (done)
                done(message);
        });
}
