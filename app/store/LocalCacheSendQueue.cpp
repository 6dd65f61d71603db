// The store's side of sending (acknowledgements, the send-next rule, the
// resend after the MQTT subscription, the sweep of long-sending messages) and
// the entry of pushed messages.
#include "store/LocalCache.h"

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringToNumber.h"
#include "chat/Status.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "store/ChatStoreHook.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <unordered_set>

namespace {

using Database = LocalCache::Database;

double millisecondsOf(const std::string& text)
{
    return static_cast<double>(longLongValue(text));
}

// Seconds since 1970 as the table keeps them, from a text of milliseconds.
double secondsOfMilliseconds(const std::string& text)
{
    return millisecondsOf(text) / 1000.0;
}

} // namespace

// --- Acknowledgements and resending ---

void LocalCacheChatSync::updateMsgForSend(const std::string& localId, const std::string& newId,
                                          const std::string& time, std::int32_t sendStatus)
{
    // Without both ids the statements below would blank a row's id or match
    // nothing; an acknowledgement always carries both.
    if (localId.empty() || newId.empty())
        return;
    auto& self = store();
    bool result = false;
    std::string chatId;
    self.inDatabase(Database::IM, [&](SqlDatabase& db) {
        if (newId == localId) {
            if (self.isMessageExist(db, newId))
                result = db.execute("update message set syncstatus=? where msgid=?", { sendStatus, newId });
        } else if (self.isMessageExist(db, newId)) {
            // The server copy came first, through a push or a synchronisation.
            self.removeMessageById(db, localId);
            return;
        } else {
            result = db.execute("update message set msgid=?,timeStamp=?,syncstatus=? where msgid=?",
                                { newId, secondsOfMilliseconds(time), sendStatus, localId })
                && db.changes() > 0;
        }
        const double serverTime = millisecondsOf(time);
        if (result)
            self.raiseLastUpdatedAt(serverTime);
        if (result)
            chatId = db.queryText("select targetid from message where msgid=? limit 1", { newId }).value_or("");
    });
    if (result && !chatId.empty())
        self.notifyChatChanged(chatId);
}

void LocalCacheChatSync::sendNextMsg(const std::string& newId)
{
    auto acknowledged = store().queryMsgById(newId);
    if (!acknowledged)
        return;
    sendWaitingMsgs(acknowledged->getChatId());
}

std::vector<LocalCacheChatSync::StatusPtr> LocalCacheChatSync::querySendingMsgs(const std::string& chatId)
{
    std::vector<StatusPtr> sending;
    store().inDatabase(Database::IM, [&](SqlDatabase& db) {
        // Insertion order is the order the user sent them in; two messages
        // made within one millisecond share their time.
        const auto rows = chatId.empty()
            ? db.queryRows("select * from message where syncstatus=? order by id asc", { Status::kSyncSending })
            : db.queryRows("select * from message where syncstatus=? and targetid=? order by id asc",
                           { Status::kSyncSending, chatId });
        for (const auto& row : rows)
            if (auto msg = LocalCache::toStatus(row))
                sending.push_back(std::move(msg));
    });
    return sending;
}

std::vector<std::string> LocalCacheChatSync::olderSendingMsgIds(const std::string& msgId)
{
    std::vector<std::string> ids;
    if (msgId.empty())
        return ids;
    store().inDatabase(Database::IM, [&](SqlDatabase& db) {
        const auto rows = db.queryRows(
            "select msgid from message where syncstatus=? and targetid=(select targetid from message where msgid=?) "
            "and id<(select id from message where msgid=?) order by id asc",
            { Status::kSyncSending, msgId, msgId });
        for (const auto& row : rows)
            if (row.contains("msgid") && row["msgid"].is_string())
                ids.push_back(row["msgid"].get<std::string>());
    });
    return ids;
}

void LocalCacheChatSync::handToResend(const std::vector<StatusPtr>& msgs)
{
    auto& resend = ChatStoreHook::shared().resendMsg;
    if (msgs.empty() || !resend || signedInUserId().empty())
        return;
    // Every one, oldest first: the pipeline publishes those that may go and
    // are not on their way already, and keeps the rest behind the first one
    // that cannot go yet, so that a conversation's messages reach the server
    // in the order they were sent.
    for (const auto& msg : msgs)
        resend(msg);
}

void LocalCacheChatSync::sendWaitingMsgs(const std::string& chatId)
{
    if (chatId.empty())
        return;
    handToResend(querySendingMsgs(chatId));
}

void LocalCacheChatSync::sendAllMsgs()
{
    handToResend(querySendingMsgs({}));
}

void LocalCacheChatSync::_updateMsgSyncingStatus()
{
    auto& self = store();
    auto queue = self.queueOf(Database::IM);
    if (!queue)
        return;
    const double cutoff = platform::RunLoop::main().now() - kSendingTimeout;
    std::vector<StatusPtr> failed;
    queue->inTransaction([&](SqlDatabase& db) {
        for (const auto& row : db.queryRows("select * from message where syncstatus=? and tmSend<?",
                                            { Status::kSyncSending, cutoff })) {
            auto msg = LocalCache::toStatus(row);
            if (!msg || !db.execute("update message set syncstatus=? where msgid=?",
                                    { Status::kSyncFailed, msg->statusId() }))
                continue;
            msg->setSyncStatus(Status::kSyncFailed);
            failed.push_back(std::move(msg));
        }
        return true;
    });
    if (failed.empty() || signedInUserId().empty())
        return;
    self._updateChatsLastMsgsByMsgs(failed);
    self.notifyChatsChanged();
    self.notifyMsgsChanged();
    // What waited behind a failed message goes on without it.
    std::unordered_set<std::string> chats;
    for (const auto& msg : failed)
        if (chats.insert(msg->getChatId()).second)
            sendWaitingMsgs(msg->getChatId());
}

