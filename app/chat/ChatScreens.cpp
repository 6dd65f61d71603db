#include "chat/ChatScreens.h"

#include "OAAppDelegate.h"

void registerChatScreens()
{
    // Send pipeline and badges: the chat store's resend and badge refresh,
    // and the shared documents sent from another app.
    OAAppDelegate::installChatSendPipeline();
}
