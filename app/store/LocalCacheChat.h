#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/Json.h"

class SqlDatabase;
class Status;
class Thread;

// The chat store: the message table and the conversation list of the IM
// database.
//
// Messages live only in the table "message"; every operation runs one block
// on the IM queue and waits for it. The forms taking an SqlDatabase& are for
// blocks already running on that queue.
//
// The conversation list lives in memory (chat id → conversation) while the IM
// database is open, loaded at the open and written back whole at chosen
// moments. Its conversations are the very objects the screens hold; the list
// itself sits behind one lock (platform::Guarded), which is never held while
// waiting for the IM queue. With the list lock held a conversation's own lock
// may be taken, never the other way round.
//
// Times: a message's created_at and a conversation's update are texts of
// milliseconds; the table keeps seconds since 1970.
class LocalCacheChat {
public:
    using StatusPtr = std::shared_ptr<Status>;
    using ThreadPtr = std::shared_ptr<Thread>;
    using ThreadMap = std::unordered_map<std::string, ThreadPtr>;

    // --- Messages: writing ---
    // Stores a batch in one transaction; the number written or found present.
    // Sets each message's bExistOnLocal to whether it was there before.
    int insertStatusMsgs(const std::vector<StatusPtr>& msgs);
    // One insert with the duplicate rules, inside a block of the IM queue;
    // updateAtMs is the message's creation time in milliseconds.
    bool insertMessage(SqlDatabase& db, const std::string& chatId, const StatusPtr& msg, double updateAtMs);
    // The insert alone, for a caller that has just found neither the
    // message's id nor its uuid stored.
    bool _insertAbsentMessage(SqlDatabase& db, const std::string& chatId, const StatusPtr& msg);
    // Builds messages from a list of message objects and stores them.
    int insertRawMessage(const Json& items);
    // Rewrites the row with the message's id (after an upload).
    void updateMessageById(const StatusPtr& msg);
    void changeMsgPlayStatus(const std::string& msgId, int playStatus);
    // Seconds since 1970; the current time when none is given.
    void changeMsgSendTime(const std::string& msgId, std::optional<double> sendTime);
    void removeMessageById(const std::string& msgId);
    void removeMessageById(SqlDatabase& db, const std::string& msgId);
    void deleteAllMessageByChatId(const std::string& chatId);

    // --- Messages: reading (newest first) ---
    bool isMsgExist(const std::string& msgId);
    bool isMessageExist(SqlDatabase& db, const std::string& msgId);
    // Whether the row under the uuid is a copy of this conversation's message
    // by that sender (never for an empty sender).
    bool isLocalCopyOf(SqlDatabase& db, const std::string& uuid, const std::string& chatId, const std::string& sourceId);
    // The newest `limit` messages of the conversation.
    std::vector<StatusPtr> queryMessage(const std::string& chatId, int limit);
    void _queryMessage(SqlDatabase& db, const std::string& chatId, int limit, std::vector<StatusPtr>& result);
    // Skips the `from` newest messages and gives at most `to` after them.
    std::vector<StatusPtr> queryMessage(const std::string& chatId, std::int64_t from, std::int64_t to);
    void _queryMessage(SqlDatabase& db, const std::string& chatId, std::int64_t from, std::int64_t to,
        std::vector<StatusPtr>& result);
    // Messages at or after / at or before a time in milliseconds.
    std::vector<StatusPtr> queryNewMessage(const std::string& chatId, std::int64_t timeMs, int limit);
    std::vector<StatusPtr> queryOldMessage(const std::string& chatId, std::int64_t timeMs, int limit);
    StatusPtr queryMsgById(const std::string& msgId);
    // Milliseconds of the newest stored message; 0 when none or closed.
    double _queryMsgLatestUpdateAt();
    // A message read back from a row of the table (no uuid: it is not kept).
    static StatusPtr toStatus(const Json& row);

