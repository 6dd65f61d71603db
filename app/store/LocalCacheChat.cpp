#include "store/LocalCacheChat.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringToNumber.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <cmath>
#include <unordered_set>

namespace {

using ThreadPtr = LocalCacheChat::ThreadPtr;
using Lock = std::lock_guard<NSRecursiveCondition>;

ThreadPtr threadFromRow(const Json& row)
{
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(jsonStringAtPath(row, "chatid"));
    thread->setTargetType(jsonStringAtPath(row, "msgtype"));
    thread->setTitle(jsonStringAtPath(row, "fullname"));
    thread->setLogo(jsonStringAtPath(row, "logo"));
    thread->setLastMsg(jsonStringAtPath(row, "lastmsg"));
    // Rounded, not cut: the seconds of a time with milliseconds are seldom
    // exact in binary.
    const double seconds = jsonDoubleAtPath(row, "updateat", 0);
    thread->setUpdate(std::to_string(std::llround(seconds * 1000)));
    thread->setUnread(jsonStringAtPath(row, "unread"));
    thread->setPinned(jsonStringAtPath(row, "pinned"));
    thread->setStatus(jsonStringAtPath(row, "status"));
    thread->setNotify(jsonStringAtPath(row, "notify"));
    thread->setMsgDraft(jsonStringAtPath(row, "msgdraft"));
    thread->setVersion(jsonStringAtPath(row, "version"));
    return thread;
}

SqlArgs rowOf(const std::string& chatId, const Thread& thread)
{
    return { chatId, thread.targetType(), thread.title(), thread.logo(), thread.lastMsg(),
        static_cast<double>(longLongValue(thread.update())) / 1000.0, thread.unread(), thread.pinned(),
        thread.status(), thread.notify(), thread.msgDraft(), thread.version() };
}

bool isHidden(const Thread& thread)
{
    return thread.status() == "1";
}

} // namespace

// --- Loading and writing ---

void LocalCacheChat::_loadAllThreadsFromDB()
{
    // Read first, then put in place in one step: until then no list is there,
    // so a write of the list in between cannot empty the table.
    ThreadMap loaded;
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        db.query("select * from msglist", {}, [&](const SqlRow& row) {
            auto thread = threadFromRow(row.toJson());
            auto chatId = thread->targetId();
            if (!chatId.empty())
                loaded[chatId] = std::move(thread);
            return true;
        });
    });
    Lock lock(cond_);
    allThreads_ = std::move(loaded);
}

