/*
 * Stores chat messages in the IM database's message table and reads them back as Status objects.
 * The writes that check for duplicates end in one insert statement, and a server message that
 * matches the sender's own stored copy updates that row instead. The public forms hand a block to
 * the IM queue and take the result out through captured locals, while the forms taking a database
 * run inside such a block. The multi-row reads share one row loop, with the order and the limit
 * fixed in the SQL text. Times are divided by 1000 on the way into the table and multiplied by
 * 1000 on the way out.
 */
#include "store/LocalCacheChat.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "chat/Status.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <cmath>
#include <cstdio>

namespace {

// The placeholders are filled by position, so the argument list in _insertAbsentMessage must keep
// exactly this column order. The uuid has no column of its own.
constexpr const char* kInsertMessage =
    "INSERT INTO message (targetid,msgid,sourceid,sourcetype,targettype,contenttype,content,timeStamp,syncstatus,"
    "played,tmSend) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
// Equal times are ordered by insertion, so that paging by offset neither
// repeats nor skips messages stored within one second of each other; the
// conversation index (targetid, timeStamp, and the row id within it) gives
// this order without sorting.
constexpr const char* kNewestMessages =
    "select * from message where targetid=? order by timeStamp desc, id desc limit ?";
// The first placeholder is the number of rows to skip and the second the number to return: 20 and
// 10 give the 21st to the 30th newest message.
constexpr const char* kMessagesPage =
    "select * from message where targetid=? order by timeStamp desc, id desc limit ?,?";
constexpr const char* kMessagesSince =
    "select * from message where targetid=? and timeStamp>=? order by timeStamp desc, id desc limit ?";
constexpr const char* kMessagesUntil =
    "select * from message where targetid=? and timeStamp<=? order by timeStamp desc, id desc limit ?";

// A text of milliseconds as the table's seconds.
double secondsOf(const std::string& milliseconds)
{
    // The division is done in floating point so that the fraction of a second survives: "1500"
    // becomes 1.5, not 1.
    return static_cast<double>(longLongValue(milliseconds)) / 1000.0;
}

// Gives the default for tmSend. It is already in seconds, so unlike created_at it is stored
// without dividing.
double clockNow()
{
    return platform::RunLoop::main().now();
}

} // namespace

// --- Row mapping ---

LocalCacheChat::StatusPtr LocalCacheChat::toStatus(const Json& row)
{
    auto msg = std::make_shared<Status>();
    msg->setTargetId(jsonStringAtPath(row, "targetid"));
    msg->setStatusId(jsonStringAtPath(row, "msgid"));
    msg->setSourceId(jsonStringAtPath(row, "sourceid"));
    msg->setSourceType(jsonStringAtPath(row, "sourcetype"));
    msg->setTargetType(jsonStringAtPath(row, "targettype"));
    msg->setContentType(jsonStringAtPath(row, "contenttype"));
    msg->setContent(jsonStringAtPath(row, "content"));
    char createdAt[64];
    // The table's seconds become a text of milliseconds with six decimals: 1.5 gives
    // "1500.000000". A row without a time gives "0.000000".
    std::snprintf(createdAt, sizeof createdAt, "%f", jsonDoubleAtPath(row, "timeStamp", 0) * 1000);
    msg->setCreated_at(createdAt);
    msg->setSyncStatus(static_cast<int>(jsonIntegerAtPath(row, "syncstatus", 0)));
    msg->setPlayed(static_cast<int>(jsonIntegerAtPath(row, "played", 0)));
    // A null column leaves tmSend alone instead of setting 0. The writes replace an absent value
    // with the current time, whereas a 0 would be stored as the start of 1970.
    const auto tmSend = jsonObjectAtPath(row, "tmSend");
    if (!isAbsent(tmSend) && !tmSend.is_null())
        msg->setTmSend(jsonDoubleAtPath(row, "tmSend", 0));
    return msg;
}

// --- Writing ---

bool LocalCacheChat::insertMessage(SqlDatabase& db, const std::string& chatId, const StatusPtr& msg, double updateAtMs)
{
    if (!msg)
        return false;
    // Set before the look-ups so that both ways of finding a stored copy leave it true; only
    // _insertAbsentMessage turns it back to false.
    msg->setBExistOnLocal(true);
    // Every server message is looked up by its id and its uuid, however new
    // it is: the server's clock may run ahead of the device's, and the same
    // message then arrives twice (synchronisation and push) with a time ahead
    // of everything stored. The msgid index keeps both look-ups cheap.
    if (!msg->isFromLocal()) {
        // A message already stored under its id counts as success, and its row is left as it is.
        if (isMessageExist(db, msg->statusId()))
            return true;
        // Only the sender's own copy, in the same conversation, takes the
        // server's id: another message that merely names its id as uuid
        // must not overwrite it.
        const auto& uuid = msg->getUUID();
        // The device's own copy is stored with the uuid in its msgid column, which is why the uuid
        // is looked up there. The update swaps in the server's id and time, so the next arrival of
        // the same message is caught by the id check above. Content, played state and tmSend keep
        // their local values.
        if (isLocalCopyOf(db, uuid, chatId, msg->sourceId())) {
            return db.execute("update message set msgid=?,timeStamp=?,syncstatus=? where msgid=?",
                { msg->statusId(), updateAtMs / 1000.0, Status::kSyncSent, uuid });
        }
    }
    return _insertAbsentMessage(db, chatId, msg);
}

