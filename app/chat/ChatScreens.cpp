#include "chat/ChatScreens.h"

#include <cstdlib>
#include <variant>

#include "AppLifecycleHooks.h"
#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatMessageActions.h"
#include "chat/ChatMessageHistoryCellTableViewCell.h"
#include "chat/ChatMsgSearchResult.h"
#include "chat/ChatRoomHistorySearchbarViewController.h"
#include "chat/ChatRoomSearchEntry.h"
#include "chat/QZChatRoom.h"
#include "chat/QZChatRoomSettingViewController.h"
#include "chat/Status.h"
#include "files/WorkFile.h"
#include "work/treasure/manager/TreasureStore.h"
#include "shell/QZPlaceholderViewController.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "chat/QZThreadViewController.h"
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

    // Group and one-to-one settings: what an id stands for opens a group's
    // or department's settings with only the id.
    ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kChatRoomSettingViewController,
        [](const std::string& groupId) -> std::shared_ptr<platform::ViewController> {
            if (groupId.empty())
                return nullptr;
            auto settings = std::make_shared<QZChatRoomSettingViewController>();
            settings->setGroupId(groupId);
            return settings;
        });
    // Message menu, forwarding, pictures and voice: a text, picture, voice
    // or file message is saved as a favourite of its kind (other kinds are
    // refused with the favourites' own failure text) and a file opens
    // whatever registers the preview.
    ChatMessageActions::treasureMessage = [](const std::shared_ptr<Status>& msg) {
        auto& store = TreasureStore::currentStore();
        if (msg)
            store.treasureMessage(*msg);
        else if (store.defaultComposeDoneBlock)
            store.defaultComposeDoneBlock(nullptr, std::string(TreasureStore::kFailedText), std::nullopt);
    };
    ChatMessageActions::presentFile = [](const std::shared_ptr<WorkFile>& file) {
        if (!file)
            return;
        if (auto& preview = AppLifecycleHooks::shared().presentFilePreview) {
            preview(file);
            return;
        }
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(ChatMessageActions::kFileDisplayViewController, file, file->name()));
    };

    // History around a message and its search: the room's search entry
    // reaches the search by class name with its starting message (or
    // nothing) and the conversation.
    ChatRoomHistoryViewController::registerInterfaces();
    ChatMessageHistoryCellTableViewCell::registerInterface();
    ScreenFactoryRegistry::registerFactory<ChatRoomSearchEntry>(ChatRoomSearchEntry::kScreenName,
        [](const ChatRoomSearchEntry& entry) -> std::shared_ptr<platform::ViewController> {
            if (!entry.thread)
                return nullptr;
            std::shared_ptr<ChatMsgSearchResult> start;
            if (entry.result) {
                start = std::make_shared<ChatMsgSearchResult>();
                start->msgId = entry.result->msgId;
                start->targetId = entry.result->targetId;
                start->targetType = entry.result->targetType;
            }
            return ChatRoomHistorySearchbarViewController::create({ start, entry.thread });
        });

    // Conversation list: the chat tab's screen, made with nothing.
    QZThreadViewController::registerInterfaces();
    ScreenFactoryRegistry::registerFactory<std::monostate>(QZThreadViewController::kNibName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return QZThreadViewController::create(); });
}
