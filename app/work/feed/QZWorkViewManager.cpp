/*
 * Loads one type of feed page by page and keeps its list in step with the local store. A server
 * reply is first written to the store on a background queue; the list is then read back from
 * there, built into items and swapped in on the main queue. loading_ lets one load run at a time:
 * deferWhileLoading turns later calls away or makes them wait, and finishLoad frees the flag and
 * starts a waiting refresh. Changes made to items on the main thread return to the store through
 * updateStoredRows.
 */
#include "work/feed/QZWorkViewManager.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/DispatchQueue.h"
#include "store/LocalCache.h"
#include "work/feed/QZWorkViewItem.h"

// The object must be owned by a shared_ptr, because the loads call weak_from_this and would
// otherwise get an empty pointer and drop their results.
std::shared_ptr<QZWorkViewManager> QZWorkViewManager::initWithType(const std::string& activityType)
{
    return std::shared_ptr<QZWorkViewManager>(new QZWorkViewManager(activityType));
}

// The parameter has been moved from by the time the list name is worked out, so the member is read
// instead; activityType_ must therefore be declared before dataListApi_.
QZWorkViewManager::QZWorkViewManager(std::string activityType)
    : activityType_(std::move(activityType))
    , dataListApi_(dataListApiForActivityType(activityType_))
{
}

// The name is both the request path and the key of the rows in the store. For other types there is
// none, and loads and store writes then do nothing beyond running the caller's block.
std::optional<std::string> QZWorkViewManager::dataListApiForActivityType(const std::string& activityType)
{
    if (activityType == "104")
        return std::string("announcements");
    if (activityType == "105")
        return std::string("posts");
    return std::nullopt;
}

// True means the caller must stop, and done may then have been moved away. On false done is
// untouched and still the caller's to run.
bool QZWorkViewManager::deferWhileLoading(bool hardServerLoad, DoneBlock& done)
{
    if (!loading_)
        return false;
    if (hardServerLoad) {
        // A pull-to-refresh during a next page is not lost: it runs once
        // the page is in, and its indicator stops when it ends.
        hardLoadWaiting_ = true;
        if (done)
            waitingDoneBlocks_.push_back(std::move(done));
    } else if (done) {
        // The running load brings the list anyway; the caller's indicator
        // must not spin for ever.
        platform::DispatchQueue::main().async(std::move(done));
    }
    return true;
}

void QZWorkViewManager::finishLoad(const DoneBlock& done)
{
    // Cleared before done runs, so that done may start a load of its own. If it does, loading_ is
    // true again and the waiting refresh stays queued until that load ends.
    loading_ = false;
    if (done)
        done();
    if (!hardLoadWaiting_ || loading_)
        return;
    hardLoadWaiting_ = false;
    // The waiting blocks are taken out before the new request starts. Two pulls during one page
    // thus lead to a single request from offset 0, and both blocks run when it ends.
    auto blocks = std::move(waitingDoneBlocks_);
    waitingDoneBlocks_.clear();
    requestDataFromServerHard(true, [blocks = std::move(blocks)] {
        for (const auto& block : blocks)
            block();
    });
}

void QZWorkViewManager::requestDataFromServerHard(bool hard, DoneBlock done)
{
    if (deferWhileLoading(hard, done))
        return;
    if (!dataListApi_) {
        // Run through the queue rather than directly, so done comes after this call has returned,
        // as it does with a real load.
        if (done)
            platform::DispatchQueue::main().async(std::move(done));
        return;
    }
    loading_ = true;
    // A next page starts after the rows in the list: with 40 of them the offset is 40, while a
    // hard load starts again at 0.
    const std::size_t offset = hard ? 0 : workArray_.size();
    const Json params { { "offset", std::to_string(offset) }, { "limit", std::to_string(fetchOnceCount_) } };
    // The request does not keep the manager alive. If it is gone when the reply comes, the reply
    // is dropped and done is not called.
    std::weak_ptr<QZWorkViewManager> weak = weak_from_this();
    apiRequest(*dataListApi_, ApiRequestMethod::GET, params,
        [weak, hard, done = std::move(done)](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self)
                return;
            if (message) {
                // A failed request leaves both the list and the store as they were, but still has
                // to pass through finishLoad or no later load could start.
                AlertBox::showMessage(*message, kFailureMessageSeconds);
                self->finishLoad(done);
                return;
            }
            std::optional<Json> items;
            if (data.is_object())
                if (auto it = data.find("items"); it != data.end() && it->is_array())
                    items = *it;
            self->handleWithJsonString(items, hard, true, done);
        });
}

void QZWorkViewManager::requestDataFromDBWithDoneBlock(DoneBlock done)
{
    if (deferWhileLoading(false, done))
        return;
    loading_ = true;
    // No items and not remote, so the store is only read. On an empty list this brings the first
    // page, later one page more than is shown.
    handleWithJsonString(std::nullopt, false, false, std::move(done));
}

