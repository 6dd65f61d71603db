/*
 * Brings the contact directory up to date with the server and keeps the share extension's data in
 * step. A request waits kSyncDelay on the main run loop, sends the saved version, and the reply is
 * merged on queue_ under condition_ before the main run loop closes the round. One round runs at a
 * time: syncTicket_ numbers the rounds, generation_ tells whether the directory is still the one
 * that asked, and callers wait in afterSync_ for their round's number. A separate path logs out a
 * current user whose record is not activated.
 */
#include "contacts/QZContactDoc.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/AlertBox.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

void QZContactDoc::synchronizeContact()
{
    platform::RunLoop::main().schedule(platform::timerKey(this, "__synchronizeContact"), kSyncDelay,
        [this] { __synchronizeContact(); });
}

// With syncTicket_ at 4 and that round still out, done is stored for 5: finishSync(4) leaves it
// waiting and the follow-up round runs it. It also runs when that round's request fails, so it
// must not take success for granted. Logged out, it runs at once.
void QZContactDoc::synchronizeContactThenDo(std::function<void()> done)
{
    if (!isLoggedIn()) {
        if (done)
            done();
        return;
    }
    // The synchronisation that answers is the next one to begin: one under
    // way began before the caller met the id.
    afterSync_.emplace_back(syncTicket_ + 1, std::move(done));
    synchronizeContact();
}

void QZContactDoc::runAfterSync(std::uint64_t ticket)
{
    // The callbacks are moved out before the first one runs, since a callback may call
    // synchronizeContactThenDo() and so add to afterSync_, which erase_if is walking.
    std::vector<std::function<void()>> due;
    std::erase_if(afterSync_, [&](auto& waiting) {
        if (waiting.first > ticket)
            return false;
        due.push_back(std::move(waiting.second));
        return true;
    });
    for (auto& done : due)
        if (done)
            done();
}

void QZContactDoc::__synchronizeContact()
{
    if (!isLoggedIn()) {
        // No round starts while logged out, so the highest ticket releases every waiting callback
        // instead of leaving it to hang.
        runAfterSync(UINT64_MAX);
        return;
    }
    if (bSyncing_) {
        // However many requests arrive during a round, this one flag leads to a single further
        // round, begun by finishSync().
        bNeedSyncAgain_ = true;
        return;
    }
    bSyncing_ = true;
    const std::uint64_t ticket = ++syncTicket_;
    const std::uint64_t generation = generation_.load();
    // The reply of a first synchronisation holds the whole organisation:
    // it is read on the directory's queue, an item at a time.
    apiRequestText(kSyncPath, ApiRequestMethod::POST, Json { { "updatedAt", _getContactVersion() } },
        [this, ticket, generation](std::shared_ptr<std::string> text) {
            didReceiveSync(ticket, generation, std::move(text));
        });

    // The share extension posts to the same server as the app.
    const std::string apiUrl = ServerEnvironment::instance().API_BASE_URL();
    for (const auto& name : OAAppDelegate::shareExtensionSuites()) {
        // An empty address is not written, so the extension keeps the one it had.
        auto& suite = platform::UserDefaults::suite(name);
        if (!apiUrl.empty())
            suite.setString(apiUrl, kApiUrlKey);
        suite.synchronize();
    }
}

void QZContactDoc::didReceiveSync(std::uint64_t ticket, std::uint64_t generation, std::shared_ptr<std::string> text)
{
    // A reply for a closed directory (logout, organisation switch) is
    // neither merged nor counted: the next opening asks again.
    if (ticket != syncTicket_)
        return;
    // Posted before the merge, and for a failed request too: observers learn that the request
    // ended, not that the records are current.
    platform::NotificationCenter::defaultCenter().post(kDidSynchronizeContact);
    if (!text) {
        finishSync(ticket);
        return;
    }
    // The closure owns the string because the merge reads it through a view; mutable lets it be
    // released before the closure itself goes.
    queue_->async([this, ticket, generation, text = std::move(text)]() mutable {
        SyncMerge outcome;
        {
            // The directory may have changed while this block waited in the queue, so the
            // generation is compared with the lock held.
            std::lock_guard lock(condition_);
            if (generation == generation_.load())
                outcome = mergeSyncReplyLocked(*text);
            // The records hold what the app reads; the reply is done.
            text.reset();
        }
        if (outcome.merged)
            afterMerge();
        platform::RunLoop::main().post([this, ticket, generation] {
            if (generation == generation_.load())
                saveContactStuffToShareExtension();
            finishSync(ticket);
        });
    });
}

