#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/Json.h"

class LocalCache;
class SqlDatabase;
class SqlDatabaseQueue;
class Status;
class Thread;

// Posted on the main thread each time a reply to the normal chat
// synchronisation arrives, successful or not (no object, no user info).
constexpr const char* kDidPullChatsAndMsgs = "kDidPullChatsAndMsgs";
// Key/value entries of the Common database: the versions the next
// synchronisation continues from.
constexpr const char* kLastChatVersion = "LastChatVersion";
constexpr const char* kLastPulledMsgId = "LastPulledMsgId";

// Chat synchronisation and history, the send states and pushed messages.
//
// The store catches up with the server by an incremental synchronisation of
// conversations and messages ("messages/sync"), keyed by two versions kept in
// the Common database, page after page until the server has no more; pushed
// messages fill the gaps in between (and a quiet chat is caught up now and
// then, for a push the broker lost); older
// messages of one conversation come as history pages. Outgoing messages are
// published by the chat module; the store keeps their send state (1 sending,
// 2 sent, 3 failed), applies acknowledgements and, after each, hands the
// conversation's messages still sending to the resend, oldest first.
//
// Work that starts while one set of databases is open — a pushed message
// received, a synchronisation or history page asked for — writes only into
// that set: after a logout or an organisation switch its queues are closed
// and the late writes do nothing.
class LocalCacheChatSync {
public:
    using StatusPtr = std::shared_ptr<Status>;
    using ThreadPtr = std::shared_ptr<Thread>;

    // The IM and Common databases open at one moment, and the user they
    // belong to.
    struct OpenDatabases {
        std::weak_ptr<SqlDatabaseQueue> im;
        std::weak_ptr<SqlDatabaseQueue> common;
        std::string userId;
    };
    // Any thread.
    OpenDatabases openDatabasesNow() const;
    // Whether they are still the open ones.
    bool isOpenNow(const OpenDatabases& databases) const;

    // --- Synchronisation ---
    // Main thread: starts the normal synchronisation 0.2 s later, calls
    // within 0.2 s of each other making one request. Elsewhere: nothing.
    void pullChatsAndMsgs();
    // The normal synchronisation, at once.
    void __makeMsgClientHTTPRequest();
    // The synchronisation after the MQTT subscription, at once.
    void pullChatsAndMsgsAfterMqtt();
    bool isPullingChatsMsgs() const { return _nPullStatus() == 1; }
    // 0 none since the databases opened, 1 running, 2 finished, 3 failed.
    int _nPullStatus() const;
    // The follow-up: with the MQTT subscription granted, the other push data
    // and, unless a synchronisation begun since the grant has already
    // succeeded, the after-subscription synchronisation.
    void makePullAgain();
    // The MQTT subscription was granted (main thread): the catch-up of what
    // its pushes may have missed.
    void onMqttSubscribed();
    // After a failed synchronisation: the normal one again.
    void checkFailedPullChats();
    // While the push channel is subscribed (the connection check calls it):
    // the after-subscription synchronisation when none has started or ended
    // for kCatchUpInterval. A push the broker lost while the connection
    // stayed up is fetched by it; nothing else would ask for it before the
    // next reconnect.
    void catchUpIfQuiet();
    // Stores a synchronisation reply asked for by the user; nothing when that
    // is no longer the signed-in user.
    void processChatsMsgs(const Json& data, const std::string& userId);
    // The same into the databases the request was sent for: nothing when
    // they have been closed since.
    void processChatsMsgs(const Json& data, const std::string& userId, const OpenDatabases& requestedFor);
    // Saves every listed conversation's unread count, for restoreChatUnread.
    void BackupUnread();
    // The synced conversations' unread counts: the saved count plus the new
    // messages from others, never above the server's.
    void restoreChatUnread(const std::vector<ThreadPtr>& threads, const std::vector<StatusPtr>& msgs);
    // Fetches one page of older messages, stores it and tells the viewers.
    // A failed request is dropped silently.
    void pullOlMessage(const std::string& chatId, const std::string& endMsgId, std::int32_t limit);
    // The largest message id read as a number; 0 for none.
    static std::int64_t findMaxStatusId(const std::vector<StatusPtr>& msgs);

