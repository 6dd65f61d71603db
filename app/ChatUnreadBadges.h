#pragma once
#include <string>

// The unread state of conversations and the badges that show it: the chat
// tab, the open chat room's back button and the application icon. Main
// thread only.

// Clears the conversation's unread count here and on the server (PUT
// "chats/<id>/unread", with "?version=<v>" when the conversation has one),
// then refreshes the badges. Nothing when it was already read or is not
// listed. A request that fails is sent again when the network comes back.
void markChatRead(const std::string& chatId);
// The chat tab and the back button show the unread total of the shown
// conversations; then the application icon is refreshed.
void refreshChatUnreadBadges();
// The application icon shows the unread chat messages plus the workbench
// tab's count.
void refreshAppIconBadge();
// Sends again the reads the network lost; when the network comes back (a
// change of reachability, any successful reply).
void retryFailedChatReads();
