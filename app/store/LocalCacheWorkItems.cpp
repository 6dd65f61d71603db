#include "store/LocalCache.h"

#include "store/SqlDatabase.h"

void LocalCacheWorkItems::removeAllMyListItems()
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from mylist"); });
}

void LocalCacheWorkItems::removeAllWorkItems()
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from workItems"); });
}
