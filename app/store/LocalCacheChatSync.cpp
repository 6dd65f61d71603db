#include "store/LocalCache.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringToNumber.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/QueryEncoding.h"
#include "store/ChatStoreHook.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"

#include <algorithm>

namespace {

constexpr const char* kSyncApi = "messages/sync";
constexpr int kMaxChanges = 100;
constexpr int kFirstMessageChanges = 10;

// A chat id as one path segment: nothing in it may add a query or climb out
// of "chats/".
std::string pathSegment(const std::string& text)
{
    if (text == "." || text == "..")
        return text == "." ? "%2E" : "%2E%2E";
    return platform::percentEncode(text);
}

std::int64_t int64Of(const std::string& text)
{
    return longLongValue(text);
}

// A message's creation time in milliseconds, read as the batch insert reads
// it.
double createdMsOf(const Status& msg)
{
    return static_cast<double>(longLongValue(msg.created_at()));
}

} // namespace

LocalCache& LocalCacheChatSync::store()
{
    return static_cast<LocalCache&>(*this);
}

const LocalCache& LocalCacheChatSync::store() const
{
    return static_cast<const LocalCache&>(*this);
}

std::string LocalCacheChatSync::signedInUserId()
{
    return QZUser::currentUser().userId();
}

LocalCacheChatSync::OpenDatabases LocalCacheChatSync::openDatabasesNow() const
{
    const auto& self = store();
    return { self.queueOf(LocalCache::Database::IM), self.queueOf(LocalCache::Database::Common), signedInUserId() };
}

bool LocalCacheChatSync::isOpenNow(const OpenDatabases& databases) const
{
    const auto& self = store();
    auto im = databases.im.lock();
    return im && im == self.queueOf(LocalCache::Database::IM) && im->isOpen();
}

bool LocalCacheChatSync::insertBound(const OpenDatabases& databases, const std::vector<StatusPtr>& msgs,
                                     const std::function<void()>& inBlock)
{
    auto im = databases.im.lock();
    if (!im)
        return false;
    auto& self = store();
    bool written = false;
    const bool ran = im->inDatabase([&](SqlDatabase& db) {
        // One transaction, every message compared with the newest time from
        // before the batch, as the store's batch insert does. A message that
        // fails to go in fails the batch, so that its version is not taken;
        // the ones that went in stay, and come again as duplicates.
        const bool transaction = db.beginTransaction();
        written = true;
        double newest = 0;
        for (const auto& msg : msgs) {
            if (!msg)
                continue;
            const double created = createdMsOf(*msg);
            newest = std::max(newest, created);
            written = self.insertMessage(db, msg->getChatId(), msg, created) && written;
        }
        if (transaction && !db.commit()) {
            written = false;
            if (db.inTransaction())
                db.rollback();
        }
        if (written)
            self.raiseLastUpdatedAt(newest);
        if (inBlock)
            inBlock();
    });
    return ran && written;
}

bool LocalCacheChatSync::storeValueBound(const OpenDatabases& databases, const std::string& key,
                                         const std::string& value)
{
    auto common = databases.common.lock();
    if (!common)
        return false;
    // The key/value table's own test-then-write, on the Common database the
    // synchronisation belongs to.
    bool written = false;
    const bool ran = common->inDatabase([&](SqlDatabase& db) {
        if (db.queryInt64("select id from plist where key=? limit 1", { key }))
            written = db.execute("update plist set value=? where key=?", { value, key });
        else
            written = db.execute("INSERT INTO plist (key,value) VALUES (?,?)", { key, value });
    });
    return ran && written;
}

// --- State ---

int LocalCacheChatSync::_nPullStatus() const
{
    return statusOf(pullWord_.load());
}

std::optional<std::uint64_t> LocalCacheChatSync::startPull()
{
    auto word = pullWord_.load();
    do {
        if (statusOf(word) == 1)
            return std::nullopt;
    } while (!pullWord_.compare_exchange_weak(word, (generationOf(word) << 8) | 1));
    return generationOf(word);
}

bool LocalCacheChatSync::finishPull(std::uint64_t generation, int status)
{
    auto running = (generation << 8) | 1;
    return pullWord_.compare_exchange_strong(running, (generation << 8) | static_cast<std::uint64_t>(status));
}

