#include "contacts/QZContactDoc.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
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

void QZContactDoc::__synchronizeContact()
{
    if (!isLoggedIn())
        return;
    if (bSyncing_) {
        bNeedSyncAgain_ = true;
        return;
    }
    bSyncing_ = true;
    const std::uint64_t ticket = ++syncTicket_;
    const std::uint64_t generation = generation_.load();
    apiRequest(kSyncPath, ApiRequestMethod::POST, Json { { "updatedAt", _getContactVersion() } },
        [this, ticket, generation](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            didReceiveSync(ticket, generation, data);
        });

    // The share extension posts to the same server as the app.
    const std::string apiUrl = ServerEnvironment::instance().API_BASE_URL();
    for (const auto& name : OAAppDelegate::shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        if (!apiUrl.empty())
            suite.setString(apiUrl, kApiUrlKey);
        suite.synchronize();
    }
}

void QZContactDoc::didReceiveSync(std::uint64_t ticket, std::uint64_t generation, const Json& data)
{
    // A reply for a closed directory (logout, organisation switch) is
    // neither merged nor counted: the next opening asks again.
    if (ticket != syncTicket_)
        return;
    platform::NotificationCenter::defaultCenter().post(kDidSynchronizeContact);
    Json items = jsonArrayAtPath(data, "items");
    if (items.empty()) {
        finishSync(ticket);
        return;
    }
    const std::string version = jsonStringAtPath(data, "updatedAt");
    queue_->async([this, ticket, generation, items = std::move(items), version]() mutable {
        bool merged = false;
        {
            std::lock_guard lock(condition_);
            if (generation != generation_.load()) {
                platform::RunLoop::main().post([this, ticket] { finishSync(ticket); });
                return;
            }
            // The version stands for the rows of this batch: it moves only
            // once they are in the table, so a failed write is fetched again.
            if (mergeLocked(items, true, nullptr)) {
                if (hooks_.didWriteContactTable)
                    hooks_.didWriteContactTable();
                _saveContactVersion(version);
            }
            merged = true;
            // The records hold what the app reads; the reply's items are done.
            items = Json();
        }
        if (merged)
            afterMerge();
        platform::RunLoop::main().post([this, ticket, generation] {
            if (generation == generation_.load())
                saveContactStuffToShareExtension();
            finishSync(ticket);
        });
    });
}

void QZContactDoc::finishSync(std::uint64_t ticket)
{
    if (ticket != syncTicket_)
        return;
    bSyncing_ = false;
    if (bNeedSyncAgain_) {
        bNeedSyncAgain_ = false;
        synchronizeContact();
    }
}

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
            const auto me = getUserWithId(user.userId());
            if (me->isActivated())
                return;
            const char* message = me->isBlocked() ? kBlockedText : me->isDeleted() ? kDeletedText : kUnActivatedText;
            OAAppDelegate::logout();
            platform::RunLoop::main().schedule(kStatusMessageDelay,
                [text = std::string(message)] { AlertBox::showMessage(text, kStatusMessageSeconds); });
        });
}

Json QZContactDoc::contactArray() const
{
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
