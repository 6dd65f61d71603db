// The room's side of delivery: sent messages shown at once, acknowledgements,
// upload progress, resends, the store's events, the new-message hint and the
// back button's count.
#include <climits>
#include <cstdlib>

#include "OAAppDelegate.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/QZChatRoom.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"

// --- Acknowledgements ---

void QZChatRoom::onReceiveMsgACK(const std::string& uuid, const std::string& newId, const std::string& time)
{
    if (uuid.empty())
        return;
    if (!newId.empty()) {
        if (auto room = openChatRoom())
            room->onSendFinish(uuid, newId, time);
        auto& store = LocalCache::instance();
        store.updateMsgForSend(uuid, newId, time, Status::kSyncSent);
        store.sendNextMsg(newId);
        return;
    }
    // No acknowledgement came (or the upload failed): the store's copy, if
    // it is still there under its client id, goes out again. One look-up per
    // message: a resend in between (after a new subscription) must not start
    // a second chain of attempts beside the first.
    platform::RunLoop::main().schedule("chatRoom.resendLookup." + uuid, kResendLookupDelay, [uuid] {
        auto msg = LocalCache::instance().queryMsgById(uuid);
        if (!msg)
            return;
        if (auto& resend = ChatStoreHook::shared().resendMsg)
            resend(msg);
    });
}

bool QZChatRoom::onSendFinish(const std::string& uuid, const std::string& newId, const std::string& time)
{
    for (auto it = allMsg_.rbegin(); it != allMsg_.rend(); ++it) {
        auto& msg = *it;
        if (!msg || msg->statusId() != uuid)
            continue;
        if (msg->syncStatus() == Status::kSyncSent)
            return false;
        msg->setStatusId(newId);
        msg->setSyncStatus(Status::kSyncSent);
        if (!time.empty())
            msg->setCreated_at(time);
        // The server's time may place it after messages pushed meanwhile.
        placeByTime();
        reloadList();
        return true;
    }
    return false;
}

// --- Progress ---

void QZChatRoom::updateMsgPercent(const std::shared_ptr<Status>& msg, float percent)
{
    if (!msg)
        return;
    platform::RunLoop::main().post([msg, percent] {
        if (auto room = openChatRoom())
            room->onImagePercent(msg, percent);
    });
}

void QZChatRoom::onImagePercent(const std::shared_ptr<Status>& msg, float percent)
{
    if (!msg)
        return;
    msg->setFPercent(percent);
    for (auto& listed : allMsg_)
        if (listed && listed != msg && *listed == *msg)
            listed->setFPercent(percent);
    if (auto cell = cellForMsg(msg))
        cell->setImgPercent(percent);
}

std::shared_ptr<ChatCell> QZChatRoom::cellForMsg(const std::shared_ptr<Status>& msg)
{
    if (!msg || !tableView_)
        return nullptr;
    for (std::size_t i = 0; i < allMsg_.size(); ++i) {
        if (allMsg_[i] && *allMsg_[i] == *msg)
            return std::dynamic_pointer_cast<ChatCell>(tableView_->cellForRow({ 0, static_cast<int>(i) }));
    }
    return nullptr;
}

void QZChatRoom::updateCellStatus(const std::shared_ptr<Status>& msg)
{
    if (auto cell = cellForMsg(msg))
        cell->updateCellStatus();
}

// --- Sending and resending ---

void QZChatRoom::appendSentMessages(const std::vector<std::shared_ptr<Status>>& msgs)
{
    std::shared_ptr<Status> single;
    int added = 0;
    for (const auto& msg : msgs) {
        if (!msg)
            continue;
        allMsg_.push_back(msg);
        single = msg;
        ++added;
    }
    if (!added)
        return;
    placeByTime();
    reloadList();
    goToBottomNow(true, added == 1 && single->isText() ? single : nullptr);
    makeChatVisible();
}

void QZChatRoom::onClickResendBtn(const std::shared_ptr<Status>& msg)
{
    if (!msg)
        return;
    const double now = platform::RunLoop::main().now();
    msg->setTmSend(now);
    LocalCache::instance().changeMsgSendTime(msg->statusId(), now);
    // The user's resend: a failed message goes out again too.
    OAAppDelegate::resendMsgByUser(msg);
}

void QZChatRoom::makeChatVisible()
{
    if (!thread_ || thread_->status() == "0")
        return;
    LocalCache::instance().makeChatVisible(chatId());
    thread_->setStatus("0");
}