// --- Pushed messages ---

void LocalCacheChatSync::receivePushMsg(const Json& content)
{
    auto queue = ChatStoreHook::shared().mqttQueue;
    if (!queue)
        return;
    queue->async([this, content, databases = openDatabasesNow()] { pushMsgFromSvr(content, databases); });
}

void LocalCacheChatSync::pushMsgFromSvr(const Json& content)
{
    pushMsgFromSvr(content, openDatabasesNow());
}

void LocalCacheChatSync::pushMsgFromSvr(const Json& content, const OpenDatabases& receivedFor)
{
    auto msg = Status::statusWithJsonDictionary(content);
    if (!msg || msg->statusId().empty())
        return;
    pushStatusMsgFromSvr(msg, receivedFor);
}

void LocalCacheChatSync::pushStatusMsgFromSvr(const StatusPtr& msg)
{
    pushStatusMsgFromSvr(msg, openDatabasesNow());
}

void LocalCacheChatSync::pushStatusMsgFromSvr(const StatusPtr& msg, const OpenDatabases& receivedFor)
{
    if (!msg)
        return;
    auto im = receivedFor.im.lock();
    if (!im)
        return;
    auto& self = store();
    const std::string msgId = msg->statusId();
    const std::string uuid = msg->getUUID();
    const std::string chatId = msg->getChatId();
    std::int32_t exists = 0;
    std::shared_ptr<Thread> listed;
    std::vector<LocalCacheChat::Summary> summary;
    // Look-up, insert and the list's changes in one turn of the queue of the
    // database the message arrived for: nothing can come between the test and
    // the write, and an organisation switch, which waits for the turn, finds
    // it done or refused. The conversation's new summary is read in the same
    // transaction as the insert: one lock of the file and one commit for the
    // whole message.
    const bool ran = im->inDatabase([&](SqlDatabase& db) {
        const bool began = !db.inTransaction() && db.beginTransaction();
        exists = _isEitherMsgExist(db, msgId, uuid);
        const bool absent = exists == 0;
        // An echo is the signed-in user's own message coming back into the
        // conversation it was sent to; anything else naming a stored id as
        // its uuid is a message of its own.
        if (exists == 2 && (msg->sourceId() != receivedFor.userId
                               || !self.isLocalCopyOf(db, uuid, chatId, receivedFor.userId)))
            exists = 0;
        if (exists == 0) {
            const double created = millisecondsOf(msg->created_at());
            // Neither its id nor its uuid is stored: the insert need not
            // look for them again.
            const bool inserted = absent ? self._insertAbsentMessage(db, chatId, msg)
                                         : self.insertMessage(db, chatId, msg, created);
            self.raiseLastUpdatedAt(created);
            listed = self._getThreadSafelyWithChatId(chatId);
            if (listed) {
                // An empty sender is never the user.
                if (msg->sourceId().empty() || msg->sourceId() != receivedFor.userId)
                    self.increaseMsgListUnread(chatId);
                self.makeChatVisible(chatId);
                if (inserted) {
                    // Its conversation's summary is read next: the mention
                    // look may take the new row as the only one added.
                    if (absent)
                        self._countPushedRow();
                    summary = self._readSummaries(db, { listed });
                }
                self.notifyAllMsgViewer(chatId, { msg });
            }
        }
        if (began && !db.commit())
            db.rollback();
    });
    if (!ran)
        return;
    if (uuid.empty())
        sendFeedback("Wrong: message(id=" + msgId + ") has no uuid");

    if (exists == 2) {
        // The device's own message coming back: an acknowledgement, on main
        // as the chat room receives them, for the databases it was sent from.
        performBlockOnMainThreadAfterDelay([this, receivedFor, uuid, msgId, created = msg->created_at()] {
            auto& ack = ChatStoreHook::shared().onReceiveMsgACK;
            if (ack && isOpenNow(receivedFor))
                ack(uuid, msgId, created);
        }, kOwnEchoDelay);
        return;
    }
    if (exists != 0)
        return;
    if (listed) {
        if (!summary.empty())
            self.applySummaries({ listed }, summary);
        else
            self.updateChatLastMsgById(chatId);
        self.notifyChatChanged(chatId);
    }
    if (!isOpenNow(receivedFor))
        return;
    if (auto& vibrate = ChatStoreHook::shared().vibrate; vibrate && self.bShakeOnNewMsg())
        vibrate();
    msg->CacheResource();
}

std::int32_t LocalCacheChatSync::_isEitherMsgExist(const std::string& msgId, const std::string& uuid)
{
    std::int32_t result = 0;
    store().inDatabase(Database::IM, [&](SqlDatabase& db) { result = _isEitherMsgExist(db, msgId, uuid); });
    return result;
}

std::int32_t LocalCacheChatSync::_isEitherMsgExist(SqlDatabase& db, const std::string& msgId, const std::string& uuid)
{
    auto& self = store();
    if (!msgId.empty() && self.isMessageExist(db, msgId))
        return 1;
    if (!uuid.empty() && self.isMessageExist(db, uuid))
        return 2;
    return 0;
}