    // --- Conversation list ---
    // Loads the list at the IM open.
    void _loadAllThreadsFromDB();
    // Writes the whole list to its table (nothing while no list is loaded).
    // True once the table holds the list as it was at the call.
    bool saveAllThreadToDB();
    // The listed conversation; nothing for a missing or empty id.
    ThreadPtr _getThreadSafelyWithChatId(const std::string& chatId);
    // The listed conversations of the ids, in order; missing ones left out.
    std::vector<ThreadPtr> _getThreadsWithChatIds(const std::vector<std::string>& chatIds);
    bool isMsgListItemExist(const std::string& chatId);
    // With withLastMsg the summary is recomputed first.
    ThreadPtr queryMsgListItemByChatId(const std::string& chatId, bool withLastMsg);
    // The conversations not hidden, pinned first, then the latest change first.
    std::vector<ThreadPtr> queryMsgLists();
    // The conversation for the chat settings and contact screens, completed
    // from the directory; a one-to-one conversation is built for a colleague
    // not listed.
    ThreadPtr queryMsgListItemForDetail(const std::string& chatId);
    // Merges conversations from the server or a pushed change into the list.
    void saveThreadMsgList(const std::vector<ThreadPtr>& threads);
    // Removes one conversation; tells the viewers when it was listed.
    void deleteMsgList(const std::string& chatId);
    void deleteAllChatList();
    void makeChatVisible(const std::string& chatId);
    // Sum of the unread counts of the conversations not hidden.
    int calcMsgUnreadCount();
    // True when the conversation was listed and had unread messages.
    bool clearMsgListUnread(const std::string& chatId);
    void increaseMsgListUnread(const std::string& chatId);
    // Kept with the next write of the list.
    void saveMsgDraft(const std::string& draft, const std::string& chatId);
    // Copies what only this device knows (summary, time, draft, last state,
    // mention flag) from the listed conversations into fresh copies of them.
    void InitChatLastMsgsFromOld(const std::vector<ThreadPtr>& threads);

    // --- Summaries (last message, time, state, mention flag) ---
    void updateChatLastMsgById(const std::string& chatId);
    void updateChatsLastMsg();
    void _updateChatsLastMsgsByMsgs(const std::vector<StatusPtr>& msgs);
    void _updateChatsLastMsg(const std::vector<ThreadPtr>& threads);
    // What a summary is made of, read inside a block of the IM queue (with
    // the write it follows, in one transaction), then put into the
    // conversations outside it.
    struct Summary {
        StatusPtr last;
        bool hasAtMe = false;
    };
    std::vector<Summary> _readSummaries(SqlDatabase& db, const std::vector<ThreadPtr>& threads);
    void applySummaries(const std::vector<ThreadPtr>& threads, const std::vector<Summary>& found);
    // Inside a block of the IM queue: the push has just inserted one new
    // message (see _readSummaries).
    void _countPushedRow() { ++mentions_.pushedRows; }
    // The newest message of every conversation.
    std::unordered_map<std::string, StatusPtr> getLastMessages(SqlDatabase& db);
    // Whether one of the `unread` newest messages is a text containing `text`.
    bool _queryHasString(SqlDatabase& db, const std::string& chatId, int unread, const std::string& text);

    // --- The list itself, for compound work of the other chat operations ---
    // A copy of the list; empty while none is loaded.
    ThreadMap allThreads();
    bool hasThreadList();
    // Runs fn(const ThreadMap*) under the list lock (nullptr while no list is
    // loaded) and gives back its result. In-memory work only: never wait for
    // a database queue or call out from inside.
    template <class F>
    auto withThreadList(F&& fn)
    {
        return list_.withLock([&](const ThreadList& list) {
            return std::forward<F>(fn)(list.threads ? &*list.threads : static_cast<const ThreadMap*>(nullptr));
        });
    }

protected:
    LocalCacheChat() = default;
    ~LocalCacheChat() = default;
    // At closing: the conversation list is dropped.
    void dropAllThreads();

private:
    struct ThreadList {
        // Absent while the IM database is closed.
        std::optional<ThreadMap> threads;
        // Orders the writes of the list: a snapshot older than the last one
        // written is dropped.
        std::uint64_t snapshotsTaken = 0;
        std::uint64_t snapshotWritten = 0;
    };
    platform::Guarded<ThreadList> list_;

    // What the last look for a mention among a conversation's unread
    // messages found. A push adds one message on top and one to the unread
    // count: the unread ones are then the new message and those looked at
    // before, and only the new one is read. Any other write of the message
    // table (a sync, an edit, a removal) sends every conversation back to the
    // full look. Used only on the IM queue.
    struct MentionLook {
        std::uint64_t otherWrites = 0;
        std::string mention;
        int unread = 0;
        std::string newestId;
        bool found = false;
    };
    struct MentionLooks {
        // The connection the counts are of: another open starts afresh.
        std::uint64_t connection = 0;
        std::uint64_t pushedRows = 0;
        std::unordered_map<std::string, MentionLook> byChat;
    } mentions_;
};