void LocalCacheChatSync::resetPullStatus()
{
    normalPullWaiting_ = false;
    subscribedFailures_ = 0;
    auto word = pullWord_.load();
    while (!pullWord_.compare_exchange_weak(word, (generationOf(word) + 1) << 8)) { }
}

// --- Requests ---

void LocalCacheChatSync::pullChatsAndMsgs()
{
    if (!platform::RunLoop::isMainThread())
        return;
    normalPullAskedAt_ = pullsStarted_.load();
    platform::RunLoop::main().schedule(platform::timerKey(this, "pullChatsAndMsgs"), kPullDelay, [this] {
        // A synchronisation that started after the asking and succeeded
        // brought what this one would (at sign-in the one after the
        // subscription): its end is this one's end.
        if (!isPullingChatsMsgs() && lastSucceededPull_.load() > normalPullAskedAt_) {
            platform::NotificationCenter::defaultCenter().post(kDidPullChatsAndMsgs);
            return;
        }
        __makeMsgClientHTTPRequest();
    });
}

void LocalCacheChatSync::__makeMsgClientHTTPRequest()
{
    makeRequest(Variant::Normal);
}

void LocalCacheChatSync::pullChatsAndMsgsAfterMqtt()
{
    makeRequest(Variant::AfterMqtt);
}

void LocalCacheChatSync::makeRequest(Variant variant)
{
    if (isPullingChatsMsgs()) {
        // The running synchronisation (after the subscription, as a rule)
        // brings the same changes; whoever waits for the end of a pull
        // hears of it when that one's reply arrives.
        if (variant == Variant::Normal)
            normalPullWaiting_ = true;
        return;
    }
    auto databases = openDatabasesNow();
    // Without the chat database (an organisation switch in between, a grant
    // before login success has opened it) the reply could be stored nowhere
    // and the pull would hold the state at "running"; login success pulls
    // once it is open.
    if (databases.userId.empty() || !isOpenNow(databases))
        return;
    const auto generation = startPull();
    if (!generation)
        return;
    const std::uint64_t pull = ++pullsStarted_;
    auto& hook = ChatStoreHook::shared();
    const std::uint64_t grant = hook.isMqttSubscribed && hook.isMqttSubscribed() ? grants_.load() : 0;
    if (variant == Variant::Normal)
        store().notifyPullStatus(0);

    pullActivityAt_ = platform::RunLoop::main().now();
    requestPage(variant, *generation, databases, pull, grant);
}

bool LocalCacheChatSync::isCutPage(const Json& data, const PageAsked& asked)
{
    // A part that came back as long as asked for may have more behind it;
    // one whose version did not move would only bring the same page again.
    auto cut = [&](const char* changes, const char* version, std::size_t limit, const std::string& sent) {
        const auto moved = jsonStringAtPath(data, version);
        return jsonArrayAtPath(data, changes).size() >= limit && !moved.empty() && moved != sent;
    };
    return cut("chat/changes", "chat/version", static_cast<std::size_t>(kMaxChanges), asked.chatVersion)
        || cut("message/changes", "message/version", static_cast<std::size_t>(asked.msgChanges), asked.msgVersion);
}