bool QZChatRoom::isMsgExist(const Status& msg) const
{
    if (msg.statusId().empty())
        return true;
    const std::string& uuid = msg.getUUID();
    for (auto it = allMsg_.rbegin(); it != allMsg_.rend(); ++it) {
        const auto& listed = *it;
        if (!listed)
            continue;
        if (listed->statusId() == msg.statusId())
            return true;
        if (!uuid.empty() && (listed->statusId() == uuid || listed->getUUID() == uuid))
            return true;
    }
    return false;
}

// --- Store events ---

void QZChatRoom::onNewMsg(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs)
{
    if (chatId.empty() || chatId != this->chatId() || msgs.empty() || !tableView_)
        return;
    const bool atBottom = isScrolledToBottom(*tableView_);
    const int added = mergeMessages(msgs);
    if (added <= 0)
        return;
    const bool indicator = isUnreadHistoryShown();
    if (indicator)
        nInitUnreadCount_ += static_cast<unsigned>(added);
    placeByTime();
    reloadList();
    if (bVCVisible_ && atBottom)
        goToBottomNow(true, nullptr);
    else if (!indicator)
        addUnread(added);
}

void QZChatRoom::onMsgsChanged()
{
    if (!tableView_ || chatId().empty())
        return;
    auto& store = LocalCache::instance();
    std::string lastId;
    std::vector<std::shared_ptr<Status>> rebuilt;
    if (!allMsg_.empty() && allMsg_.front()) {
        lastId = allMsg_.back() ? allMsg_.back()->statusId() : std::string();
        const auto oldest = std::strtoll(allMsg_.front()->created_at().c_str(), nullptr, 10);
        rebuilt = store.queryNewMessage(chatId(), oldest, INT_MAX);
    } else {
        rebuilt = store.queryMessage(chatId(), kPageSize);
    }
    const bool atBottom = isScrolledToBottom(*tableView_);
    setAllMsgs(std::move(rebuilt));
    long after = 0;
    for (auto it = allMsg_.rbegin(); it != allMsg_.rend(); ++it) {
        if (!lastId.empty() && *it && (*it)->statusId() == lastId)
            break;
        ++after;
    }
    if (after > 0) {
        if (atBottom)
            goToBottomNow(true, nullptr);
        addUnread(after);
    }
}

void QZChatRoom::onContactDataReady()
{
    updateNaviTitle();
    reloadList();
}

// --- New-message hint ---

void QZChatRoom::addUnread(long count)
{
    if (count > 0) {
        nUnreadCount_ += count;
        if (newMsgLabel_)
            newMsgLabel_->setText(nUnreadCount_ >= 100 ? std::string("99+") : std::to_string(nUnreadCount_));
    }
    if (hintView_)
        hintView_->setHidden(nUnreadCount_ < 1);
}

void QZChatRoom::clearAllUnread()
{
    if (hintView_)
        hintView_->setHidden(true);
    nUnreadCount_ = 0;
}

void QZChatRoom::hintTapped()
{
    const long size = static_cast<long>(allMsg_.size());
    if (nUnreadCount_ > 0 && size >= nUnreadCount_)
        tableView_->scrollToRow({ 0, static_cast<int>(size - nUnreadCount_) }, platform::TableViewScrollPosition::Top, true);
    clearAllUnread();
}

bool QZChatRoom::isHintShown() const
{
    return hintView_ && !hintView_->isHidden();
}

std::string QZChatRoom::hintText() const
{
    return newMsgLabel_ ? newMsgLabel_->text() : std::string();
}

// --- Back button ---

void QZChatRoom::updateOtherUnread(int total)
{
    int others = total;
    if (auto entry = LocalCache::instance().queryMsgListItemByChatId(chatId(), false))
        others -= std::atoi(entry->unread().c_str());
    setBackButtonText(others > 0 ? "返回(" + std::to_string(others) + ")" : std::string("返回"));
}

void QZChatRoom::setBackButtonText(const std::string& text)
{
    auto stack = navigationController();
    if (!stack)
        return;
    const auto& screens = stack->viewControllers();
    if (screens.size() < 2)
        return;
    auto it = std::find_if(screens.begin(), screens.end(), [this](const auto& c) { return c.get() == this; });
    if (it == screens.begin() || it == screens.end())
        return;
    auto& below = *std::prev(it);
    if (auto item = below->navigationItem().backBarButtonItem())
        item->setTitle(text);
    else
        below->navigationItem().setBackBarButtonItem(
            std::make_shared<platform::BarButtonItem>(text, platform::BarButtonItemStyle::Bordered));
    // The bar draws the back button anew when the title changes.
    const std::string shown = title();
    setTitle("tooo");
    setTitle(shown);
}
