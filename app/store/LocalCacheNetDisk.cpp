/*
 * Stores net-disk transfers as rows of netDisk, keyed by recodeId, and reads them back as models.
 * The public writes run in a transaction on the Common queue and do nothing when there is no
 * queue. Lists are copied as raw rows inside the database turn and turned into models after it.
 * The static methods work on a database the caller already has open; saveNetDiskModel uses the
 * lookup to learn whether a row has to go before its insert.
 */
#include "store/LocalCache.h"

#include "files/NetDiskModel.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <nlohmann/json.hpp>

namespace {

LocalCache& store(LocalCacheNetDisk& self)
{
    return static_cast<LocalCache&>(self);
}

// The models are built straight from the rows, so the table's column names are the keys the
// NetDiskModel constructor gets.
std::vector<std::shared_ptr<NetDiskModel>> modelsOf(const std::vector<Json>& rows)
{
    std::vector<std::shared_ptr<NetDiskModel>> models;
    models.reserve(rows.size());
    for (const auto& row : rows)
        models.push_back(std::make_shared<NetDiskModel>(row));
    return models;
}

} // namespace

void LocalCacheNetDisk::saveNetDiskModel(const NetDiskModel& model)
{
    auto queue = store(*this).queueOf(LocalCache::Database::Common);
    if (!queue)
        return;
    queue->inTransaction([&](SqlDatabase& db) {
        // A failed delete ends the transaction before the insert, so the id does not end up with
        // two rows.
        if (_netDiskModelForfileId(model.recodeId(), db)
            && !db.execute("DELETE FROM netDisk WHERE recodeId = ?", { model.recodeId() }))
            return false;
        // Values are bound by position: the fourteen columns, marks and values have to stay in the
        // same order.
        return db.execute(
            "INSERT INTO netDisk (recodeId,fileId,fileName,fileSize,fileUrl,createdAt,folderId,fileType,uploadSpeed,"
            "percent,isUpload,isRefresh,is4GNetWork,isPasue) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            { model.recodeId(), model.fileId(), model.fileName(), model.fileSize(), model.fileUrl(),
                model.createdAt(), model.folderId(), model.fileType(), double(model.uploadSpeed()),
                double(model.percent()), model.isUpload(), model.isRefresh(), model.is4GNetWork(),
                model.isPasue() });
    });
}

void LocalCacheNetDisk::updateNetDiskModel(const NetDiskModel& model)
{
    if (auto queue = store(*this).queueOf(LocalCache::Database::Common))
        queue->inTransaction([&](SqlDatabase& db) {
            // The order differs from the insert's: percent comes after isUpload here, and the
            // record id goes last, for the where clause.
            return db.execute("UPDATE netDisk set fileId=?,fileUrl=?,createdAt=?,fileSize=?,uploadSpeed=?,isUpload=?,"
                              "percent=?,isRefresh=?,is4GNetWork=?,isPasue=? where recodeId=?",
                { model.fileId(), model.fileUrl(), model.createdAt(), model.fileSize(), double(model.uploadSpeed()),
                    model.isUpload(), double(model.percent()), model.isRefresh(), model.is4GNetWork(),
                    model.isPasue(), model.recodeId() });
        });
}

void LocalCacheNetDisk::deleteNetDiskModel(const std::string& recodeId)
{
    if (auto queue = store(*this).queueOf(LocalCache::Database::Common))
        queue->inTransaction(
            [&](SqlDatabase& db) { return db.execute("DELETE FROM netDisk where recodeId = ?", { recodeId }); });
}

std::vector<std::shared_ptr<NetDiskModel>> LocalCacheNetDisk::queryNetDiskModelStatus(bool isUpload, bool isRefresh)
{
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        rows = db.queryRows("select * from netDisk where isUpload=? and isRefresh=?", { isUpload, isRefresh });
    });
    return modelsOf(rows);
}

std::vector<std::shared_ptr<NetDiskModel>> LocalCacheNetDisk::queryUnRefreshNetDisk(bool isRefresh)
{
    std::vector<Json> rows;
    store(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        rows = db.queryRows("select * from netDisk where isRefresh=? and fileId is not null and fileId != ''",
            { isRefresh });
    });
    return modelsOf(rows);
}

std::shared_ptr<NetDiskModel> LocalCacheNetDisk::_netDiskModelForfileId(const std::string& recodeId, SqlDatabase& db)
{
    // One row is enough, because saving replaces the row of an id.
    auto rows = db.queryRows("select * from netDisk where recodeId = ? limit 1", { recodeId });
    return rows.empty() ? nullptr : std::make_shared<NetDiskModel>(rows.front());
}

void LocalCacheNetDisk::removeDBWithfileId(SqlDatabase& db, const std::string& recodeId)
{
    // Its own transaction unless the caller's turn already runs one.
    const bool own = !db.inTransaction() && db.beginTransaction();
    db.execute("DELETE FROM netDisk WHERE recodeId = ?", { recodeId });
    // Inside a caller's transaction the commit is left to the caller; committing here would end it
    // before its remaining statements. It is also skipped when beginTransaction failed, as there
    // is then nothing to commit.
    if (own)
        db.commit();
}
