/*
 * Stores recorded events in the "ambush" table or, when the database block does not run, in a
 * user-default list; reading joins both places and removal goes through both. The list's
 * read-change-write cycles run under logoutListLock_, while the table is reached through the
 * Common database's own turns. The lock is never held during a database call, so neither waits on
 * the other.
 */
#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

#include "SDK/utils/AmbushPoint/AmbushPointModel.h"
#include "platform/foundation/UserDefaults.h"

#include <map>
#include <string>
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

void LocalCacheUsageEvents::insertAmbush(const AmbushPointModel& event)
{
    // The cast holds only because the object is a LocalCache that inherits from this class.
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
    // A missing or unexpected value becomes a fresh array, since push_back throws on a JSON text
    // or number.
    if (!list.is_array())
        list = Json::array();
    // The list keeps the log text alone; createTime is written only to the table.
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
    // Without a queue only the list is cleared.
    if (auto queue = static_cast<LocalCache&>(*this).queueOf(LocalCache::Database::Common))
        queue->inTransaction([](SqlDatabase& db) { return db.execute("DELETE FROM ambush"); });
}

void LocalCacheUsageEvents::removeAmbush(const std::vector<AmbushPointModel>& events)
{
    // The logs still to remove, counted: two equal events are two entries.
    std::map<std::string, int> pending;
    // Logs A, A, B give A:2, B:1. The list uses up these counts first and the table gets the rest:
    // if the list holds one A, one A row is deleted below.
    for (const auto& event : events)
        ++pending[event.log()];
    {
        auto& defaults = platform::UserDefaults::standard();
        std::lock_guard lock(logoutListLock_);
        const auto list = defaults.objectForKey(kAmbushLogout);
        if (list.is_array()) {
            Json kept = Json::array();
            for (const auto& entry : list) {
                // The checks come before entry["log"] because reading an absent key of a const
                // object is undefined. Entries of another shape match nothing and are kept.
                const auto* log = entry.is_object() && entry.contains("log") && entry["log"].is_string()
                    ? entry["log"].get_ptr<const std::string*>() : nullptr;
                auto it = log ? pending.find(*log) : pending.end();
                if (it != pending.end() && it->second > 0)
                    --it->second;
                else
                    kept.push_back(entry);
            }
            // Equal sizes mean nothing matched, so the defaults are not rewritten.
            if (kept.size() != list.size()) {
                if (kept.empty())
                    defaults.removeObjectForKey(kAmbushLogout);
                else
                    defaults.setObject(kept, kAmbushLogout);
                defaults.synchronize();
            }
        }
    }
    if (auto queue = static_cast<LocalCache&>(*this).queueOf(LocalCache::Database::Common))
        queue->inTransaction([&](SqlDatabase& db) {
            // The inner select picks a single rowid, so equal rows beyond the count stay. A count
            // already at 0 runs no statement.
            for (const auto& [log, count] : pending)
                for (int i = 0; i < count; ++i)
                    if (!db.execute("DELETE FROM ambush WHERE rowid = (SELECT rowid FROM ambush WHERE log = ? LIMIT 1)",
                            { log }))
                        return false;
            return true;
        });
}

std::vector<AmbushPointModel> LocalCacheUsageEvents::queryAllAmbush()
{
    std::vector<AmbushPointModel> events;
    Json list;
    {
        // Only the read needs the lock; the copy is turned into events after its release.
        std::lock_guard lock(logoutListLock_);
        list = platform::UserDefaults::standard().objectForKey(kAmbushLogout);
    }
    if (list.is_array())
        for (const auto& entry : list)
            events.push_back(AmbushPointModel::initWithDictionary(entry));
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.query("select * from ambush", {}, [&](const SqlRow& row) {
            events.push_back(AmbushPointModel::initWithDictionary(row.toJson()));
            // True asks for the next row.
            return true;
        });
    });
    return events;
}
