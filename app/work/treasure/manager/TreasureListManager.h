#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class TreasureItem;

// The favourites a list screen has loaded so far, newest first, 25 a page
// through the store. A reply for a page that is no longer the next one
// (another load answered first) is dropped, and a favourite already held
// is never appended again, so overlapping loads show each favourite once.
// Main thread.
class TreasureListManager {
public:
    static constexpr std::int64_t kPageSize = 25;
    using ListDone = std::function<void(const std::vector<std::shared_ptr<TreasureItem>>& list, const std::optional<std::string>& message)>;
    using DeleteDone = std::function<void(const std::optional<std::string>& message)>;

    TreasureListManager() = default;
    TreasureListManager(const TreasureListManager&) = delete;
    TreasureListManager& operator=(const TreasureListManager&) = delete;

    const std::vector<std::shared_ptr<TreasureItem>>& treasureList() const { return treasureList_; }
    bool hasMoreData() const { return hasMoreData_; }

    // Requests the next page. A failed first page shows the cached one; a
    // failed later page appends nothing and keeps `hasMoreData`, so the next
    // scroll asks again.
    void loadMoreWithDoneBlock(ListDone done);

    // The favourite leaves the list at once and the server is asked; when
    // it refuses, the favourite comes back at its place and the handler
    // hears the message.
    void deleteItemAtRow(std::size_t row, DeleteDone done);
    void deleteItemOfId(const std::string& treasureId, DeleteDone done);
    void deleteItemOfId(const std::string& treasureId, std::size_t row, DeleteDone done);
    void actuallyDeleteItem(const std::shared_ptr<TreasureItem>& item, DeleteDone done);

private:
    void takePage(std::size_t offset, const std::optional<std::string>& message, const std::vector<std::shared_ptr<TreasureItem>>& items,
                  std::size_t elements, const ListDone& done);

    std::vector<std::shared_ptr<TreasureItem>> treasureList_;
    // The ids of `treasureList_`, kept in step with it, so that a page
    // landing on a long list checks each favourite once, not against every
    // one held.
    std::unordered_set<std::string> heldIds_;
    bool hasMoreData_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