// For callers that do not hold condition_. As in didReceiveSync(), afterMerge() runs only after
// the lock is released.
QZContactDoc::SyncMerge QZContactDoc::mergeSyncReply(std::string_view text)
{
    SyncMerge outcome;
    {
        std::lock_guard lock(condition_);
        outcome = mergeSyncReplyLocked(text);
    }
    if (outcome.merged)
        afterMerge();
    return outcome;
}

// The caller must hold condition_ for the whole call.
QZContactDoc::SyncMerge QZContactDoc::mergeSyncReplyLocked(std::string_view text)
{
    SyncMerge outcome;
    // Each item is made ready (its pinyin, its row, its record) as it is
    // read and let go: the reply's items are never in memory as values
    // together.
    std::vector<PreparedItem> prepared;
    Json data;
    const auto reply = QZClient::readReplyWithList(
        text, "items",
        [&](Json&& item) {
            if (!item.is_object())
                return;
            if (auto ready = prepareItem(item, true); !ready.id.empty())
                prepared.push_back(std::move(ready));
        },
        data);
    // The status is checked after the items were read, so those of a failed reply are dropped
    // here. A good reply without a usable item ends here too, and the saved version stays as it
    // was.
    if (reply.status != "0" || prepared.empty())
        return outcome;
    outcome.merged = true;
    outcome.version = jsonStringAtPath(data, "updatedAt");
    // The version stands for the rows of this reply: it moves only once
    // they are in the table, so a failed write is fetched again.
    outcome.written = mergeLocked(prepared, true, nullptr);
    if (outcome.written) {
        // The hook runs with condition_ held and before the new version is saved.
        if (hooks_.didWriteContactTable)
            hooks_.didWriteContactTable();
        _saveContactVersion(outcome.version);
    }
    return outcome;
}

void QZContactDoc::finishSync(std::uint64_t ticket)
{
    if (ticket != syncTicket_)
        return;
    // Cleared before the callbacks run, so they find the round closed.
    bSyncing_ = false;
    runAfterSync(ticket);
    if (bNeedSyncAgain_) {
        bNeedSyncAgain_ = false;
        synchronizeContact();
    }
}

// A missing and an empty version both give "0".
std::string QZContactDoc::_getContactVersion() const
{
    const std::string version = cachedValue(kContactVersionKey).value_or("");
    return version.empty() ? "0" : version;
}

void QZContactDoc::_saveContactVersion(const std::string& version)
{
    setCachedValue(kContactVersionKey, version);
}

void QZContactDoc::notifyAll()
{
    platform::NotificationCenter::defaultCenter().post(kContactChangedNotify);
    if (!isLoggedIn())
        return;
    const auto me = getUserWithId(QZUser::currentUser().userId());
    // An empty userID means there is no record to judge, so no status request is made.
    if (!me->userID().empty() && !me->isActivated())
        _checkUserStatus();
}

void QZContactDoc::_checkUserStatus()
{
    apiRequest("profile", ApiRequestMethod::GET, nullptr,
        [this](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            if (!QZUser::isUserProfile(data))
                return;
            auto& user = QZUser::currentUser();
            user.setData(data);
            user.save();
            // Looked up afresh, because the record may have changed while the request was out.
            const auto me = getUserWithId(user.userId());
            if (me->isActivated())
                return;
            // Blocked is tested first, so a user both blocked and deleted gets the blocked text.
            const char* message = me->isBlocked() ? kBlockedText : me->isDeleted() ? kDeletedText : kUnActivatedText;
            OAAppDelegate::logout();
            platform::RunLoop::main().schedule(kStatusMessageDelay,
                [text = std::string(message)] { AlertBox::showMessage(text, kStatusMessageSeconds); });
        });
}

Json QZContactDoc::contactArray() const
{
    // The order is company, chat groups, then the user's departments; the company entry is there
    // even when the other two are empty.
    Json targets = Json::array();
    targets.push_back({ { "title", Contact::kCompanyName }, { "targetId", getCompanyId() } });
    for (const auto& group : allChatGroup())
        targets.push_back({ { "title", group->title() }, { "targetId", group->targetId() } });
    for (const auto& department : getUserDepartmentsEntiry(QZUser::currentUser().userId()))
        targets.push_back({ { "title", department->fullName() }, { "targetId", department->departId() } });
    return targets;
}

void QZContactDoc::saveContactStuffToShareExtension()
{
    const Json targets = contactArray();
    for (const auto& name : OAAppDelegate::shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        suite.setObject(targets, kContactArrayKey);
        suite.synchronize();
    }
}
