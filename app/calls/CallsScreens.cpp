/*
 * Start-up wiring for calls: it loads the call store, gives the chat room its way to launch a
 * call, and registers two screen factories under their class names. Both factories take a shared
 * session and return a finished controller, so the caller never needs the concrete type.
 */
#include "calls/CallsScreens.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "calls/QRBVchatRingingViewController.h"
#include "calls/QRBVchatSingleSessionViewController.h"
#include "calls/QRBVchatStore.h"
#include "calls/QZChatRoomVchat.h"
#include "chat/QZChatRoom.h"

void registerCallsScreens()
{
    QRBVchatStore::load();
    QZChatRoom::launchVchatInRoom = [](QZChatRoom& room) { QZChatRoomVchat::launchVchatInRoom(room); };
    // Made with the session they show; nothing in the app opens them.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QRBVchatSession>>(QRBVchatSingleSessionViewController::kClassName,
        [](const std::shared_ptr<QRBVchatSession>& session) -> std::shared_ptr<platform::ViewController> {
            auto screen = QRBVchatSingleSessionViewController::create();
            screen->setSession(session);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QRBVchatSession>>(QRBVchatRingingViewController::kClassName,
        [](const std::shared_ptr<QRBVchatSession>& session) -> std::shared_ptr<platform::ViewController> {
            auto screen = QRBVchatRingingViewController::create();
            // The session goes in before the screen is handed out, because the ringing screen's
            // viewDidLoad reads it once for the inviter and message.
            screen->setSession(session);
            return screen;
        });
}
