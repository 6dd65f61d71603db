#include "calls/CallsScreens.h"

#include "calls/QRBVchatStore.h"
#include "calls/QZChatRoomVchat.h"
#include "chat/QZChatRoom.h"

void registerCallsScreens()
{
    QRBVchatStore::load();
    QZChatRoom::launchVchatInRoom = [](QZChatRoom& room) { QZChatRoomVchat::launchVchatInRoom(room); };
}
