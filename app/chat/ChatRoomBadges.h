#pragma once
#include <functional>
#include <string>

// The unread marking and badge functions the room calls, reached through
// entries that the chat's start-up fills: they belong to the badge code of
// the send pipeline's side. An empty entry does nothing. Main thread.
namespace ChatRoomBadges {

struct Functions {
    // Clears a conversation's unread count here and on the server.
    std::function<void(const std::string& chatId)> markChatRead;
    // Chat tab, back button and app icon.
    std::function<void()> refreshChatUnreadBadges;
};

void install(Functions functions);
void markChatRead(const std::string& chatId);
void refreshChatUnreadBadges();

} // namespace ChatRoomBadges
