#include "store/LocalCache.h"

#include "store/SqlDatabase.h"

void LocalCacheFileRecords::removeAllFileRecords()
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from fileRecords"); });
}