bool LocalCacheChat::_insertAbsentMessage(SqlDatabase& db, const std::string& chatId, const StatusPtr& msg)
{
    if (!msg)
        return false;
    // The row is filed under the chatId passed in, not under the message's own target id. Its time
    // comes from created_at; the updateAtMs of insertMessage is used only when a local copy is
    // updated.
    msg->setBExistOnLocal(false);
    return db.execute(kInsertMessage,
        { chatId, msg->statusId(), msg->sourceId(), msg->sourceType(), msg->targetType(), msg->contentType(),
            msg->content(), secondsOf(msg->created_at()), msg->syncStatus(), msg->played(),
            msg->tmSend().value_or(clockNow()) });
}

int LocalCacheChat::insertStatusMsgs(const std::vector<StatusPtr>& msgs)
{
    auto& store = storeOf(*this);
    auto queue = store.queueOf(LocalCache::Database::IM);
    if (!queue)
        return 0;
    int written = 0;
    // The block returns true even if a single insert failed; that message is merely missing from
    // the count. If the transaction itself does not commit, the count is discarded and 0 is
    // returned.
    const bool committed = queue->inTransaction([&](SqlDatabase& db) {
        // Every message of the batch is compared with the newest time from
        // before it; the time moves once, at the end.
        double newest = 0;
        for (const auto& msg : msgs) {
            if (!msg)
                continue;
            const double createdAt = static_cast<double>(longLongValue(msg->created_at()));
            if (insertMessage(db, msg->getChatId(), msg, createdAt))
                ++written;
            newest = std::max(newest, createdAt);
        }
        store.raiseLastUpdatedAt(newest);
        return true;
    });
    return committed ? written : 0;
}

int LocalCacheChat::insertRawMessage(const Json& items)
{
    // Going through the batch form gives raw items the same duplicate rules and the same single
    // transaction.
    return insertStatusMsgs(Status::fromItems(items));
}

void LocalCacheChat::updateMessageById(const StatusPtr& msg)
{
    if (!msg)
        return;
    auto& store = storeOf(*this);
    store.inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        // The conversation column is not among those rewritten, so the message stays in its chat.
        // When no row has the id, nothing is inserted.
        db.execute("UPDATE message set sourceid=?,sourcetype=?,targettype=?,contenttype=?,content=?,timeStamp=?,"
                   "syncstatus=?,played=?,tmSend=? where msgid=?",
            { msg->sourceId(), msg->sourceType(), msg->targetType(), msg->contentType(), msg->content(),
                secondsOf(msg->created_at()), msg->syncStatus(), msg->played(), msg->tmSend().value_or(clockNow()),
                msg->statusId() });
        store.raiseLastUpdatedAt(static_cast<double>(longLongValue(msg->created_at())));
    });
}

void LocalCacheChat::changeMsgPlayStatus(const std::string& msgId, int playStatus)
{
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        db.execute("update message set played=? where msgid=?", { playStatus, msgId });
    });
}

void LocalCacheChat::changeMsgSendTime(const std::string& msgId, std::optional<double> sendTime)
{
    // The clock is read before the block is queued, so the time is that of the call and does not
    // include the wait for the queue.
    const double time = sendTime.value_or(clockNow());
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        db.execute("update message set tmSend=? where msgid=?", { time, msgId });
    });
}

void LocalCacheChat::removeMessageById(const std::string& msgId)
{
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) { removeMessageById(db, msgId); });
}

void LocalCacheChat::removeMessageById(SqlDatabase& db, const std::string& msgId)
{
    db.execute("delete from message where msgid=?", { msgId });
}

void LocalCacheChat::deleteAllMessageByChatId(const std::string& chatId)
{
    // Only table rows go; the conversation and its summary in the in-memory list are not touched
    // here.
    storeOf(*this).inDatabase(LocalCache::Database::IM,
        [&](SqlDatabase& db) { db.execute("delete from message where targetid=?", { chatId }); });
}

// --- Reading ---

