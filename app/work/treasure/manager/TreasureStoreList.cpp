#include "work/treasure/manager/TreasureStore.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/JsonParse.h"
#include "platform/net/QueryEncoding.h"
#include "work/treasure/manager/TreasureListManager.h"

std::shared_ptr<TreasureListManager> TreasureStore::oneListManager()
{
    return std::make_shared<TreasureListManager>();
}

void TreasureStore::queryServerListFrom(std::int64_t offset, std::int64_t limit,
                                        std::function<void(const std::optional<Json>&, const std::optional<std::string>&)> done)
{
    const Json params { { "offset", std::to_string(offset) }, { "limit", std::to_string(limit) } };
    apiRequest(kListPath, ApiRequestMethod::GET, params,
        [offset, limit, done = std::move(done)](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto& store = TreasureStore::currentStore();
            if (message) {
                // Only the first page has a stand-in: a later page that failed
                // brings nothing, rather than the first page again.
                if (done)
                    done(offset == 0 ? store.querySimpleCacheSync() : std::nullopt, message);
                return;
            }
            const Json items = jsonArrayAtPath(data, "items");
            store.saveToSimpleCache(items, offset, limit);
            if (done)
                done(items, std::nullopt);
        });
}

void TreasureStore::deleteItemWithId(const std::string& treasureId, std::function<void(const std::optional<std::string>&)> done)
{
    const std::string path = std::string("favorites/") + platform::percentEncode(treasureId);
    apiRequest(path, ApiRequestMethod::DELETE, Json::object(),
        [treasureId, done = std::move(done)](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // The cached page keeps the favourite until the server has
            // let it go.
            if (!message)
                TreasureStore::currentStore().deleteTreasureFromSimpleCacheWithTreasureId(treasureId);
            if (done)
                done(message);
        });
}

std::optional<Json> TreasureStore::querySimpleCacheSync() const
{
    const auto text = cachedValue(kCacheKey);
    if (!text || text->empty())
        return std::nullopt;
    Json items = platform::parseJson(*text);
    if (!items.is_array())
        return std::nullopt;
    return items;
}

void TreasureStore::saveToSimpleCache(const Json& items, std::int64_t start, std::int64_t)
{
    if (start != 0 || !items.is_array())
        return;
    setCachedValue(kCacheKey, items.dump());
}

void TreasureStore::deleteTreasureFromSimpleCacheWithTreasureId(const std::string& treasureId)
{
    auto items = querySimpleCacheSync();
    if (!items || treasureId.empty())
        return;
    for (std::size_t i = items->size(); i-- > 0;) {
        // The page keeps the items as the service sent them: an id may be a
        // number there ("id": 123), read by the list as its text "123".
        const Json& item = (*items)[i];
        if (item.is_object() && item.contains("id") && jsonStringAtPath(item, "id") == treasureId) {
            items->erase(i);
            setCachedValue(kCacheKey, items->dump());
            return;
        }
    }
}

void TreasureStore::invalidateCache()
{
    setCachedValue(kCacheKey, std::string());
}
