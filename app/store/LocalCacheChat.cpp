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

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

using ThreadPtr = LocalCacheChat::ThreadPtr;
using ThreadMap = LocalCacheChat::ThreadMap;

// The columns in the order threadFromRow reads them.
constexpr const char* kSelectThreads = "select chatid,msgtype,fullname,logo,lastmsg,updateat,unread,pinned,status,"
                                       "notify,msgdraft,version from msglist";

// Straight from the row's columns: the list is read at every launch, before
// the first frame, and a dictionary per row would cost more than the read.
ThreadPtr threadFromRow(const SqlRow& row)
{
    Thread::Fields f;
    f.targetId = row.text(0);
    f.targetType = row.text(1);
    f.title = row.text(2);
    f.logo = row.text(3);
    f.lastMsg = row.text(4);
    // Rounded, not cut: the seconds of a time with milliseconds are seldom
    // exact in binary.
    const double seconds = row.isNull(5) ? 0 : row.real(5);
    f.update = std::to_string(std::llround(seconds * 1000));
    f.unread = row.text(6);
    f.pinned = row.text(7);
    f.status = row.text(8);
    f.notify = row.text(9);
    f.msgDraft = row.text(10);
    f.version = row.text(11);
    return std::make_shared<Thread>(std::move(f));
}

// One row from one consistent copy of the conversation.
SqlArgs rowOf(const std::string& chatId, const Thread& thread)
{
    const auto f = thread.fields();
    return { chatId, f.targetType, f.title, f.logo, f.lastMsg, static_cast<double>(longLongValue(f.update)) / 1000.0,
        f.unread, f.pinned, f.status, f.notify, f.msgDraft, f.version };
}

// The status of a conversation taken off the list.
constexpr std::string_view kHiddenStatus = "1";

bool isHidden(const Thread::Fields& fields)
{
    return fields.status == kHiddenStatus;
}

bool isHidden(const Thread& thread)
{
    return thread.status() == kHiddenStatus;
}

ThreadPtr find(const std::optional<ThreadMap>& threads, const std::string& chatId)
{
    if (!threads || chatId.empty())
        return nullptr;
    auto it = threads->find(chatId);
    return it == threads->end() ? nullptr : it->second;
}

} // namespace

// --- Loading and writing ---

void LocalCacheChat::_loadAllThreadsFromDB()
{
    // Read first, then put in place in one step: until then no list is there,
    // so a write of the list in between cannot empty the table.
    ThreadMap loaded;
    storeOf(*this).inDatabase(LocalCache::Database::IM, [&](SqlDatabase& db) {
        // Sized once for every row: grown as it fills, the table of tens of
        // thousands of conversations was moved a dozen times over.
        if (const auto rows = db.queryInt64("select count(*) from msglist"); rows && *rows > 0)
            loaded.reserve(static_cast<std::size_t>(*rows));
        db.query(kSelectThreads, {}, [&](const SqlRow& row) {
            auto thread = threadFromRow(row);
            auto chatId = thread->targetId();
            if (!chatId.empty())
                loaded[chatId] = std::move(thread);
            return true;
        });
    });
    list_.withLock([&](ThreadList& list) { list.threads = std::move(loaded); });
}

bool LocalCacheChat::saveAllThreadToDB()
{
    // The rows are taken under the list lock and written on the IM queue
    // without it; of two writes racing each other the later snapshot wins.
    std::vector<SqlArgs> rows;
    const std::uint64_t snapshot = list_.withLock([&](ThreadList& list) -> std::uint64_t {
        if (!list.threads)
            return 0;
        rows.reserve(list.threads->size());
        for (const auto& [chatId, thread] : *list.threads)
            if (!chatId.empty() && thread)
                rows.push_back(rowOf(chatId, *thread));
        return ++list.snapshotsTaken;
    });
    if (snapshot == 0)
        return false;
    auto queue = storeOf(*this).queueOf(LocalCache::Database::IM);
    if (!queue)
        return false;
    bool written = false;
    const bool ran = queue->inDatabase([&](SqlDatabase& db) {
        // A later snapshot in the table holds all this one does. Only a
        // committed snapshot counts: after a failed write an earlier one may
        // still go in. Writes run one at a time on this queue.
        if (snapshot < list_.withLock([](const ThreadList& list) { return list.snapshotWritten; })) {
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
            list_.withLock([&](ThreadList& list) { list.snapshotWritten = std::max(list.snapshotWritten, snapshot); });
            written = true;
        } else if (db.inTransaction()) {
            db.rollback();
        }
    });
    return ran && written;
}