void LocalCacheChatSync::requestPage(Variant variant, std::uint64_t generation, const OpenDatabases& databases,
                                     std::uint64_t pull, std::uint64_t grant)
{
    PageAsked asked;
    asked.chatVersion = cachedValue(kLastChatVersion, "0").value_or("0");
    asked.msgVersion = cachedValue(kLastPulledMsgId, "0").value_or("0");
    asked.msgChanges = variant == Variant::Normal && asked.msgVersion == "0" ? kFirstMessageChanges : kMaxChanges;
    const Json body = { { "syncReq",
        { { "chat", { { "version", asked.chatVersion }, { "maxChangesReturned", kMaxChanges } } },
            { "message", { { "version", asked.msgVersion }, { "maxChangesReturned", asked.msgChanges } } } } } };

    apiRequest(kSyncApi, ApiRequestMethod::POST, body,
        [this, variant, generation, databases, pull, grant, asked](const Json& data,
            const std::optional<std::string>&, const std::optional<std::string>&) {
            // A reply cut at its page size is one page of the catch-up: the
            // next one is asked for as soon as it is stored, and the pull
            // ends (and is told) only with the page that has no more behind
            // it. Stopping at the first page would leave the rest to some
            // later synchronisation, and none may come before the next
            // reconnect.
            const bool more = !isAbsent(data) && isCutPage(data, asked);
            if (!more) {
                const bool waited = normalPullWaiting_.exchange(false);
                if (variant == Variant::Normal || waited)
                    platform::NotificationCenter::defaultCenter().post(kDidPullChatsAndMsgs);
            }
            if (isAbsent(data)) {
                pullFailed(variant, generation);
                return;
            }
            if (variant == Variant::AfterMqtt)
                afterMqttRetryCount_ = 0;
            performBlockOnBackground([this, variant, generation, databases, data, pull, grant, more] {
                bool goesOn = more;
                switch (storeSyncReply(data, databases.userId, databases, generation, pull, grant, &goesOn)) {
                case Stored::Yes:
                    if (goesOn) {
                        platform::RunLoop::main().post([this, variant, generation, databases, pull, grant] {
                            // Only while this pull still runs for these
                            // databases.
                            if (pullWord_.load() != ((generation << 8) | 1) || !isOpenNow(databases))
                                return;
                            requestPage(variant, generation, databases, pull, grant);
                        });
                        return;
                    }
                    if (more) {
                        // A cut page that moved no stored version: asking
                        // again would bring it back as it is, so it is the
                        // last, and told as the last.
                        const bool waited = normalPullWaiting_.exchange(false);
                        if (variant == Variant::Normal || waited)
                            platform::RunLoop::main().post(
                                [] { platform::NotificationCenter::defaultCenter().post(kDidPullChatsAndMsgs); });
                    }
                    subscribedFailures_ = 0;
                    // Waiting messages went out at the subscription already.
                    // A subscription granted while this one ran still needs
                    // its own catch-up.
                    if (variant == Variant::Normal || grant != grants_.load())
                        makePullAgain();
                    break;
                case Stored::WriteFailed:
                    // Nothing moved past the rows that are missing: asking
                    // again from the same versions brings them back.
                    platform::RunLoop::main().post([this, variant, generation] { pullFailed(variant, generation); });
                    break;
                case Stored::NotForThese:
                    break;
                }
                // A normal pull asked for after the reply came but while it
                // was being stored joined this one: its end is this one's.
                if (normalPullWaiting_.exchange(false))
                    platform::RunLoop::main().post(
                        [] { platform::NotificationCenter::defaultCenter().post(kDidPullChatsAndMsgs); });
            });
        });
}

void LocalCacheChatSync::pullFailed(Variant variant, std::uint64_t generation)
{
    // A failure of a synchronisation of an earlier login changes nothing now.
    if (!finishPull(generation, 3))
        return;
    auto& waiting = waitingRetry_[variant == Variant::Normal ? 0 : 1];
    const auto token = ++waiting;
    auto retry = [this, variant, generation, token, &waiting] {
        if (generationOf(pullWord_.load()) != generation || waiting.load() != token)
            return;
        if (variant == Variant::Normal)
            pullChatsAndMsgs();
        else
            pullChatsAndMsgsAfterMqtt();
    };
    auto& hook = ChatStoreHook::shared();
    if (hook.isMqttSubscribed && hook.isMqttSubscribed()) {
        // The broker is there, so the network is: the service is away for a
        // while (a restart, an outage) and will be back. Giving up here would
        // leave missed pushes unfetched until the next change of network,
        // which an outage of the service never makes.
        const int failures = subscribedFailures_++;
        double pause = kPullRetryDelay;
        for (int i = 0; i < failures && pause < kPullMaxRetryDelay; ++i)
            pause *= 2;
        performBlockOnMainThreadAfterDelay(retry, std::min(pause, kPullMaxRetryDelay));
        if (failures + 1 >= kPullMaxRetries)
            store().notifyPullStatus(3);
        return;
    }
    auto& retries = variant == Variant::Normal ? pullRetryCount_ : afterMqttRetryCount_;
    const bool reachable = isNetworkReachable();
    int count = retries.load();
    while (reachable && count < kPullMaxRetries && !retries.compare_exchange_weak(count, count + 1)) { }
    if (reachable && count < kPullMaxRetries) {
        performBlockOnMainThreadAfterDelay(retry, kPullRetryDelay);
        return;
    }
    retries = 0;
    store().notifyPullStatus(reachable ? 3 : 2);
}

