#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class QZWorkViewItem;

// The feed loader of one objectType ("105" share posts, "104"
// announcements): fetches pages of 25 from the server into the store's list
// rows and always shows what it reads back from the store, so a feed opens
// on its stored list and a repeated post shows once. Every entry point is
// called on the main thread; the store work and parsing run on the global
// queue and the new list is installed on the main thread as a whole.
class QZWorkViewManager : public std::enable_shared_from_this<QZWorkViewManager> {
public:
    using DoneBlock = std::function<void()>;
    using ItemList = std::vector<std::shared_ptr<QZWorkViewItem>>;

    static constexpr int kFetchOnceCount = 25;
    // The message box's time for a failed load.
    static constexpr double kFailureMessageSeconds = 2;

    static std::shared_ptr<QZWorkViewManager> initWithType(const std::string& activityType);
    // "posts" for "105", "announcements" for "104", nothing for another type.
    static std::optional<std::string> dataListApiForActivityType(const std::string& activityType);

    QZWorkViewManager(const QZWorkViewManager&) = delete;
    QZWorkViewManager& operator=(const QZWorkViewManager&) = delete;

    // --- Loads (the done block always runs, on the main thread) ---
    // The list rebuilt from the store.
    void requestDataFromDBWithDoneBlock(DoneBlock done);
    // Hard: the first page again, the list restarted; else the next page.
    void requestDataFromServerHard(bool hard, DoneBlock done);
    // The step both share: the received items (absent for a store load or a
    // reply without an "items" list) go into the store, then the list is
    // read back from its first row.
    void handleWithJsonString(const std::optional<Json>& items, bool hard, bool isRemote, DoneBlock done);

    // --- Changes of shown items ---
    // Clears every unread mark now; the rows are rewritten in the background.
    void clearAllItemsUnread();
    void syncItemToCache(const std::shared_ptr<QZWorkViewItem>& item);
    void syncItemsToCache(const ItemList& items);
    // Item dictionaries; anything else in the list is skipped.
    void syncItemsToCache(const Json& dictionaries);
    void removeItemAt(std::size_t index, bool syncToCache);
    // By id, wherever the item stands now: a refresh between a detail's
    // deletion and the row's removal moves the rows. False when no item has it.
    bool removeItemWithId(const std::string& itemId, bool syncToCache);
    std::optional<std::size_t> indexOfItemWithId(const std::string& itemId) const;

    const std::string& activityType() const { return activityType_; }
    const std::optional<std::string>& dataListApi() const { return dataListApi_; }
    const ItemList& workArray() const { return workArray_; }
    int fetchOnceCount() const { return fetchOnceCount_; }
    bool hasMoreData() const { return hasMoreData_; }
    bool loading() const { return loading_; }

private:
    explicit QZWorkViewManager(std::string activityType);
    // A load asked for while another runs: its done block still runs, and a
    // hard server load waits for the running one and then runs.
    bool deferWhileLoading(bool hardServerLoad, DoneBlock& done);
    // The running load is over: its done block runs, then a waiting hard load starts.
    void finishLoad(const DoneBlock& done);
    void updateStoredRows(Json dictionaries) const;

    std::string activityType_;
    std::optional<std::string> dataListApi_;
    ItemList workArray_;
    int fetchOnceCount_ = kFetchOnceCount;
    bool hasMoreData_ = false;
    bool loading_ = false;
    bool hardLoadWaiting_ = false;
    std::vector<DoneBlock> waitingDoneBlocks_;
};
