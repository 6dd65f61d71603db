#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "platform/foundation/Json.h"

// The pages of the likes page: GET "notifications/subject/like" 25 at a time,
// appended in server order, or the first page again after a refresh.
//
// The load-more row asks on every display, so a page may be asked while it is
// on its way and may arrive twice: one request per offset is in flight, and
// only the reply for the next page in line is taken (a page already taken, or
// one asked before a refresh, is dropped). Main thread.
class NotifyPraisePager : public std::enable_shared_from_this<NotifyPraisePager> {
public:
    static constexpr int kPageSize = 25;
    static constexpr const char* kApi = "notifications/subject/like";

    static std::shared_ptr<NotifyPraisePager> create() { return std::make_shared<NotifyPraisePager>(); }

    // The next page, or the first after refresh(). Nothing is sent when that
    // offset is already on its way.
    void requestComments();
    // The next request starts from the first page again.
    void refresh() { isRefresh_ = true; }

    const Json& allData() const { return allData_; }
    std::int64_t page() const { return page_; }
    bool hasMoreData() const { return hasMoreData_; }
    bool isInFlight(std::int64_t offset) const { return inFlight_.count(offset) > 0; }

    // After each reply taken (rows changed).
    std::function<void()> onChanged;
    // After every reply, taken, dropped or failed (spinner and header close).
    std::function<void()> onEnded;

private:
    void didReceive(std::int64_t offset, const Json& data, bool failed);

    Json allData_ = Json::array();
    std::int64_t page_ = 0;
    bool hasMoreData_ = false;
    bool isRefresh_ = false;
    std::set<std::int64_t> inFlight_;
};
