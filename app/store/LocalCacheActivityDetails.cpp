#include "store/LocalCache.h"

#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

void LocalCacheActivityDetails::insertActivityDetails(const std::optional<std::string>& activityId,
                                                      const std::optional<std::string>& type,
                                                      const std::optional<std::string>& content)
{
    if (!activityId || !type || !content)
        return;
    auto queue = static_cast<LocalCache&>(*this).queueOf(LocalCache::Database::Common);
    if (!queue)
        return;
    // Removal and insert commit together, so a failed write keeps the
    // previous text and a reader never finds the pair empty in between.
    queue->inTransaction([&](SqlDatabase& db) {
        return db.execute("delete from activitydetail where activityId=? and type=?", { *activityId, *type })
            && db.execute("INSERT INTO activitydetail (activityId,type,content) VALUES (?,?,?)",
                { *activityId, *type, *content });
    });
}

std::vector<std::string> LocalCacheActivityDetails::queryActivityDetails(const std::string& activityId,
                                                                         const std::string& type)
{
    std::vector<std::string> contents;
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.query("select * from activitydetail where activityId=? and type=?", { activityId, type },
            [&](const SqlRow& row) {
                const int column = row.columnIndex("content");
                if (column >= 0 && !row.isNull(column))
                    contents.push_back(row.text(column));
                return true;
            });
    });
    return contents;
}

void LocalCacheActivityDetails::removeActivityDetails(const std::string& activityId, const std::string& type)
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
        db.execute("delete from activitydetail where activityId=? and type=?", { activityId, type });
    });
}

void LocalCacheActivityDetails::removeAllActivityDetails()
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Common,
        [](SqlDatabase& db) { db.execute("delete from activitydetail"); });
}

bool LocalCacheActivityDetails::isNoticeExist(SqlDatabase& db, const std::string& noticeId, const std::string& type)
{
    bool found = false;
    db.query("select noticeId from centernotice where noticeId=? and centerType=? limit 1", { noticeId, type },
        [&](const SqlRow&) {
            found = true;
            return false;
        });
    return found;
}

void LocalCacheActivityDetails::removeNoticeById(SqlDatabase& db, const std::string& noticeId, const std::string& type)
{
    db.execute("delete from centernotice where noticeId=? and centerType=?", { noticeId, type });
}

void LocalCacheActivityDetails::removeNoticeById(const std::string& noticeId, const std::string& centerType)
{
    static_cast<LocalCache&>(*this).inDatabase(LocalCache::Database::Notify,
        [&](SqlDatabase& db) { removeNoticeById(db, noticeId, centerType); });
}
