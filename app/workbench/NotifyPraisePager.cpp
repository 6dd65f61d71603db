/*
 * Loads the likes list page by page and keeps the rows: a request claims its offset, and the reply
 * releases it, then either extends the list or is dropped before the callbacks run.
 */
#include "workbench/NotifyPraisePager.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"

void NotifyPraisePager::requestComments()
{
    if (isRefresh_) {
        // The old rows stay until the new first page arrives, so a failed refresh leaves them on
        // screen.
        page_ = 0;
        isRefresh_ = false;
    }
    const std::int64_t offset = page_ * kPageSize;
    if (!inFlight_.insert(offset).second)
        return;
    std::weak_ptr<NotifyPraisePager> weak = weak_from_this();
    apiRequest(kApi, ApiRequestMethod::GET,
        { { "offset", std::to_string(offset) }, { "limit", std::to_string(kPageSize) } },
        [weak, offset](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (auto self = weak.lock())
                self->didReceive(offset, data, message.has_value());
        });
}

void NotifyPraisePager::didReceive(std::int64_t offset, const Json& data, bool failed)
{
    inFlight_.erase(offset);
    // Only the page in line is taken: an earlier page arriving again, or a
    // later one asked before a refresh started over, would duplicate rows.
    if (!failed && offset == page_ * kPageSize) {
        const Json items = jsonArrayAtPath(data, "items");
        // A full page means there may be more: 25 items keep the load-more row, 24 end it.
        hasMoreData_ = items.size() > kPageSize - 1;
        if (page_ == 0)
            allData_ = Json::array();
        for (const auto& item : items)
            allData_.push_back(item);
        ++page_;
        if (onChanged)
            onChanged();
    }
    if (onEnded)
        onEnded();
}