void LocalCacheChat::dropAllThreads()
{
    list_.withLock([](ThreadList& list) { list.threads.reset(); });
}

LocalCacheChat::ThreadMap LocalCacheChat::allThreads()
{
    return list_.withLock([](const ThreadList& list) { return list.threads ? *list.threads : ThreadMap(); });
}

bool LocalCacheChat::hasThreadList()
{
    return list_.withLock([](const ThreadList& list) { return list.threads.has_value(); });
}

// --- Looking up ---

LocalCacheChat::ThreadPtr LocalCacheChat::_getThreadSafelyWithChatId(const std::string& chatId)
{
    return list_.withLock([&](const ThreadList& list) { return find(list.threads, chatId); });
}

std::vector<LocalCacheChat::ThreadPtr> LocalCacheChat::_getThreadsWithChatIds(const std::vector<std::string>& chatIds)
{
    return list_.withLock([&](const ThreadList& list) {
        std::vector<ThreadPtr> threads;
        for (const auto& chatId : chatIds)
            if (auto thread = find(list.threads, chatId))
                threads.push_back(std::move(thread));
        return threads;
    });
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
    // Each conversation is read once, under its lock, for whether it shows
    // and where: with tens of thousands listed, reading it again to sort it
    // cost as much as the rest of the list's first frame. Sorted as
    // Thread::sortThreadByUpdate sorts, ties in the order the list hands
    // them out.
    struct Entry {
        Thread::ListPlace place;
        ThreadPtr thread;
    };
    auto entries = list_.withLock([](const ThreadList& list) {
        std::vector<Entry> shown;
        if (!list.threads)
            return shown;
        shown.reserve(list.threads->size());
        for (const auto& listed : *list.threads) {
            const ThreadPtr& thread = listed.second;
            if (!thread)
                continue;
            thread->withFields([&](const Thread::Fields& f) {
                if (!isHidden(f))
                    shown.push_back({ Thread::listPlaceOf(f), thread });
            });
        }
        return shown;
    });
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return Thread::comesBefore(a.place, b.place); });
    std::vector<ThreadPtr> threads;
    threads.reserve(entries.size());
    for (auto& entry : entries)
        threads.push_back(std::move(entry.thread));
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
    list_.withLock([&](ThreadList& list) {
        if (!list.threads)
            return;
        auto& listedThreads = *list.threads;
        for (const auto& given : threads) {
            if (!given)
                continue;
            const auto chatId = given->targetId();
            if (chatId.empty())
                continue;
            auto it = listedThreads.find(chatId);
            if (it == listedThreads.end() || !it->second) {
                // A conversation deleted on the server is not brought into
                // the list; it would show up as a conversation nobody has.
                if (!given->isDeletedStatus())
                    listedThreads[chatId] = given;
                continue;
            }
            if (given->isDeletedStatus()) {
                listedThreads.erase(it);
                continue;
            }
            if (it->second == given)
                continue;
            // The given fields are read first, then the listed conversation
            // takes them in one step: a screen never sees half a merge, and
            // no two conversations are locked at once.
            const auto from = given->fields();
            it->second->withFields([&](Thread::Fields& listed) {
                auto take = [](const std::string& value, std::string& target) {
                    if (!value.empty())
                        target = value;
                };
                take(from.title, listed.title);
                take(from.unread, listed.unread);
                take(from.pinned, listed.pinned);
                take(from.notify, listed.notify);
                take(from.status, listed.status);
                take(from.targetType, listed.targetType);
                take(from.logo, listed.logo);
                take(from.lastMsg, listed.lastMsg);
                take(from.version, listed.version);
                if (!from.update.empty() && longLongValue(from.update) > longLongValue(listed.update))
                    listed.update = from.update;
            });
        }
    });
}

