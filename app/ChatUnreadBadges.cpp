#include "ChatUnreadBadges.h"

#include <map>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "chat/Thread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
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
    std::string path = "chats/" + platform::percentEncode(chatId) + "/unread";
    if (!version.empty())
        path += "?version=" + platform::percentEncode(version);
    apiRequest(path, ApiRequestMethod::PUT, Json(),
        [chatId, version, userId = currentUserId()](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            // A refusal by the server stands; only what never reached it goes again.
            if (message != kNetworkUnavailableMessage || userId.empty())
                return;
            watchNetwork();
            pendingReads()[chatId] = { version, userId };
        });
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
    // The workbench's count as it was given: its badge may only read "99+".
    int workbench = 0;
    if (const auto count = tabBadgeCount(NavigatorController::kWorkbenchTab)) {
        workbench = *count;
    } else {
        const auto self = OAAppDelegate::currentAppDelegate();
        const auto frame = self ? self->navigatorController() : nullptr;
        if (const auto text = frame ? frame->badgeForTab(NavigatorController::kWorkbenchTab) : std::nullopt)
            workbench = intValue(*text);
    }
    setAppIconBadge(LocalCache::instance().calcMsgUnreadCount() + workbench);
}
