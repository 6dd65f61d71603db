#include "ChatUnreadBadges.h"

#include <map>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "chat/Thread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/HttpOperation.h"
#include "platform/net/QueryEncoding.h"
#include "shell/NavigatorController.h"
#include "SDK/categories/StringToNumber.h"
#include "store/LocalCache.h"

namespace chatbadges {

struct PendingRead {
    std::string version;
    std::string userId;
};

// Conversations read here whose PUT the network lost, by chat id: each goes
// again when the network is back, for the user who read it.
std::map<std::string, PendingRead>& pendingReads()
{
    static std::map<std::string, PendingRead> pending;
    return pending;
}

struct ReadUnderWay {
    std::string version;
    std::weak_ptr<platform::HttpOperation> operation;
};

// Reads whose PUT is under way, by chat id. Opening a room, the list's tap
// and a sync that lists the conversation with its old count again all mark
// it read within moments: the same read once more before the answer tells
// the server nothing new.
std::map<std::string, ReadUnderWay>& readsUnderWay()
{
    static std::map<std::string, ReadUnderWay> underWay;
    return underWay;
}

void sendRead(const std::string& chatId, const std::string& version);

void watchNetwork()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    static const char owner = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&owner, platform::kReachabilityChangedNotification,
        [](const platform::Notification&) { retryFailedChatReads(); });
}

void sendRead(const std::string& chatId, const std::string& version)
{
    auto& underWay = readsUnderWay();
    if (auto it = underWay.find(chatId); it != underWay.end() && it->second.version == version) {
        // An operation ends, answered, failed or cancelled, whatever became
        // of the session that sent it.
        if (auto operation = it->second.operation.lock(); operation && !operation->isFinished())
            return;
    }
    std::string path = "chats/" + platform::percentEncode(chatId) + "/unread";
    if (!version.empty())
        path += "?version=" + platform::percentEncode(version);
    ApiCompletion completion = [chatId, version, userId = currentUserId()](const Json&,
        const std::optional<std::string>& message, const std::optional<std::string>&) {
        // A refusal by the server stands; only what never reached it goes again.
        if (message != kNetworkUnavailableMessage || userId.empty())
            return;
        watchNetwork();
        pendingReads()[chatId] = { version, userId };
    };
    if (!isNetworkReachable()) {
        apiRequest(path, ApiRequestMethod::PUT, Json(), std::move(completion));
        return;
    }
    underWay[chatId] = { version, QZClient::instance().requestWithAPI(path, ApiRequestMethod::PUT, Json(),
                                                                      std::move(completion)) };
}

} // namespace chatbadges

void retryFailedChatReads()
{
    auto& pending = chatbadges::pendingReads();
    if (pending.empty() || !isNetworkReachable())
        return;
    auto reads = std::move(pending);
    pending.clear();
    const std::string userId = currentUserId();
    for (const auto& [chatId, read] : reads)
        if (read.userId == userId)
            chatbadges::sendRead(chatId, read.version);
}

void markChatRead(const std::string& chatId)
{
    auto& store = LocalCache::instance();
    if (chatId.empty() || !store.clearMsgListUnread(chatId))
        return;
    const auto thread = store.queryMsgListItemByChatId(chatId, false);
    chatbadges::sendRead(chatId, thread ? thread->version() : std::string());
    refreshChatUnreadBadges();
}

void refreshChatUnreadBadges()
{
    const int total = LocalCache::instance().calcMsgUnreadCount();
    setTabBadge(NavigatorController::kChatTab, std::to_string(total));
    if (auto& update = OAAppDelegate::chatRoomUpdateUnreadOnBackBtn)
        update(total);
    refreshAppIconBadge();
}

void refreshAppIconBadge()
{
    // The workbench's count as it was given when the tab still shows it: its
    // badge may only read "99+".
    const auto self = OAAppDelegate::currentAppDelegate();
    const auto frame = self ? self->navigatorController() : nullptr;
    const auto shown = frame ? frame->badgeForTab(NavigatorController::kWorkbenchTab) : std::nullopt;
    int workbench = shown ? intValue(*shown) : 0;
    if (const auto count = tabBadgeCount(NavigatorController::kWorkbenchTab);
        count && shown && cappedBadgeText(std::to_string(*count)) == *shown)
        workbench = *count;
    setAppIconBadge(LocalCache::instance().calcMsgUnreadCount() + workbench);
}