void LocalCacheChat::deleteMsgList(const std::string& chatId)
{
    const bool removed =
        list_.withLock([&](ThreadList& list) { return list.threads && list.threads->erase(chatId) > 0; });
    if (removed)
        storeOf(*this).notifyMsgsChanged();
}

void LocalCacheChat::deleteAllChatList()
{
    list_.withLock([](ThreadList& list) {
        if (list.threads)
            list.threads->clear();
    });
}

void LocalCacheChat::makeChatVisible(const std::string& chatId)
{
    list_.withLock([&](const ThreadList& list) {
        if (auto thread = find(list.threads, chatId))
            thread->setStatus("0");
    });
}

int LocalCacheChat::calcMsgUnreadCount()
{
    return list_.withLock([](const ThreadList& list) {
        int count = 0;
        if (!list.threads)
            return count;
        for (const auto& [chatId, thread] : *list.threads)
            if (thread)
                count += thread->withFields([](const Thread::Fields& f) { return f.status == "1" ? 0 : intValue(f.unread); });
        return count;
    });
}

// The unread count is read and written under the conversation's own lock:
// a screen clearing it on main while a push raises it on the push queue
// loses neither.
bool LocalCacheChat::clearMsgListUnread(const std::string& chatId)
{
    return list_.withLock([&](const ThreadList& list) {
        auto thread = find(list.threads, chatId);
        return thread && thread->withFields([](Thread::Fields& f) {
            if (f.unread == "0")
                return false;
            f.unread = "0";
            return true;
        });
    });
}

void LocalCacheChat::increaseMsgListUnread(const std::string& chatId)
{
    list_.withLock([&](const ThreadList& list) {
        if (auto thread = find(list.threads, chatId))
            thread->withFields([](Thread::Fields& f) {
                f.unread = std::to_string(static_cast<std::int64_t>(intValue(f.unread)) + 1);
            });
    });
}

void LocalCacheChat::saveMsgDraft(const std::string& draft, const std::string& chatId)
{
    list_.withLock([&](const ThreadList& list) {
        if (auto thread = find(list.threads, chatId))
            thread->setMsgDraft(draft);
    });
}

void LocalCacheChat::InitChatLastMsgsFromOld(const std::vector<ThreadPtr>& threads)
{
    list_.withLock([&](const ThreadList& list) {
        for (const auto& given : threads) {
            if (!given)
                continue;
            auto listed = find(list.threads, given->targetId());
            if (!listed || listed == given)
                continue;
            const auto from = listed->fields();
            given->withFields([&](Thread::Fields& to) {
                to.lastMsg = from.lastMsg;
                to.update = from.update;
                to.msgDraft = from.msgDraft;
                to.lastMsgStatus = from.lastMsgStatus;
                to.bHasAtMe = from.bHasAtMe;
            });
        }
    });
}

// --- Summaries ---

void LocalCacheChat::updateChatLastMsgById(const std::string& chatId)
{
    if (auto thread = _getThreadSafelyWithChatId(chatId))
        _updateChatsLastMsg({ thread });
}

void LocalCacheChat::updateChatsLastMsg()
{
    auto shown = list_.withLock([](const ThreadList& list) {
        std::vector<ThreadPtr> threads;
        if (list.threads)
            for (const auto& [chatId, thread] : *list.threads)
                if (thread && !isHidden(*thread))
                    threads.push_back(thread);
        return threads;
    });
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
    std::vector<Summary> found;
    // All look-ups in one read transaction: each statement on its own would
    // take the file lock and re-read the file header.
    auto queue = storeOf(*this).queueOf(LocalCache::Database::IM);
    const bool read = queue && queue->inDatabase([&](SqlDatabase& db) {
        const bool began = !db.inTransaction() && db.beginTransaction();
        found = _readSummaries(db, threads);
        if (began)
            db.commit();
    });
    if (read)
        applySummaries(threads, found);
}