bool LocalCacheChat::saveAllThreadToDB()
{
    // The rows are taken under the list lock and written on the IM queue
    // without it; of two writes racing each other the later snapshot wins.
    std::vector<SqlArgs> rows;
    std::uint64_t snapshot = 0;
    {
        Lock lock(cond_);
        if (!allThreads_)
            return false;
        snapshot = ++snapshotsTaken_;
        rows.reserve(allThreads_->size());
        for (const auto& [chatId, thread] : *allThreads_)
            if (!chatId.empty() && thread)
                rows.push_back(rowOf(chatId, *thread));
    }
    auto queue = storeOf(*this).queueOf(LocalCache::Database::IM);
    if (!queue)
        return false;
    bool written = false;
    const bool ran = queue->inDatabase([&](SqlDatabase& db) {
        // A later snapshot in the table holds all this one does. Only a
        // committed snapshot counts: after a failed write an earlier one may
        // still go in.
        if (snapshot < snapshotWritten_) {
            written = true;
            return;
        }
        if (!db.beginTransaction())
            return;
        bool ok = db.execute("delete from msglist");
        for (const auto& row : rows) {
            if (!ok)
                break;
            ok = db.execute("INSERT INTO msglist (chatid,msgtype,fullname,logo,lastmsg,updateat,unread,pinned,status,"
                            "notify,msgdraft,version) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                row);
        }
        if (ok && db.commit()) {
            snapshotWritten_ = snapshot;
            written = true;
        } else if (db.inTransaction()) {
            db.rollback();
        }
    });
    return ran && written;
}

void LocalCacheChat::dropAllThreads()
{
    Lock lock(cond_);
    allThreads_.reset();
}

LocalCacheChat::ThreadMap LocalCacheChat::allThreads()
{
    Lock lock(cond_);
    return allThreads_ ? *allThreads_ : ThreadMap();
}

bool LocalCacheChat::hasThreadList()
{
    Lock lock(cond_);
    return allThreads_.has_value();
}

// --- Looking up ---

LocalCacheChat::ThreadPtr LocalCacheChat::_getThreadSafelyWithChatId(const std::string& chatId)
{
    if (chatId.empty())
        return nullptr;
    Lock lock(cond_);
    if (!allThreads_)
        return nullptr;
    auto it = allThreads_->find(chatId);
    return it == allThreads_->end() ? nullptr : it->second;
}

std::vector<LocalCacheChat::ThreadPtr> LocalCacheChat::_getThreadsWithChatIds(const std::vector<std::string>& chatIds)
{
    std::vector<ThreadPtr> threads;
    Lock lock(cond_);
    if (!allThreads_)
        return threads;
    for (const auto& chatId : chatIds) {
        auto it = allThreads_->find(chatId);
        if (it != allThreads_->end() && it->second)
            threads.push_back(it->second);
    }
    return threads;
}

bool LocalCacheChat::isMsgListItemExist(const std::string& chatId)
{
    return _getThreadSafelyWithChatId(chatId) != nullptr;
}

LocalCacheChat::ThreadPtr LocalCacheChat::queryMsgListItemByChatId(const std::string& chatId, bool withLastMsg)
{
    auto thread = _getThreadSafelyWithChatId(chatId);
    if (thread && withLastMsg)
        _updateChatsLastMsg({ thread });
    return thread;
}

std::vector<LocalCacheChat::ThreadPtr> LocalCacheChat::queryMsgLists()
{
    std::vector<ThreadPtr> threads;
    {
        Lock lock(cond_);
        if (!allThreads_)
            return threads;
        threads.reserve(allThreads_->size());
        for (const auto& [chatId, thread] : *allThreads_)
            if (thread && !isHidden(*thread))
                threads.push_back(thread);
    }
    Thread::sortThreadByUpdate(threads);
    return threads;
}

LocalCacheChat::ThreadPtr LocalCacheChat::queryMsgListItemForDetail(const std::string& chatId)
{
    auto thread = _getThreadSafelyWithChatId(chatId);
    if (!Thread::qrb_isValid(thread)) {
        thread = ContactLookup::getChatGroupWithId(chatId);
        if (!thread) {
            auto user = QPAddressBookUser::getUserWithId(chatId);
            if (user && !user->userID().empty())
                thread = Thread::buildFromUser(*user);
        }
    }
    if (!thread)
        return nullptr;
    const auto targetId = thread->targetId();
    if (thread->isGroup()) {
        if (thread->isDepartment()) {
            if (auto depart = ContactLookup::getDepartWithId(targetId)) {
                thread->setTitle(depart->fullName());
                thread->setMembers(depart->members());
            }
        } else if (auto group = ContactLookup::getChatGroupWithId(targetId)) {
            thread->setTitle(group->title());
            thread->setMembers(group->members());
        }
    } else {
        auto user = QPAddressBookUser::getUserWithId(targetId);
        if (user && !user->userID().empty()) {
            thread->setTitle(user->fullName());
            thread->setMembers({ targetId });
        }
    }
    return thread;
}

// --- Changing ---

void LocalCacheChat::saveThreadMsgList(const std::vector<ThreadPtr>& threads)
{
    Lock lock(cond_);
    if (!allThreads_)
        return;
    for (const auto& given : threads) {
        if (!given)
            continue;
        const auto chatId = given->targetId();
        if (chatId.empty())
            continue;
        auto it = allThreads_->find(chatId);
        if (it == allThreads_->end() || !it->second) {
            // A conversation deleted on the server is not brought into the
            // list; it would show up as a conversation nobody has.
            if (!given->isDeletedStatus())
                (*allThreads_)[chatId] = given;
            continue;
        }
        if (given->isDeletedStatus()) {
            allThreads_->erase(it);
            continue;
        }
        auto& listed = *it->second;
        if (&listed == given.get())
            continue;
        auto take = [](std::string value, Thread& target, void (Thread::*set)(std::string)) {
            if (!value.empty())
                (target.*set)(std::move(value));
        };
        take(given->title(), listed, &Thread::setTitle);
        take(given->unread(), listed, &Thread::setUnread);
        take(given->pinned(), listed, &Thread::setPinned);
        take(given->notify(), listed, &Thread::setNotify);
        take(given->status(), listed, &Thread::setStatus);
        take(given->targetType(), listed, &Thread::setTargetType);
        take(given->logo(), listed, &Thread::setLogo);
        take(given->lastMsg(), listed, &Thread::setLastMsg);
        take(given->version(), listed, &Thread::setVersion);
        const auto update = given->update();
        if (!update.empty() && longLongValue(update) > longLongValue(listed.update()))
            listed.setUpdate(update);
    }
}

void LocalCacheChat::deleteMsgList(const std::string& chatId)
{
    bool removed = false;
    {
        Lock lock(cond_);
        removed = allThreads_ && allThreads_->erase(chatId) > 0;
    }
    if (removed)
        storeOf(*this).notifyMsgsChanged();
}

void LocalCacheChat::deleteAllChatList()
{
    Lock lock(cond_);
    if (allThreads_)
        allThreads_->clear();
}

void LocalCacheChat::makeChatVisible(const std::string& chatId)
{
    Lock lock(cond_);
    if (auto thread = _getThreadSafelyWithChatId(chatId))
        thread->setStatus("0");
}

int LocalCacheChat::calcMsgUnreadCount()
{
    int count = 0;
    Lock lock(cond_);
    if (!allThreads_)
        return 0;
    for (const auto& [chatId, thread] : *allThreads_)
        if (thread && !isHidden(*thread))
            count += intValue(thread->unread());
    return count;
}

bool LocalCacheChat::clearMsgListUnread(const std::string& chatId)
{
    Lock lock(cond_);
    auto thread = _getThreadSafelyWithChatId(chatId);
    if (!thread || thread->unread() == "0")
        return false;
    thread->setUnread("0");
    return true;
}

void LocalCacheChat::increaseMsgListUnread(const std::string& chatId)
{
    Lock lock(cond_);
    if (auto thread = _getThreadSafelyWithChatId(chatId))
        thread->setUnread(std::to_string(static_cast<std::int64_t>(intValue(thread->unread())) + 1));
}

void LocalCacheChat::saveMsgDraft(const std::string& draft, const std::string& chatId)
{
    Lock lock(cond_);
    if (auto thread = _getThreadSafelyWithChatId(chatId))
        thread->setMsgDraft(draft);
}

void LocalCacheChat::InitChatLastMsgsFromOld(const std::vector<ThreadPtr>& threads)
{
    Lock lock(cond_);
    for (const auto& given : threads) {
        if (!given)
            continue;
        auto listed = _getThreadSafelyWithChatId(given->targetId());
        if (!listed || listed == given)
            continue;
        given->setLastMsg(listed->lastMsg());
        given->setUpdate(listed->update());
        given->setMsgDraft(listed->msgDraft());
        given->setLastMsgStatus(listed->lastMsgStatus());
        given->setBHasAtMe(listed->bHasAtMe());
    }
}

// --- Summaries ---

void LocalCacheChat::updateChatLastMsgById(const std::string& chatId)
{
    if (auto thread = _getThreadSafelyWithChatId(chatId))
        _updateChatsLastMsg({ thread });
}

void LocalCacheChat::updateChatsLastMsg()
{
    std::vector<ThreadPtr> shown;
    {
        Lock lock(cond_);
        if (!allThreads_)
            return;
        for (const auto& [chatId, thread] : *allThreads_)
            if (thread && !isHidden(*thread))
                shown.push_back(thread);
    }
    _updateChatsLastMsg(shown);
}

void LocalCacheChat::_updateChatsLastMsgsByMsgs(const std::vector<StatusPtr>& msgs)
{
    std::vector<std::string> chatIds;
    std::unordered_set<std::string> seen;
    for (const auto& msg : msgs) {
        if (!msg)
            continue;
        auto chatId = msg->getChatId();
        if (seen.insert(chatId).second)
            chatIds.push_back(std::move(chatId));
    }
    _updateChatsLastMsg(_getThreadsWithChatIds(chatIds));
}

void LocalCacheChat::_updateChatsLastMsg(const std::vector<ThreadPtr>& threads)
{
    if (threads.empty())
        return;
    auto& user = QZUser::currentUser();
    const auto mention = "@" + user.fullname() + " ";

    // One look-up of the newest message per conversation (the conversation
    // index answers each at once), instead of grouping the whole table: a
    // pushed message recomputes one conversation, not all of them.
    struct Found {
        StatusPtr last;
        bool hasAtMe = false;
    };
    std::vector<Found> found(threads.size());
    // All look-ups in one read transaction: each statement on its own would
    // take the file lock and re-read the file header.
    auto queue = storeOf(*this).queueOf(LocalCache::Database::IM);
    const bool read = queue && queue->inDatabase([&](SqlDatabase& db) {
        const bool began = !db.inTransaction() && db.beginTransaction();
        for (std::size_t i = 0; i < threads.size(); ++i) {
            const auto& thread = threads[i];
            if (!thread)
                continue;
            const auto chatId = thread->targetId();
            db.query("select * from message where targetid=? order by timeStamp desc, id desc limit 1", { chatId },
                [&](const SqlRow& row) {
                    found[i].last = toStatus(row.toJson());
                    return false;
                });
            const auto unread = thread->unread();
            if (unread != "0" && thread->isGroup())
                found[i].hasAtMe = _queryHasString(db, chatId, intValue(unread), mention);
        }
        if (began)
            db.commit();
    });
    if (!read)
        return;

    for (std::size_t i = 0; i < threads.size(); ++i) {
        const auto& thread = threads[i];
        if (!thread)
            continue;
        if (const auto& last = found[i].last) {
            auto summary = last->getText();
            if (thread->isGroup() && !last->isFromMe()) {
                auto sender = QPAddressBookUser::getUserWithId(last->sourceId());
                auto name = sender ? sender->fullName() : std::string();
                if (!name.empty())
                    summary = name + ": " + summary;
            }
            thread->setLastMsg(std::move(summary));
            thread->setUpdate(last->created_at());
            thread->setLastMsgStatus(static_cast<std::uint64_t>(last->syncStatus()));
        } else {
            thread->setLastMsgStatus(Status::kSyncSent);
        }
        thread->setBHasAtMe(found[i].hasAtMe);
    }
}

std::unordered_map<std::string, LocalCacheChat::StatusPtr> LocalCacheChat::getLastMessages(SqlDatabase& db)
{
    // Of two messages sharing a conversation's newest time the later stored
    // one wins.
    std::unordered_map<std::string, StatusPtr> last;
    db.query("select * from (select targetid as targetid_, max(timeStamp) as timeStamp_ from message group by "
             "targetid) A ,  message B where  A.targetID_=B.targetid and A.timeStamp_=B.timeStamp order by B.id",
        {}, [&](const SqlRow& row) {
            auto msg = toStatus(row.toJson());
            last[msg->targetId()] = msg;
            return true;
        });
    return last;
}

bool LocalCacheChat::_queryHasString(SqlDatabase& db, const std::string& chatId, int unread, const std::string& text)
{
    if (unread <= 0)
        return false;
    bool found = false;
    db.query("select * from message where targetid=? order by timeStamp desc, id desc limit ?", { chatId, unread },
        [&](const SqlRow& row) {
            auto msg = toStatus(row.toJson());
            found = msg->isText() && msg->getText().find(text) != std::string::npos;
            return !found;
        });
    return found;
}
