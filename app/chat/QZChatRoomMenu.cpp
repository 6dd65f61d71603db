// The room's message menu, forwarding, picture viewer, voice playback and
// the settings and search entries: the room lends its list to the shared
// message actions and opens the two screens of its navigation bar.
#include "chat/QZChatRoom.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatMessageActions.h"
#include "chat/ChatRoomSearchEntry.h"
#include "chat/QZChatRoomSettingViewController.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "shell/QZPlaceholderViewController.h"

void QZChatRoom::installMessageActions()
{
    // Installed once: a second call keeps the existing actions and the two room callbacks that
    // point at them.
    if (messageActions_)
        return;
    // The room owns messageActions_, so callbacks holding the room strongly would form a cycle and
    // neither would be freed. With the weak pointer, a callback that outlives the room does
    // nothing or returns an empty result.
    std::weak_ptr<QZChatRoom> weak = self();
    ChatMessageActions::Host host;
    host.screen = self();
    host.list = tableView_;
    // Returns a copy of allMsg_, so a later removeFromList does not change a list the actions
    // already hold.
    host.messages = [weak] {
        auto room = weak.lock();
        return room ? room->allMsg_ : std::vector<std::shared_ptr<Status>>();
    };
    host.cellForMsg = [weak](const std::shared_ptr<Status>& msg) -> std::shared_ptr<ChatCell> {
        auto room = weak.lock();
        return room ? room->cellForMsg(msg) : nullptr;
    };
    host.reloadList = [weak] {
        if (auto room = weak.lock())
            room->reloadList();
    };
    host.removeFromList = [weak](const std::shared_ptr<Status>& msg) {
        if (auto room = weak.lock())
            room->removeFromList(msg);
    };
    host.showForwarded = [weak](const std::vector<std::shared_ptr<Status>>& made) {
        if (auto room = weak.lock())
            room->appendSentMessages(made);
    };
    host.menuDidHide = [weak] {
        // What the room does on appearing: the unread-history indicator and
        // the navigation bar.
        auto room = weak.lock();
        if (!room)
            return;
        room->displayUnreadHistory();
        if (auto stack = room->navigationController(); stack && stack->isNavigationBarHidden())
            stack->setNavigationBarHidden(false);
    };
    host.mentionSender = [weak](const std::shared_ptr<Status>& msg) {
        if (auto room = weak.lock())
            room->mentionSender(msg);
    };
    host.chatId = chatId();
    host.storesPlayedMark = true;
    messageActions_ = ChatMessageActions::create(std::move(host));

    // Held weakly here too: once messageActions_ is released, playing and viewing simply do
    // nothing.
    std::weak_ptr<ChatMessageActions> actions = messageActions_;
    onPlayContent = [actions](const std::shared_ptr<Status>& msg) {
        if (auto a = actions.lock())
            a->playContent(msg);
    };
    onShowImageViewer = [actions](const std::shared_ptr<Status>& msg) {
        if (auto a = actions.lock())
            a->showImageViewer(msg);
    };
}

void QZChatRoom::wireEntryButtons()
{
    std::weak_ptr<QZChatRoom> weak = self();
    if (settingButton_) {
        settingButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto room = weak.lock())
                room->presentChatSetting();
        });
    }
    if (historyButton_) {
        historyButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto room = weak.lock())
                room->searchMesage();
        });
    }
}

void QZChatRoom::removeFromList(const std::shared_ptr<Status>& msg)
{
    if (!msg)
        return;
    const auto before = allMsg_.size();
    // Matches by statusId rather than by pointer, so a different object for the same message still
    // removes it, along with any duplicates. Null entries are left alone.
    std::erase_if(allMsg_, [&](const std::shared_ptr<Status>& m) { return m && m->statusId() == msg->statusId(); });
    // An id that is not in the list leaves the count unchanged, which skips both the placing and
    // the reload.
    if (allMsg_.size() == before)
        return;
    placeByTime();
    reloadList();
}

void QZChatRoom::mentionSender(const std::shared_ptr<Status>& msg)
{
    if (!msg || !inputTextField_ || isOwnMessage(*msg))
        return;
    // The mention goes after whatever is already typed: "hi " and a sender called Ann give "hi
    // @Ann ". An empty user name falls back to kDefaultSenderName.
    const std::string name = msg->username().empty() ? std::string(kDefaultSenderName) : msg->username();
    inputTextField_->setText(inputTextField_->text() + "@" + name + " ");
}

// Gives the message one history page back from the end, or the oldest one when the list is no
// longer than a page. If the page size were 20, 50 messages would give index 30, and 20 or fewer
// would give the front. An empty list gives null, which callers must allow for.
std::shared_ptr<Status> QZChatRoom::getFirstStatusOfScreen() const
{
    if (allMsg_.empty())
        return nullptr;
    if (allMsg_.size() > static_cast<std::size_t>(kHistoryPageSize))
        return allMsg_[allMsg_.size() - static_cast<std::size_t>(kHistoryPageSize)];
    return allMsg_.front();
}

void QZChatRoom::presentChatSetting()
{
    if (!thread_)
        return;
    // The flag keeps repeated visits to the settings from adding a second observer, which would
    // run updateNavigationBar twice for one change.
    if (!observesRejectGroupMsg_) {
        observesRejectGroupMsg_ = true;
        std::weak_ptr<QZChatRoom> weak = self();
        platform::NotificationCenter::defaultCenter().addObserver(this, kRejectGroupMsgNotification,
            [weak](const platform::Notification& notification) {
                if (auto room = weak.lock())
                    room->updateNavigationBar(notification.userInfo);
            });
    }
    // This call already pushes the screen when the room has a navigation controller, and it
    // returns null for a thread type it has no settings for.
    auto settings = QZChatRoomSettingViewController::SettingViewControllerWithThread(thread_, self(), getFirstStatusOfScreen());
    auto stack = navigationController();
    if (!settings || !stack)
        return;
    const auto& shown = stack->viewControllers();
    // The screen is normally on the stack by now, so it is pushed only if it is not found there;
    // otherwise it would appear twice.
    if (std::find(shown.begin(), shown.end(), settings) == shown.end())
        stack->pushViewController(settings, true);
}

void QZChatRoom::updateNavigationBar(const Json& userInfo)
{
    if (!thread_ || !userInfo.is_object())
        return;
    const auto notify = userInfo.find("notify");
    if (notify == userInfo.end())
        return;
    // The thread keeps the flag as text, so an integer 1 becomes "1". Other types, JSON booleans
    // included, are ignored and the title is not refreshed.
    if (notify->is_string())
        thread_->setNotify(notify->get<std::string>());
    else if (notify->is_number_integer())
        thread_->setNotify(std::to_string(notify->get<long long>()));
    else
        return;
    updateNaviTitle();
}

void QZChatRoom::searchMesage()
{
    if (!thread_)
        return;
    ChatRoomSearchEntry entry;
    entry.thread = thread_;
    // The search screen opens even for a room without messages; the entry then carries only the
    // thread and no result to start from.
    if (auto first = getFirstStatusOfScreen())
        entry.result = ChatRoomSearchEntry::Result { first->statusId(), chatId(), thread_->targetType() };
    auto screen = QZPlaceholderViewController::screenOrPlaceholder(ChatRoomSearchEntry::kScreenName, entry, "聊天记录");
    if (auto stack = navigationController(); stack && screen)
        stack->pushViewController(screen, true);
}
