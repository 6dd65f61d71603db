#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include "SDK/utils/AmbushPoint/AmbushPointModel.h"
#include "platform/foundation/UserDefaults.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

void LocalCacheUsageEvents::insertAmbush(const AmbushPointModel& event)
{
    auto& store = static_cast<LocalCache&>(*this);
    // The database may close between a look and the write: an event the
    // table did not take goes to the list.
    const bool inTable = store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.execute("INSERT INTO ambush (log,createTime) VALUES (?,?)", { event.log(), event.createTime() });
    });
    if (inTable)
        return;
    auto& defaults = platform::UserDefaults::standard();
    std::lock_guard lock(logoutListLock_);
    auto list = defaults.objectForKey(kAmbushLogout);
    if (!list.is_array())
        list = Json::array();
    list.push_back(Json { { "log", event.log() } });
    defaults.setObject(list, kAmbushLogout);
    defaults.synchronize();
}

void LocalCacheUsageEvents::removeOldAmbush()
{
    {
        auto& defaults = platform::UserDefaults::standard();
        std::lock_guard lock(logoutListLock_);
        defaults.removeObjectForKey(kAmbushLogout);
        defaults.synchronize();
    }
    if (auto queue = static_cast<LocalCache&>(*this).queueOf(LocalCache::Database::Common))
        queue->inTransaction([](SqlDatabase& db) { return db.execute("DELETE FROM ambush"); });
}

std::vector<AmbushPointModel> LocalCacheUsageEvents::queryAllAmbush()
{
    std::vector<AmbushPointModel> events;
    Json list;
    {
        std::lock_guard lock(logoutListLock_);
        list = platform::UserDefaults::standard().objectForKey(kAmbushLogout);
    }
    if (list.is_array())
        for (const auto& entry : list)
            events.push_back(AmbushPointModel::initWithDictionary(entry));
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.query("select * from ambush", {}, [&](const SqlRow& row) {
            events.push_back(AmbushPointModel::initWithDictionary(row.toJson()));
            return true;
        });
    });
    return events;
}