bool LocalCacheChat::isMsgExist(const std::string& msgId)
{
    // An empty id is answered at once, without waiting for the queue.
    if (msgId.empty())
        return false;
    bool exists = false;
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) { exists = isMessageExist(db, msgId); });
    return exists;
}

bool LocalCacheChat::isMessageExist(SqlDatabase& db, const std::string& msgId)
{
    // A row whose conversation column is empty counts as well.
    return db.queryInt64("select 1 from message where msgid=? limit 1", { msgId }).has_value();
}

bool LocalCacheChat::isLocalCopyOf(SqlDatabase& db, const std::string& uuid, const std::string& chatId,
                                   const std::string& sourceId)
{
    // Without this check an empty uuid could match a row stored with an empty msgid, and an empty
    // sender a row without a sourceid.
    if (uuid.empty() || sourceId.empty())
        return false;
    return db.queryInt64("select 1 from message where msgid=? and targetid=? and sourceid=? limit 1",
                         { uuid, chatId, sourceId }).has_value();
}

namespace {

void appendRows(SqlDatabase& db, const char* sql, const SqlArgs& args, std::vector<LocalCacheChat::StatusPtr>& result)
{
    // Rows are appended in the order of the SQL, and whatever result already holds is kept.
    // Returning true asks for the next row.
    db.query(sql, args, [&](const SqlRow& row) {
        result.push_back(LocalCacheChat::toStatus(row.toJson()));
        return true;
    });
}

} // namespace

std::vector<LocalCacheChat::StatusPtr> LocalCacheChat::queryMessage(const std::string& chatId, int limit)
{
    std::vector<StatusPtr> result;
    storeOf(*this).inDatabase(LocalCache::Database::IM,
        [&](SqlDatabase& db) { _queryMessage(db, chatId, limit, result); });
    return result;
}

void LocalCacheChat::_queryMessage(SqlDatabase& db, const std::string& chatId, int limit, std::vector<StatusPtr>& result)
{
    appendRows(db, kNewestMessages, { chatId, limit }, result);
}

std::vector<LocalCacheChat::StatusPtr> LocalCacheChat::queryMessage(const std::string& chatId, std::int64_t from,
    std::int64_t to)
{
    std::vector<StatusPtr> result;
    storeOf(*this).inDatabase(LocalCache::Database::IM,
        [&](SqlDatabase& db) { _queryMessage(db, chatId, from, to, result); });
    return result;
}

void LocalCacheChat::_queryMessage(SqlDatabase& db, const std::string& chatId, std::int64_t from, std::int64_t to,
    std::vector<StatusPtr>& result)
{
    appendRows(db, kMessagesPage, { chatId, from, to }, result);
}

std::vector<LocalCacheChat::StatusPtr> LocalCacheChat::queryNewMessage(const std::string& chatId, std::int64_t timeMs,
    int limit)
{
    std::vector<StatusPtr> result;
    // The bound is inclusive, but the limit counts from the newest end. With messages at 1, 2, 3
    // and 4 seconds, a timeMs of 2000 and a limit of 2 give those at 4 and 3; the one at 2 is left
    // out.
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        appendRows(db, kMessagesSince, { chatId, static_cast<double>(timeMs) / 1000.0, limit }, result);
    });
    return result;
}

std::vector<LocalCacheChat::StatusPtr> LocalCacheChat::queryOldMessage(const std::string& chatId, std::int64_t timeMs,
    int limit)
{
    std::vector<StatusPtr> result;
    // Here the limit keeps the messages closest to the given time: with the same four, 3000 and a
    // limit of 2 give those at 3 and 2. A caller paging back from its oldest message gets that
    // message again, since the bound is inclusive.
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        appendRows(db, kMessagesUntil, { chatId, static_cast<double>(timeMs) / 1000.0, limit }, result);
    });
    return result;
}

LocalCacheChat::StatusPtr LocalCacheChat::queryMsgById(const std::string& msgId)
{
    std::vector<StatusPtr> result;
    storeOf(*this).inDatabase(LocalCache::Database::IM,
        [&](SqlDatabase& db) { appendRows(db, "select * from message where msgid=? limit 1", { msgId }, result); });
    // An id that is not stored gives a null pointer, which callers must check.
    return result.empty() ? nullptr : result.front();
}

double LocalCacheChat::_queryMsgLatestUpdateAt()
{
    double seconds = 0;
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        // Looks across all conversations, not just one. Returning false ends the query after its
        // single row, and an empty table leaves seconds at 0.
        db.query("select timeStamp from message order by timeStamp desc limit 1", {}, [&](const SqlRow& row) {
            seconds = row.real(0);
            return false;
        });
    });
    return seconds * 1000;
}
