#include "chat/ChatScreens.h"

#include <cstdlib>

#include "AppLifecycleHooks.h"
#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatMessageHistoryCellTableViewCell.h"
#include "chat/ChatRoomHistorySearchbarViewController.h"
#include "chat/QZChatRoom.h"
#include "chat/Thread.h"
#include "store/ChatStoreHook.h"

void registerChatScreens()
{
    // Send pipeline and badges: the chat store's resend and badge refresh,
    // and the shared documents sent from another app.
    OAAppDelegate::installChatSendPipeline();

    // Chat room: the room and its rows, reached by class name with the
    // conversation; the push dispatch, the store, the pipeline, the badges
    // and the lifecycle reach the open room through their hooks.
    QZChatRoom::registerInterfaces();
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<Thread>>(QZChatRoom::kNibName,
        [](const std::shared_ptr<Thread>& thread) -> std::shared_ptr<platform::ViewController> {
            if (!Thread::qrb_isValid(thread))
                return nullptr;
            auto room = QZChatRoom::create();
            room->setThread(thread);
            const int unread = std::atoi(thread->unread().c_str());
            room->setNInitUnreadCount(unread > 0 ? static_cast<unsigned>(unread) : 0);
            return room;
        });
    ChatStoreHook::shared().onReceiveMsgACK = QZChatRoom::onReceiveMsgACK;
    OAAppDelegate::chatRoomUpdateMsgPercent = QZChatRoom::updateMsgPercent;
    OAAppDelegate::chatRoomUpdateUnreadOnBackBtn = QZChatRoom::updateUnreadOnBackBtn;
    PushHooks::shared().backIfChatDeleted = QZChatRoom::backIfChatDeleted;
    AppLifecycleHooks::shared().chatRoomOnEnterBackground = QZChatRoom::onEnterBackground;
    AppLifecycleHooks::shared().chatRoomOnEnterForeground = QZChatRoom::onEnterForeground;

    // History around a message and its search: the room's search entry
    // reaches the search by class name with its starting message (or
    // nothing) and the conversation.
    ChatRoomHistoryViewController::registerInterfaces();
    ChatMessageHistoryCellTableViewCell::registerInterface();
    ScreenFactoryRegistry::registerFactory<ChatRoomHistorySearchbarViewController::Start>(
        "ChatRoomHistorySearchbarViewController",
        [](const ChatRoomHistorySearchbarViewController::Start& start) -> std::shared_ptr<platform::ViewController> {
            if (!start.second)
                return nullptr;
            return ChatRoomHistorySearchbarViewController::create(start);
        });
}
