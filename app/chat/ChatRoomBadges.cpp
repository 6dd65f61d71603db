/*
 * Keeps one process-wide set of badge functions, replaced whole by install, and forwards calls to
 * it; a missing badge refresh falls back to the chat store's hook.
 */
#include "chat/ChatRoomBadges.h"

#include "store/ChatStoreHook.h"

namespace ChatRoomBadges {
namespace {

// Built on first use, so calls ahead of install find empty entries.
Functions& installedBadges()
{
    static Functions functions;
    return functions;
}

} // namespace

void install(Functions functions)
{
    installedBadges() = std::move(functions);
}

void markChatRead(const std::string& chatId)
{
    if (auto& f = installedBadges().markChatRead)
        f(chatId);
}

void refreshChatUnreadBadges()
{
    if (auto& f = installedBadges().refreshChatUnreadBadges)
        f();
    else if (auto& store = ChatStoreHook::shared().refreshChatUnreadBadges)
        store();
}

} // namespace ChatRoomBadges