void LocalCacheChatSync::makePullAgain()
{
    if (isPullingChatsMsgs())
        return;
    auto& hook = ChatStoreHook::shared();
    if (!hook.isMqttSubscribed || !hook.isMqttSubscribed())
        return;
    if (hook.makeOtherMqttRelatedRequest)
        hook.makeOtherMqttRelatedRequest();
    // After a normal synchronisation: one begun since the grant has caught
    // up with the subscription already.
    if (isCaughtUpWithSubscription())
        return;
    pullChatsAndMsgsAfterMqtt();
}

void LocalCacheChatSync::onMqttSubscribed()
{
    ++grants_;
    makePullAgain();
}

void LocalCacheChatSync::checkFailedPullChats()
{
    if (_nPullStatus() != 3)
        return;
    if (platform::RunLoop::isMainThread())
        pullChatsAndMsgs();
    else
        platform::RunLoop::main().post([this] { pullChatsAndMsgs(); });
}

void LocalCacheChatSync::catchUpIfQuiet()
{
    auto& hook = ChatStoreHook::shared();
    if (!hook.isMqttSubscribed || !hook.isMqttSubscribed() || isPullingChatsMsgs())
        return;
    if (platform::RunLoop::main().now() - pullActivityAt_.load() < kCatchUpInterval)
        return;
    pullChatsAndMsgsAfterMqtt();
}

// --- Storing a reply ---

void LocalCacheChatSync::processChatsMsgs(const Json& data, const std::string& userId)
{
    storeSyncReply(data, userId, openDatabasesNow(), std::nullopt);
}

void LocalCacheChatSync::processChatsMsgs(const Json& data, const std::string& userId,
                                          const OpenDatabases& requestedFor)
{
    storeSyncReply(data, userId, requestedFor, std::nullopt);
}

LocalCacheChatSync::Stored LocalCacheChatSync::storeSyncReply(const Json& data, const std::string& userId,
                                                               const OpenDatabases& requestedFor,
                                                               std::optional<std::uint64_t> generation,
                                                               std::uint64_t pull, std::uint64_t grant,
                                                               bool* goesOn)
{
    if (!userId.empty() && userId != signedInUserId())
        return Stored::NotForThese;
    if ((generation && generationOf(pullWord_.load()) != *generation) || !isOpenNow(requestedFor))
        return Stored::NotForThese;
    // A write that fails while the databases are still the open ones is a
    // real failure (a full disk); after a close it only means the reply came
    // too late.
    auto failed = [&] { return isOpenNow(requestedFor) ? Stored::WriteFailed : Stored::NotForThese; };
    auto& self = store();
    const auto threads = Thread::fromRawItems(jsonArrayAtPath(data, "chat/changes"));
    const auto msgs = Status::fromItems(jsonArrayAtPath(data, "message/changes"));

    // Each version is written only once the rows it stands for have
    // committed: a version past rows that are missing would skip them for
    // good.
    if (!msgs.empty()) {
        if (!insertBound(requestedFor, msgs)
            || !storeValueBound(requestedFor, kLastPulledMsgId, jsonStringAtPath(data, "message/version")))
            return failed();
        self.notifyMsgsChanged();
    }
    if (!threads.empty()) {
        // The merge runs in a turn of the IM queue the reply belongs to: the
        // list then is that database's list (a switch of organisation waits
        // for the turn before it drops the list and loads the next one).
        auto im = requestedFor.im.lock();
        const bool merged = im && im->inDatabase([&](SqlDatabase&) {
            BackupUnread();
            restoreChatUnread(threads, msgs);
            self.InitChatLastMsgsFromOld(threads);
            self.saveThreadMsgList(threads);
        });
        if (!merged)
            return Stored::NotForThese;
        if (!self.saveAllThreadToDB()
            || !storeValueBound(requestedFor, kLastChatVersion, jsonStringAtPath(data, "chat/version")))
            return failed();
    }
    if (!threads.empty() || !msgs.empty()) {
        if (!msgs.empty())
            self._updateChatsLastMsgsByMsgs(msgs);
        self.notifyChatsChanged();
    }
    if (generation && goesOn && *goesOn) {
        // A page with more behind it: the pull goes on from the versions
        // stored now. Without one stored it would go round on the same page.
        if (!threads.empty() || !msgs.empty())
            return generationOf(pullWord_.load()) == *generation ? Stored::Yes : Stored::NotForThese;
        *goesOn = false;
    }
    if (generation) {
        pullActivityAt_ = platform::RunLoop::main().now();
        // What it brought counts before the synchronisation ends: a pull the
        // main thread asks for the moment this one no longer runs must see
        // that it has been answered, or it asks the server once more.
        if (generationOf(pullWord_.load()) != *generation)
            return Stored::NotForThese;
        lastSucceededPull_ = std::max(lastSucceededPull_.load(), pull);
        if (grant != 0 && grant == grants_.load())
            caughtUpGrant_ = grant;
        if (!finishPull(*generation, 2))
            return Stored::NotForThese;
    } else {
        auto word = pullWord_.load();
        while (!pullWord_.compare_exchange_weak(word, (generationOf(word) << 8) | 2)) { }
    }
    self.notifyPullStatus(1);
    return Stored::Yes;
}