std::vector<LocalCacheChat::Summary> LocalCacheChat::_readSummaries(SqlDatabase& db, const std::vector<ThreadPtr>& threads)
{
    const auto mention = "@" + QZUser::currentUser().fullname() + " ";
    // One look-up of the newest message per conversation (the conversation
    // index answers each at once), instead of grouping the whole table: a
    // pushed message recomputes one conversation, not all of them.
    std::vector<Summary> found(threads.size());
    if (db.connectionId() != mentions_.connection) {
        mentions_ = {};
        mentions_.connection = db.connectionId();
    }
    const std::uint64_t otherWrites = db.rowWrites("message") - mentions_.pushedRows;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        const auto& thread = threads[i];
        if (!thread)
            continue;
        const auto f = thread->fields();
        // The message before the newest tells whether the newest is the only
        // one added since the last look.
        std::string previousId;
        db.query("select * from message where targetid=? order by timeStamp desc, id desc limit 2", { f.targetId },
            [&](const SqlRow& row) {
                if (found[i].last) {
                    previousId = row.text("msgid");
                    return false;
                }
                found[i].last = toStatus(row.toJson());
                return true;
            });
        const bool group = f.targetType == "1" || f.targetType == "11";
        const int unread = intValue(f.unread);
        if (!group || unread <= 0) {
            mentions_.byChat.erase(f.targetId);
            continue;
        }
        const auto& last = found[i].last;
        auto& look = mentions_.byChat[f.targetId];
        const bool onTop = last && look.otherWrites == otherWrites
            && look.mention == mention && look.unread + 1 == unread && look.newestId == previousId
            && last->statusId() != look.newestId;
        if (onTop)
            found[i].hasAtMe = look.found || (last->isText() && last->getText().find(mention) != std::string::npos);
        else
            found[i].hasAtMe = _queryHasString(db, f.targetId, unread, mention);
        look = { otherWrites, mention, unread, last ? last->statusId() : std::string(),
            found[i].hasAtMe };
    }
    return found;
}

void LocalCacheChat::applySummaries(const std::vector<ThreadPtr>& threads, const std::vector<Summary>& found)
{
    for (std::size_t i = 0; i < threads.size() && i < found.size(); ++i) {
        const auto& thread = threads[i];
        if (!thread)
            continue;
        const bool hasAtMe = found[i].hasAtMe;
        if (const auto& last = found[i].last) {
            auto summary = last->getText();
            if (thread->isGroup() && !last->isFromMe()) {
                auto sender = QPAddressBookUser::getUserWithId(last->sourceId());
                auto name = sender ? sender->fullName() : std::string();
                if (!name.empty())
                    summary = name + ": " + summary;
            }
            const auto update = last->created_at();
            const auto state = static_cast<std::uint64_t>(last->syncStatus());
            // The summary's parts change together, so the list never shows
            // one message's text beside another's time.
            thread->withFields([&](Thread::Fields& f) {
                f.lastMsg = std::move(summary);
                f.update = update;
                f.lastMsgStatus = state;
                f.bHasAtMe = hasAtMe;
            });
        } else {
            thread->withFields([&](Thread::Fields& f) {
                f.lastMsgStatus = Status::kSyncSent;
                f.bHasAtMe = hasAtMe;
            });
        }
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
    // Only a text message can hold it, and only in its "text": a content
    // that has neither the words nor any escape cannot, and is passed over
    // without being read as JSON. (Words with characters that JSON must
    // escape are looked for in every text message.)
    const bool plain = std::none_of(text.begin(), text.end(),
        [](unsigned char c) { return c == '"' || c == '\\' || c == '/' || c < 0x20; });
    bool found = false;
    auto holds = [&](const SqlRow& row) {
        found = jsonStringAtPath(dictionaryWithJsonString(row.text(0)), "text").find(text) != std::string::npos;
        return !found;
    };
    if (plain)
        db.query("select content from (select contenttype, content from message where targetid=? order by timeStamp "
                 "desc, id desc limit ?) where contenttype='0' and (instr(content, ?) > 0 or instr(content, '\\') > 0)",
            { chatId, unread, text }, holds);
    else
        db.query("select content from (select contenttype, content from message where targetid=? order by timeStamp "
                 "desc, id desc limit ?) where contenttype='0'",
            { chatId, unread }, holds);
    return found;
}