    // --- Send queue ---
    // An acknowledgement: the row under the local id takes the server id,
    // time and state; when the server copy came first the local row goes.
    void updateMsgForSend(const std::string& localId, const std::string& newId, const std::string& time,
                          std::int32_t sendStatus);
    // Hands every message still sending in the acknowledged message's
    // conversation to the resend, in the order they were sent.
    void sendNextMsg(const std::string& newId);
    // The same for one conversation.
    void sendWaitingMsgs(const std::string& chatId);
    // The same for every conversation (after a new MQTT subscription).
    void sendAllMsgs();
    // The ids of the messages still sending that were sent before this one
    // in its conversation, oldest first.
    std::vector<std::string> olderSendingMsgIds(const std::string& msgId);
    // Fails the messages still sending 300 s after their last send attempt,
    // and sends on what waited behind them.
    void _updateMsgSyncingStatus();

    // --- Pushed messages ---
    // The MQTT client's hand-over of one "messages/add" content (main
    // thread): bound to the databases open now and handled on "mqtt_queue"
    // (ChatStoreHook::mqttQueue), one at a time in arrival order.
    void receivePushMsg(const Json& content);
    // The push entry, on "mqtt_queue". Without databases given, those open
    // when it runs.
    void pushMsgFromSvr(const Json& content);
    void pushMsgFromSvr(const Json& content, const OpenDatabases& receivedFor);
    void pushStatusMsgFromSvr(const StatusPtr& msg);
    void pushStatusMsgFromSvr(const StatusPtr& msg, const OpenDatabases& receivedFor);
    // 1 when the id is stored; else 2 when the uuid is stored as an id; else 0.
    std::int32_t _isEitherMsgExist(const std::string& msgId, const std::string& uuid);
    std::int32_t _isEitherMsgExist(SqlDatabase& db, const std::string& msgId, const std::string& uuid);

    static constexpr double kPullDelay = 0.2;
    static constexpr double kPullRetryDelay = 2.0;
    static constexpr int kPullMaxRetries = 3;
    // While the push channel is subscribed a failed synchronisation is tried
    // again for as long as it fails, the pause doubling from kPullRetryDelay
    // up to this.
    static constexpr double kPullMaxRetryDelay = 60.0;
    static constexpr double kCatchUpInterval = 60;
    static constexpr double kSendingTimeout = 300;
    static constexpr double kOwnEchoDelay = 0.01;

