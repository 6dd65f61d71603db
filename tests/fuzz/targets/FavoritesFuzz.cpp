// The favourites list: a "favorites/list" reply's items kept as the offline
// first page, shown by a list offline from that page, and a favourite of the
// list deleted from it again, as a confirmed delete does.
#include "FuzzTarget.h"

#include <cstddef>
#include <set>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/manager/TreasureListManager.h"
#include "work/treasure/manager/TreasureStore.h"

namespace {

// The cached page lives in the signed-in user's store, opened for each input
// and closed after it, so that what the cipher holds is let go before the
// process ends. A raw key spares each opening the passphrase's key
// derivation.
void openStore()
{
    static const bool keyed = [] {
        LocalCache::setBuiltInDatabaseKeyForTesting("x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'");
        QZUser::currentUser().setUserId(std::string("u1"));
        QZUser::currentUser().setOrganizationId(std::string("org1"));
        return true;
    }();
    (void)keyed;
    fuzzCheck(LocalCache::instance().openCommonDB(), "the store opens");
}

// How many favourites of the cached page the list reads with the id.
std::size_t cachedWithId(const std::string& treasureId)
{
    std::size_t count = 0;
    const auto page = TreasureStore::currentStore().querySimpleCacheSync();
    if (!page)
        return 0;
    for (const auto& entry : *page)
        for (const auto& item : TreasureItem::treasuresWithDictionaries(Json::array({ entry })))
            count += item->treasureId() == treasureId ? 1 : 0;
    return count;
}

void fuzzFavorites(std::string_view data)
{
    openStore();
    const Json parsed = platform::parseJson(data);
    const Json items = parsed.is_object() && parsed.contains("items") ? parsed["items"] : parsed;
    auto& store = TreasureStore::currentStore();
    // Each input starts from no cached page.
    store.invalidateCache();
    store.saveToSimpleCache(items, 0, TreasureListManager::kPageSize);

    // Offline (as every run is), the list's first page is the cached one.
    auto list = store.oneListManager();
    bool answered = false;
    list->loadMoreWithDoneBlock([&](const std::vector<std::shared_ptr<TreasureItem>>&, const std::optional<std::string>& message) {
        answered = true;
        fuzzCheck(message.has_value(), "an offline list says why");
    });
    auto& loop = platform::RunLoop::main();
    while (!answered && loop.runOnce(0)) { }
    fuzzCheck(answered, "an offline list answers at once");
    std::set<std::string> ids;
    for (const auto& item : list->treasureList()) {
        fuzzCheck(item && !item->treasureId().empty(), "a listed favourite has an id");
        fuzzCheck(ids.insert(item->treasureId()).second, "a favourite is listed once");
    }

    // The server let the first one go: the offline page loses it.
    if (!list->treasureList().empty()) {
        const std::string id = list->treasureList().front()->treasureId();
        const std::size_t before = cachedWithId(id);
        store.deleteTreasureFromSimpleCacheWithTreasureId(id);
        fuzzCheck(cachedWithId(id) + 1 == before, "a deleted favourite leaves the offline page");
    }
    LocalCache::instance().closeDB();
}

[[maybe_unused]] const bool registeredFavorites = registerFuzzTarget("favorites", fuzzFavorites);

} // namespace