void QZWorkViewManager::handleWithJsonString(const std::optional<Json>& items, bool hard, bool isRemote, DoneBlock done)
{
    loading_ = true;
    if (!dataListApi_) {
        finishLoad(done);
        return;
    }
    const std::size_t base = hard ? 0 : workArray_.size();
    // The whole list is read again, not just the new page: with 40 rows shown and a page of 20 the
    // limit is 60. The size is taken here because workArray_ belongs to the main thread.
    const std::size_t limit = base + static_cast<std::size_t>(fetchOnceCount_);
    const std::string api = *dataListApi_;
    const std::string type = activityType_;
    std::weak_ptr<QZWorkViewManager> weak = weak_from_this();
    platform::DispatchQueue::global().async([weak, items, hard, isRemote, limit, api, type, done = std::move(done)] {
        auto& store = LocalCache::instance();
        // Only a reply that holds a list replaces the stored first page; a
        // reply without one keeps what the feed showed.
        if (items && hard)
            store.removeMyListItems(api, std::nullopt);
        // Must follow the removal above, or a hard load would wipe the rows it has just stored.
        if (items && isRemote)
            store.insertMyListItems(api, std::nullopt, *items);
        Json rows = store.queryMyListItems(api, std::nullopt, 0, static_cast<std::int32_t>(limit));
        // A full result suggests there is more: 60 rows for a limit of 60 give true, 59 give
        // false. If the feed ends exactly there, the next load finds fewer rows than its limit and
        // sets false.
        const bool more = rows.is_array() && rows.size() >= limit;
        // Each load makes new item objects even for rows already shown, so a pointer kept from
        // before is no longer in the list; indexOfItemWithId finds the row again.
        auto built = std::make_shared<ItemList>();
        if (rows.is_array()) {
            built->reserve(rows.size());
            // The rows are read once: their lists move into the items.
            for (auto& row : rows) {
                built->push_back(std::make_shared<QZWorkViewItem>(std::move(row)));
                // Set after construction so that it replaces whatever type the row carried;
                // contentExplained chooses the text by it.
                built->back()->setObjectType(type);
            }
        }
        platform::DispatchQueue::main().async([weak, built, more, done] {
            auto self = weak.lock();
            if (!self)
                return;
            self->hasMoreData_ = more;
            // After the swap built holds the old list. The lambda is not mutable, so the capture
            // below copies the pointer, and it is the clear call that lets the items go in the
            // background.
            std::swap(self->workArray_, *built);
            // The list replaced may hold a thousand items: they are let go
            // off the main thread.
            platform::DispatchQueue::global().async([old = std::move(built)] { old->clear(); });
            self->finishLoad(done);
        });
    });
}

// Takes finished dictionaries instead of items, so the background block never reads an item that
// the main thread may be changing.
void QZWorkViewManager::updateStoredRows(Json dictionaries) const
{
    if (!dataListApi_ || dictionaries.empty())
        return;
    platform::DispatchQueue::global().async([api = *dataListApi_, dictionaries = std::move(dictionaries)] {
        LocalCache::instance().updateMyListItems(api, std::nullopt, dictionaries);
    });
}

void QZWorkViewManager::clearAllItemsUnread()
{
    // The items belong to the main thread: the marks are cleared here and
    // only the rows' rewrite goes to the background.
    Json changed = Json::array();
    for (const auto& item : workArray_) {
        if (!item->unread())
            continue;
        // Cleared before rawData is taken, so the stored row gets "0".
        item->setUnread(false);
        changed.push_back(item->rawData());
    }
    updateStoredRows(std::move(changed));
}

void QZWorkViewManager::syncItemToCache(const std::shared_ptr<QZWorkViewItem>& item)
{
    syncItemsToCache(ItemList { item });
}

void QZWorkViewManager::syncItemsToCache(const ItemList& items)
{
    Json dictionaries = Json::array();
    for (const auto& item : items)
        if (item)
            dictionaries.push_back(item->rawData());
    updateStoredRows(std::move(dictionaries));
}

// Elements that are not objects are skipped, and anything but an array results in no write.
void QZWorkViewManager::syncItemsToCache(const Json& dictionaries)
{
    Json taken = Json::array();
    if (dictionaries.is_array())
        for (const auto& element : dictionaries)
            if (element.is_object())
                taken.push_back(element);
    updateStoredRows(std::move(taken));
}

void QZWorkViewManager::removeItemAt(std::size_t index, bool syncToCache)
{
    if (index >= workArray_.size())
        return;
    // The stored row goes first, while the item is still there to give its id. Without syncToCache
    // the row stays in the store, and a later load can bring it back.
    if (syncToCache && dataListApi_)
        LocalCache::instance().removeMyListItemByWorkId(workArray_[index]->itemId(), *dataListApi_, std::nullopt);
    // Later items move down by one, so indexes taken earlier no longer fit. The offset of the next
    // page shrinks too, from 40 to 39.
    workArray_.erase(workArray_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<std::size_t> QZWorkViewManager::indexOfItemWithId(const std::string& itemId) const
{
    // An empty id would match any item that came without one, so it finds nothing.
    if (itemId.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < workArray_.size(); ++i)
        if (workArray_[i]->itemId() == itemId)
            return i;
    return std::nullopt;
}

bool QZWorkViewManager::removeItemWithId(const std::string& itemId, bool syncToCache)
{
    const auto index = indexOfItemWithId(itemId);
    // When the list does not hold the id, the store is left alone as well, even with syncToCache.
    if (!index)
        return false;
    removeItemAt(*index, syncToCache);
    return true;
}
