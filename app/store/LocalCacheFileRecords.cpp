/*
 * Keeps document-centre records in the fileRecords table, each row holding an id and the record's
 * JSON text. The public methods reach the Common database through the owning LocalCache; writes by
 * id pass the open handle on to the static overloads, which run the SQL. Reads copy the raw rows
 * inside the database turn and build the records after it, so JSON parsing does not hold up the
 * queue.
 */
#include "store/LocalCache.h"

#include "SDK/NetClient/JsonAccess.h"
#include "files/OAFileCenterRecord.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace {

// The cast holds only while the object is the base part of a LocalCache; the protected constructor
// keeps it from being created on its own.
LocalCache& store(LocalCacheFileRecords& self)
{
    return static_cast<LocalCache&>(self);
}

// Rows whose JSON is no object are left out, so the result can be shorter than the rows read.
std::vector<std::shared_ptr<OAFileCenterRecord>> recordsOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    records.reserve(rows.size());
    for (const auto& row : rows)
        if (auto record = LocalCacheFileRecords::toFileRecord(row))
            records.push_back(std::move(record));
    return records;
}

} // namespace

void LocalCacheFileRecords::insertFileRecord(const std::shared_ptr<OAFileCenterRecord>& record)
{
    if (!record || record->Id() < 0)
        return;
    // One transaction: a reader never finds the record missing, and a failed
    // insert keeps the old row.
    if (auto queue = store(*this).queueOf(LocalCache::Database::Common))
        queue->inTransaction([&](SqlDatabase& db) {
            removeFileRecordByID(record->Id(), db);
            return insertFileRecord(*record, db);
        });
}

void LocalCacheFileRecords::insertFileRecords(const std::vector<std::shared_ptr<OAFileCenterRecord>>& records)
{
    auto queue = store(*this).queueOf(LocalCache::Database::Common);
    if (!queue)
        return;
    queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& record : records) {
            if (!record)
                continue;
            // An id that comes twice in the list finds its own earlier row here, so the later
            // record wins.
            if (isFileRecord(record->Id(), db))
                removeFileRecordByID(record->Id(), db);
            insertFileRecord(*record, db);
        }
        return true;
    });
}

void LocalCacheFileRecords::removeFileRecordByID(std::int64_t id)
{
    if (id < 0)
        return;
    store(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) { removeFileRecordByID(id, db); });
}

void LocalCacheFileRecords::removeAllFileRecords()
{
    store(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from fileRecords"); });
}

std::vector<std::shared_ptr<OAFileCenterRecord>> LocalCacheFileRecords::queryAllFileRecords()
{
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common,
        [&](SqlDatabase& db) { rows = db.queryRows("select * from fileRecords"); });
    return recordsOf(rows);
}

std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> LocalCacheFileRecords::queryFileRecordsAfter(
    std::int64_t id, std::int64_t count)
{
    if (count < 1)
        return std::nullopt;
    // The largest id stands for "from the newest". With rows 3, 7 and 9 and a count of 2, id -1
    // gives 9 and 7; passing 7 next gives 3.
    if (id < 0)
        id = std::numeric_limits<std::int64_t>::max();
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        rows = db.queryRows("select * from fileRecords where id<? order by id DESC limit ?", { id, count });
    });
    // A page with fewer records than asked for is no proof of the end, since unusable rows count
    // towards the limit.
    return recordsOf(rows);
}

std::shared_ptr<OAFileCenterRecord> LocalCacheFileRecords::fileRecordWithID(std::int64_t id)
{
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common,
        [&](SqlDatabase& db) { rows = db.queryRows("select * from fileRecords where id=?", { id }); });
    // An unknown id and a row with unusable JSON both give nullptr.
    return rows.empty() ? nullptr : toFileRecord(rows.front());
}

bool LocalCacheFileRecords::insertFileRecord(const OAFileCenterRecord& record, SqlDatabase& db)
{
    return db.execute("INSERT INTO fileRecords (id,JSON) VALUES (?,?)", { record.Id(), record.jsonText() });
}

// The id is checked here as well because insertFileRecords passes ids on without a check of its
// own.
void LocalCacheFileRecords::removeFileRecordByID(std::int64_t id, SqlDatabase& db)
{
    if (id < 0)
        return;
    db.execute("delete from fileRecords where id=?", { id });
}

bool LocalCacheFileRecords::isFileRecord(std::int64_t id, SqlDatabase& db)
{
    return db.queryInt64("select id from fileRecords where id=? limit 1", { id }).has_value();
}

std::shared_ptr<OAFileCenterRecord> LocalCacheFileRecords::toFileRecord(const Json& row)
{
    auto dict = dictionaryWithJsonString(jsonStringAtPath(row, "JSON"));
    if (!dict.is_object())
        return nullptr;
    return std::make_shared<OAFileCenterRecord>(dict);
}