    // The retry counts and the grants live as long as the process; a test
    // starts with them as a fresh process has them.
    void resetSyncCountsForTesting()
    {
        pullRetryCount_ = 0;
        afterMqttRetryCount_ = 0;
        subscribedFailures_ = 0;
        grants_ = 0;
        caughtUpGrant_ = 0;
        pullsStarted_ = 0;
        lastSucceededPull_ = 0;
        normalPullAskedAt_ = 0;
        pullActivityAt_ = 0;
    }

protected:
    LocalCacheChatSync() = default;
    ~LocalCacheChatSync() = default;
    // At closing: no synchronisation since the databases opened; replies to
    // earlier ones change no state.
    void resetPullStatus();

private:
    enum class Variant { Normal, AfterMqtt };
    LocalCache& store();
    const LocalCache& store() const;
    // The signed-in user's id, read on the calling thread (never by waiting
    // for main, which may itself be waiting for this thread).
    static std::string signedInUserId();
    // The messages still sending, of one conversation or ("") of all, in the
    // order they were sent.
    std::vector<StatusPtr> querySendingMsgs(const std::string& chatId);
    void handToResend(const std::vector<StatusPtr>& msgs);
    // The state and the generation of the databases it belongs to, in one
    // word, so that a late reply of an earlier login never sets the state of
    // the next one.
    static int statusOf(std::uint64_t word) { return static_cast<int>(word & 0xff); }
    static std::uint64_t generationOf(std::uint64_t word) { return word >> 8; }
    // Sets 1 unless a synchronisation runs; the generation when it started.
    std::optional<std::uint64_t> startPull();
    // Moves a running synchronisation of that generation to the state.
    bool finishPull(std::uint64_t generation, int status);
    void makeRequest(Variant variant);
    // What one page asked for.
    struct PageAsked {
        std::string chatVersion;
        std::string msgVersion;
        int msgChanges = 0;
    };
    // One page of a running pull; the next follows from the stored versions.
    void requestPage(Variant variant, std::uint64_t generation, const OpenDatabases& databases, std::uint64_t pull,
                     std::uint64_t grant);
    // The reply filled a part to its page size and moved its version.
    static bool isCutPage(const Json& data, const PageAsked& asked);
    void pullFailed(Variant variant, std::uint64_t generation);
    enum class Stored {
        Yes,
        // The reply belongs to an earlier login or organisation.
        NotForThese,
        // A row or a version could not be written into the open databases.
        WriteFailed,
    };
    // `pull` and `grant` are the synchronisation's number and the grant it
    // started under (0 for a reply stored outside a synchronisation). With
    // `goesOn` true the reply is a page with more behind it: the pull is
    // left running, unless the page stored nothing (goesOn turns false and
    // the pull ends here).
    Stored storeSyncReply(const Json& data, const std::string& userId, const OpenDatabases& requestedFor,
                          std::optional<std::uint64_t> generation, std::uint64_t pull = 0, std::uint64_t grant = 0,
                          bool* goesOn = nullptr);
    // Stores messages into the bound IM database in one transaction, then
    // runs `inBlock` in the same turn of its queue; false when that database
    // is no longer open or a message could not be written.
    bool insertBound(const OpenDatabases& databases, const std::vector<StatusPtr>& msgs,
                     const std::function<void()>& inBlock = nullptr);
    // A key/value entry of the bound Common database; false when it was not
    // written.
    static bool storeValueBound(const OpenDatabases& databases, const std::string& key, const std::string& value);

    std::atomic<std::uint64_t> pullWord_ = 0;
    std::atomic<int> pullRetryCount_ = 0;
    std::atomic<int> afterMqttRetryCount_ = 0;
    // Failures in a row while subscribed, for the pause before the next try.
    std::atomic<int> subscribedFailures_ = 0;
    // The waiting retry of each variant (normal, after the push channel): a
    // later failure's retry takes its place, so a synchronisation started
    // meanwhile by anything else never adds a second round of retries
    // beside it.
    std::atomic<std::uint64_t> waitingRetry_[2] = { 0, 0 };
    // Counts the subscriptions granted; a synchronisation notes the count
    // when it starts while subscribed (0 otherwise).
    std::atomic<std::uint64_t> grants_ = 0;
    // The last grant whose pushes a synchronisation begun after it has
    // caught up with.
    std::atomic<std::uint64_t> caughtUpGrant_ = 0;
    // Counts the synchronisations started; a normal one asked for is
    // answered by one that started after the asking and succeeded.
    std::atomic<std::uint64_t> pullsStarted_ = 0;
    std::atomic<std::uint64_t> lastSucceededPull_ = 0;
    std::uint64_t normalPullAskedAt_ = 0;  // main thread
    // When a synchronisation last started or succeeded (the main loop's clock).
    std::atomic<double> pullActivityAt_ = 0;
    bool isCaughtUpWithSubscription() const
    {
        const auto caughtUp = caughtUpGrant_.load();
        return caughtUp != 0 && caughtUp == grants_.load();
    }
    // A normal synchronisation was asked for while another ran: that one's
    // end is also the end of the asked-for pull.
    std::atomic<bool> normalPullWaiting_ = false;
    // Chat id → unread text, saved and used within the handling of one reply.
    platform::Guarded<std::unordered_map<std::string, std::string>> allOldChatToUnread_;
};