void LocalCacheChatSync::BackupUnread()
{
    // Every count from one state of the list.
    auto saved = store().withThreadList([](const LocalCacheChat::ThreadMap* threads) {
        std::unordered_map<std::string, std::string> unreads;
        if (!threads)
            return unreads;
        for (const auto& [chatId, thread] : *threads) {
            if (!thread)
                continue;
            auto unread = thread->unread();
            unreads[chatId] = unread.empty() ? "0" : std::move(unread);
        }
        return unreads;
    });
    allOldChatToUnread_.set(std::move(saved));
}

void LocalCacheChatSync::restoreChatUnread(const std::vector<ThreadPtr>& threads, const std::vector<StatusPtr>& msgs)
{
    std::unordered_map<std::string, std::int64_t> newFromOthers;
    for (const auto& msg : msgs)
        if (msg && !msg->isFromMe() && !msg->bExistOnLocal())
            ++newFromOthers[msg->getChatId()];
    // The saved counts are used once.
    const auto savedUnread = allOldChatToUnread_.exchange({});
    for (const auto& thread : threads) {
        if (!thread)
            continue;
        thread->withFields([&](Thread::Fields& f) {
            const auto& serverUnread = f.unread;
            if (serverUnread == "0")
                return;
            auto saved = savedUnread.find(f.targetId);
            if (saved == savedUnread.end())
                return;
            auto fresh = newFromOthers.find(f.targetId);
            const std::int64_t local = int64Of(saved->second) + (fresh == newFromOthers.end() ? 0 : fresh->second);
            f.unread = std::to_string(std::min(local, int64Of(serverUnread)));
        });
    }
}

// --- History ---

void LocalCacheChatSync::pullOlMessage(const std::string& chatId, const std::string& endMsgId, std::int32_t limit)
{
    auto databases = openDatabasesNow();
    const Json params = { { "endMessageId", endMsgId }, { "limit", limit } };
    apiRequest("chats/" + pathSegment(chatId) + "/messages/history", ApiRequestMethod::GET, params,
        [this, chatId, databases](const Json& data, const std::optional<std::string>& message,
                                  const std::optional<std::string>&) {
            if (message || isAbsent(data))
                return;
            performBlockOnBackground([this, chatId, databases, data] {
                const auto msgs = Status::fromItems(jsonArrayAtPath(data, "items"));
                insertBound(databases, msgs, [&] { store().notifyAllMsgViewer(chatId, msgs); });
            });
        });
}

std::int64_t LocalCacheChatSync::findMaxStatusId(const std::vector<StatusPtr>& msgs)
{
    std::int64_t largest = 0;
    bool any = false;
    for (const auto& msg : msgs) {
        if (!msg)
            continue;
        const auto id = int64Of(msg->statusId());
        largest = any ? std::max(largest, id) : id;
        any = true;
    }
    return largest;
}
