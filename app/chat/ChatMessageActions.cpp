/*
 * Carries out what a user does to a message of a conversation: the long-press menu, forwarding,
 * deleting, the picture viewer and voice playback. It reaches the conversation through the Host,
 * whose callbacks are checked before use and whose screen and list are held weakly. Menu state
 * lives in pressedCell_ and menuShown_, from the long press to the hide notification. Voice state
 * lives in curAudioMsg_, mp3Player_ and bSpeakMode_: playAudioMsg finds the file, startPlay plays
 * it and stopPlay undoes both. screenDidAppear and screenWillDisappear bracket the time in which
 * the proximity sensor is listened to.
 */
#include "chat/ChatMessageActions.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ContactPickerRequest.h"
#include "chat/ChatCell.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/ProximitySensor.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"

namespace chatactions {

constexpr double kLongPressSeconds = 0.5;
constexpr double kBoxSeconds = 2;
constexpr double kHintHeight = 30;

std::int64_t lengthOf(const std::string& text)
{
    // Leading digits count and the rest is ignored: "12ab" gives 12, while an empty text or one
    // without a leading number gives 0.
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hex digits: the form of the ids this device makes.
bool isUuidForm(const std::string& id)
{
    // 32 hex digits and 4 dashes make 36 characters. The dashes follow from the groups: 8, then 8
    // + 1 + 4 = 13, then 18, then 23.
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !isHex(id[i]))
            return false;
    }
    return true;
}

bool sameMessage(const std::shared_ptr<Status>& a, const std::shared_ptr<Status>& b)
{
    // Comparing ids as well as pointers lets two objects of one message match, for instance one
    // from the list and one read from the store. Null matches nothing, not even null.
    return a && b && (a == b || a->statusId() == b->statusId());
}

// The name the directory gives an id: a colleague, a chat group, a department.
std::string directoryName(const std::string& id)
{
    // The first directory that knows the id wins. An id unknown to the three gives an empty name,
    // which the caller has to skip.
    if (auto user = ContactLookup::getUserWithId(id))
        return user->fullName();
    if (auto group = ContactLookup::getChatGroupWithId(id))
        return group->title();
    if (auto department = ContactLookup::getDepartWithId(id))
        return department->fullName();
    return {};
}

// Where an upload of a message of this device reads its file from.
std::string uploadPathOf(const Status& msg)
{
    if (msg.isImage())
        return chatImageCachePath(msg.statusId());
    if (msg.isAudio())
        return ChatMessageActions::localAudioPath(msg);
    // A document has an upload path while it has no resource id and its url is a plain path. A url
    // with a scheme ("://") is not a local path and gives none.
    if (msg.isDocument() && msg.getResId().empty() && msg.contentDict().is_object()) {
        const auto url = msg.contentDict().find("url");
        if (url != msg.contentDict().end() && url->is_string()) {
            const std::string path = url->get<std::string>();
            if (path.find("://") == std::string::npos)
                return path;
        }
    }
    return {};
}

} // namespace chatactions

using namespace chatactions;

std::shared_ptr<ChatMessageActions> ChatMessageActions::create(Host host)
{
    // The observer is added here and not in the constructor because it needs a weak pointer, which
    // exists once a shared_ptr owns the object. A strong pointer in the handler would keep the
    // object alive through its own registration, and the destructor that ends the registration
    // would not run.
    auto actions = std::shared_ptr<ChatMessageActions>(new ChatMessageActions(std::move(host)));
    std::weak_ptr<ChatMessageActions> weak = actions;
    actions->menuObserver_ = platform::NotificationCenter::defaultCenter().addObserver(actions.get(),
        platform::kMenuControllerDidHideMenuNotification, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onMenuDidHide();
        });
    return actions;
}

ChatMessageActions::ChatMessageActions(Host host)
    : host_(std::move(host))
{
}

ChatMessageActions::~ChatMessageActions()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (mp3Player_)
        mp3Player_->stop();
    // A token still set means screenWillDisappear has not run since the last appearance.
    // Monitoring is a setting of the shared sensor and would outlast this object.
    if (proximityObserver_)
        platform::ProximitySensor::shared().setProximityMonitoringEnabled(false);
}

void ChatMessageActions::screenDidAppear()
{
    // A non-zero token means the handler is already registered, so repeated appearances do not add
    // a second one.
    if (proximityObserver_)
        return;
    std::weak_ptr<ChatMessageActions> weak = weak_from_this();
    proximityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::kProximityStateDidChangeNotification, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->sensorStateChange();
        });
}

void ChatMessageActions::screenWillDisappear()
{
    if (proximityObserver_)
        platform::NotificationCenter::defaultCenter().removeObserver(proximityObserver_);
    // Zero lets the next screenDidAppear register again.
    proximityObserver_ = 0;
    // Voice ends with the screen. This also turns proximity monitoring off and takes the mode hint
    // away.
    stopPlay();
    // The menu points at a bubble of this screen: it goes with the screen.
    auto& menu = platform::MenuController::shared();
    if (menu.isMenuVisible())
        menu.setMenuVisible(false, false);
}

// --- Menu ---

void ChatMessageActions::addLongClick(const std::shared_ptr<ChatCell>& cell)
{
    if (!cell)
        return;
    // Rows are reused: one recogniser per row, acting on what it shows then.
    for (const auto& recognizer : cell->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::LongPressGestureRecognizer>(recognizer))
            return;
    // The row owns the recogniser, so a strong pointer to the row inside the handler would form a
    // cycle and the row would not be freed.
    std::weak_ptr<ChatMessageActions> weak = weak_from_this();
    std::weak_ptr<ChatCell> weakCell = cell;
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak, weakCell](platform::GestureRecognizer& gesture) {
        auto self = weak.lock();
        auto row = weakCell.lock();
        // A long press goes on to report other states as the finger moves and lifts. Acting on
        // Began alone gives one menu or one mention per press.
        if (!self || !row || gesture.state() != platform::GestureState::Began)
            return;
        self->handleLongPress(row, gesture.locationInView(row.get()));
    });
    press->setMinimumPressDuration(kLongPressSeconds);
    cell->addGestureRecognizer(press);
}

void ChatMessageActions::handleLongPress(const std::shared_ptr<ChatCell>& cell, platform::Point pointInCell)
{
    if (!cell || !cell->msg())
        return;
    if (auto avatar = cell->logoImageView) {
        // The point arrives in the row's coordinates and is moved into the avatar's own, where
        // bounds can test it. A hit on a visible avatar ends the press here, even without a
        // mentionSender, so the menu belongs to the rest of the row.
        const auto inAvatar = avatar->convertPointFrom(pointInCell, cell.get());
        if (!avatar->isHidden() && avatar->bounds().contains(inAvatar)) {
            if (host_.mentionSender)
                host_.mentionSender(cell->msg());
            return;
        }
    }
    displayMsgMenu(cell);
}

// The one place that decides which actions a message has: displayMsgMenu builds the items from it
// and canPerformAction checks against it, so a new title needs a branch in displayMsgMenu too. A
// text already sent gets copy, forward and favourite; a local text not yet sent gets copy, forward
// and, if the host can remove rows, delete.
std::vector<std::string> ChatMessageActions::menuTitlesFor(const Status& msg) const
{
    std::vector<std::string> titles;
    if (msg.isText())
        titles.emplace_back(kCopyTitle);
    // A voice message gets the mode switch in place of forwarding. The title names the mode to
    // change to, so loudspeaker mode offers the earpiece.
    if (msg.isAudio())
        titles.emplace_back(bSpeakMode_ ? kEarpieceTitle : kSpeakerTitle);
    else
        titles.emplace_back(kForwardTitle);
    if (host_.removeFromList && msg.isFromLocal() && !msg.isSendOK())
        titles.emplace_back(kDeleteTitle);
    if (msg.isSendOK())
        titles.emplace_back(kFavouriteTitle);
    return titles;
}

void ChatMessageActions::displayMsgMenu(const std::shared_ptr<ChatCell>& cell)
{
    if (!cell || !cell->msg())
        return;
    // A press while another row's menu shows moves the menu, which does not
    // hide in between: that row's bubble turns back here.
    if (menuShown_)
        restoreBubbles();
    pressedCell_ = cell;
    auto list = host_.list.lock();
    const auto msg = cell->msg();
    const bool own = cell->reuseIdentifier() == ChatCell::kNibMe;
    // The pressed background is set on a row the list still holds; restoreBubbles later finds it
    // among the visible rows and turns it back.
    if (list && list->indexPathForCell(*cell) && cell->chatBubble)
        cell->chatBubble->setImage(own ? bundleImage("im_bg_right_press.png") : bundleImage("im_bg_left_press.png"));

    std::weak_ptr<ChatMessageActions> weak = weak_from_this();
    std::weak_ptr<ChatCell> weakCell = cell;
    // Ties a title to a member function. Both pointers are weak because the shared menu controller
    // keeps the items and may outlive this object and the row.
    auto item = [weak, weakCell](const std::string& title, void (ChatMessageActions::*handler)()) {
        return platform::MenuItem { title, [weak, weakCell, handler] {
            auto self = weak.lock();
            if (!self)
                return;
            // The menu's hiding comes first and leaves the row pressed for
            // its action.
            if (auto row = weakCell.lock())
                self->pressedCell_ = row;
            (self.get()->*handler)();
        } };
    };
    // The items keep the order of menuTitlesFor. A title without a branch here gets no item.
    std::vector<platform::MenuItem> items;
    for (const auto& title : menuTitlesFor(*msg)) {
        if (title == kCopyTitle)
            items.push_back(item(title, &ChatMessageActions::handleCopyButtonClick));
        else if (title == kForwardTitle)
            items.push_back(item(title, &ChatMessageActions::handleFowardButtonClick));
        else if (title == kDeleteTitle)
            items.push_back(item(title, &ChatMessageActions::handleDeleteButtonClick));
        else if (title == kSpeakerTitle)
            items.push_back(item(title, &ChatMessageActions::handleSpeakerButtonClick));
        else if (title == kEarpieceTitle)
            items.push_back(item(title, &ChatMessageActions::handleMicroSpeakerButtonClick));
        else if (title == kFavouriteTitle)
            items.push_back(item(title, &ChatMessageActions::handleTreasureButtonClick));
    }
    // ChatCell agrees to become first responder; clearPressed gives that role back.
    cell->becomeFirstResponder();
    auto& menu = platform::MenuController::shared();
    menu.setMenuItems(std::move(items));
    menu.canPerformAction = [weak](const std::string& title) {
        auto self = weak.lock();
        return self && self->canPerformAction(title);
    };
    // The target rectangle is the bubble's, converted to the list's coordinates because the list
    // is the view passed with it.
    if (list && cell->chatBubble)
        menu.setTargetRect(cell->chatBubble->convertRect(cell->chatBubble->bounds(), list.get()), list);
    // Set before the menu shows, since onMenuDidHide ignores a hide that finds it false.
    menuShown_ = true;
    menu.setMenuVisible(true, true);
}

bool ChatMessageActions::canPerformAction(const std::string& title) const
{
    if (!pressedCell_ || !pressedCell_->msg() || (host_.refusesMenuActions && host_.refusesMenuActions()))
        return false;
    // The titles are worked out again instead of being remembered. A message whose sending has
    // succeeded since the menu was built no longer passes for delete.
    const auto titles = menuTitlesFor(*pressedCell_->msg());
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

void ChatMessageActions::onMenuDidHide()
{
    // The notification comes from the menu controller shared by the whole program, so hides of
    // menus opened elsewhere arrive here as well and are dropped.
    if (!menuShown_)
        return;
    menuShown_ = false;
    restoreBubbles();
    // The row is let go before the host is told, so the host's callback runs with no press
    // pending.
    pressedCell_.reset();
    if (host_.menuDidHide)
        host_.menuDidHide();
}

void ChatMessageActions::restoreBubbles()
{
    auto list = host_.list.lock();
    if (!list)
        return;
    // Visible message rows are reset together, so nobody has to remember which one was pressed.
    // Rows of other kinds fail the cast and are skipped.
    for (const auto& visible : list->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<ChatCell>(visible);
        if (!cell || !cell->chatBubble)
            continue;
        const bool own = cell->reuseIdentifier() == ChatCell::kNibMe;
        cell->chatBubble->setImage(own ? bundleImage("im_chat_bg_right.png") : bundleImage("im_chat_bg_left.png"));
    }
}

void ChatMessageActions::clearPressed()
{
    if (pressedCell_)
        pressedCell_->resignFirstResponder();
    pressedCell_.reset();
}

void ChatMessageActions::handleCopyButtonClick()
{
    if (!pressedCell_)
        return;
    const auto msg = pressedCell_->msg();
    // A row without a message puts an empty string on the pasteboard.
    platform::Pasteboard::general().setString(msg ? msg->getText() : std::string());
    clearPressed();
}

void ChatMessageActions::handleFowardButtonClick()
{
    if (!pressedCell_ || !pressedCell_->msg())
        return;
    // The copy is taken now because the row may show another message by the time a recipient is
    // picked.
    const auto copy = pressedCell_->msg()->copy();
    auto screen = host_.screen.lock();
    // Comes before the screen check so that the press ends even when the screen is gone.
    clearPressed();
    if (!screen)
        return;
    std::weak_ptr<ChatMessageActions> weak = weak_from_this();
    std::weak_ptr<platform::ViewController> weakScreen = screen;
    ContactPickerRequest request;
    request.title = "选择联系人";
    request.selMulti = false;
    request.selGroup = true;
    request.needFavorite = false;
    request.completion = [weak, weakScreen, copy](const std::vector<std::string>& users,
                             const std::vector<std::string>& departments, const std::vector<std::string>& groups) {
        // The picker reports three lists, which are joined to check for exactly one recipient.
        // None or several end here without a dialog.
        std::vector<std::string> ids = users;
        ids.insert(ids.end(), departments.begin(), departments.end());
        ids.insert(ids.end(), groups.begin(), groups.end());
        if (ids.size() != 1)
            return;
        std::string name;
        // Same order as directoryName: colleague, chat group, department. An id none of them knows
        // sends nothing.
        if (auto user = ContactLookup::getUserWithId(ids[0])) {
            name = user->fullName();
        } else if (auto group = ContactLookup::getChatGroupWithId(ids[0])) {
            name = group->title();
        } else if (auto department = ContactLookup::getDepartWithId(ids[0])) {
            const auto members = department->members();
            const std::string me = currentUserId();
            // Forwarding to a department needs membership in it. An unknown current user counts as
            // an outsider.
            if (me.empty() || std::find(members.begin(), members.end(), me) == members.end()) {
                AlertBox::showMessage("不能将消息转发给非所在部门!", kBoxSeconds);
                return;
            }
            name = department->fullName();
        } else {
            return;
        }
        auto alert = platform::AlertController::create("", "确定发送给“" + name + "”?", platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
        // Nothing is sent before this confirmation. The action holds the message copy strongly but
        // this object and the screen weakly, so it does nothing if the conversation has closed
        // meanwhile.
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
            [weak, weakScreen, copy, ids](platform::AlertAction&) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->fowardMsg(copy, ids);
                auto back = weakScreen.lock();
                // Popping to the conversation screen also takes away the picker pushed above it.
                if (auto nav = back ? back->navigationController() : nullptr)
                    nav->popToViewController(back.get(), true);
            }));
        // The picker covers the conversation at this point, so the dialog goes on the topmost
        // screen.
        if (auto top = topMostViewController())
            top->presentViewController(alert, true);
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kContactBookViewController, request, "选择联系人");
    if (auto nav = screen->navigationController())
        nav->pushViewController(picker, true);
}

bool ChatMessageActions::fowardMsg(const std::shared_ptr<Status>& msg, const std::vector<std::string>& ids)
{
    // What the open conversation listed before: the pipeline's new message
    // for it is what is not among these.
    std::vector<std::string> listed;
    if (host_.messages)
        for (const auto& m : host_.messages())
            if (m)
                listed.push_back(m->statusId());
    // The call returns the ids that could not be served. One failure is enough to skip the success
    // message and showForwarded below, even if other ids went through.
    const auto failed = OAAppDelegate::fowardMsg(msg, ids);
    if (!failed.empty()) {
        std::string names;
        for (const auto& id : failed) {
            // Ids without a known name are left out of the text. The separator goes in front of
            // later names, so two names read "A、B".
            const std::string name = directoryName(id);
            if (name.empty())
                continue;
            if (!names.empty())
                names += "、";
            names += name;
        }
        auto alert = platform::AlertController::create("转发失败", "未能将消息发送到如下用户:" + names,
            platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Cancel));
        if (auto top = topMostViewController())
            top->presentViewController(alert, true);
        return true;
    }
    AlertBox::showMessage("消息转发成功", kBoxSeconds);
    // The list needs an update when the open conversation is itself a recipient. The check for an
    // empty chatId keeps a host without a conversation from matching.
    const bool intoOpen = !host_.chatId.empty() && std::find(ids.begin(), ids.end(), host_.chatId) != ids.end();
    if (intoOpen && host_.showForwarded) {
        const std::string me = currentUserId();
        std::vector<std::shared_ptr<Status>> made;
        for (const auto& stored : LocalCache::instance().queryMessage(host_.chatId, 5)) {
            // Looks for the messages this forwarding has just made: from the current user, made on
            // this device and not yet sent.
            if (!stored || stored->sourceId() != me || !stored->isFromLocal() || stored->isSendOK())
                continue;
            // An older message still waiting to be sent passes the check above too. If the list
            // held a and b and the store gives a, b and c, c alone is handed on.
            if (std::find(listed.begin(), listed.end(), stored->statusId()) != listed.end())
                continue;
            made.push_back(stored);
        }
        if (!made.empty())
            host_.showForwarded(made);
    }
    return true;
}

void ChatMessageActions::handleDeleteButtonClick()
{
    if (!pressedCell_ || !pressedCell_->msg())
        return;
    const auto msg = pressedCell_->msg();
    // Asked again here because sending may have succeeded while the menu was open.
    if (msg->isSendOK()) {
        AlertBox::showMessage("消息已经成功发送，无法删除!", kBoxSeconds);
    } else {
        // An upload still running stops; its end finds the message gone and
        // publishes nothing.
        if (const auto path = uploadPathOf(*msg); !path.empty())
            cancelFileUpload(path);
        // Playback stops before the message leaves the list, so the host can still be asked for
        // its row when stopPlay redraws.
        if (curAudioMsg_ && sameMessage(curAudioMsg_, msg))
            stopPlay();
        // The store comes first: a host that rebuilds its list from it in removeFromList will not
        // bring the message back.
        LocalCache::instance().removeMessageById(msg->statusId());
        if (host_.removeFromList)
            host_.removeFromList(msg);
    }
    clearPressed();
}

void ChatMessageActions::handleSpeakerButtonClick()
{
    if (!pressedCell_ || !pressedCell_->msg() || !pressedCell_->msg()->isAudio())
        return;
    // The mode is set before playing because startPlay chooses the audio category from it.
    bSpeakMode_ = true;
    const auto msg = pressedCell_->msg();
    // Without this stop, playAudioMsg would take the call for a second tap on the playing message
    // and end playback instead of restarting it in the new mode.
    stopPlay();
    playAudioMsg(msg);
    // Comes last because playAudioMsg calls stopPlay, which takes a shown hint away.
    showListenMode();
}

void ChatMessageActions::handleMicroSpeakerButtonClick()
{
    if (!pressedCell_ || !pressedCell_->msg() || !pressedCell_->msg()->isAudio())
        return;
    // Follows the same order as the loudspeaker handler, for the same reasons: mode, stop, play,
    // hint.
    bSpeakMode_ = false;
    const auto msg = pressedCell_->msg();
    stopPlay();
    playAudioMsg(msg);
    showListenMode();
}

void ChatMessageActions::handleTreasureButtonClick()
{
    if (!pressedCell_ || !pressedCell_->msg())
        return;
    if (treasureMessage)
        treasureMessage(pressedCell_->msg());
}

// --- Pictures and files ---

void ChatMessageActions::showImageViewer(const std::shared_ptr<Status>& msg)
{
    if (!msg || !host_.messages)
        return;
    auto& cache = ImageCache::sharedCache();
    std::vector<std::shared_ptr<VWImage>> images;
    std::int64_t start = 0;
    // The viewer gets the conversation's pictures in list order. The start index is the number
    // collected before the tapped one: with a text, picture A, a text and picture B, tapping B
    // gives 1. A tapped message not in the list leaves it at 0.
    for (const auto& m : host_.messages()) {
        if (!m || !m->isImage())
            continue;
        if (m->statusId() == msg->statusId())
            start = static_cast<std::int64_t>(images.size());
        // A picture held by the message itself needs no url and no cache lookup.
        if (auto local = m->getImage()) {
            images.push_back(VWBasicImage::initWithImage(local));
            continue;
        }
        const std::int64_t length = lengthOf(m->getImgLength());
        const std::string full = m->getImgUrl(3);
        const std::string mid = m->getImgUrl(1);
        auto fullImage = full.empty() ? nullptr : cache.imageForURL(full);
        // The condition groups as (short enough or already cached) ? full : mid. A missing length
        // reads as 0 and so chooses the full picture, while a large one is chosen when the cache
        // already has it.
        const std::string shown = length <= kFullPictureMaxLength || fullImage ? full : mid;
        auto item = VWBasicImage::initWithImageURL(shown, {}, fullImage);
        // With the full picture in hand the smaller ones are not needed. Otherwise those found in
        // the cache are attached.
        if (!fullImage) {
            if (auto small = cache.imageForURL(m->getImgUrl(0)))
                item->setSmallImage(small);
            if (auto middle = cache.imageForURL(mid))
                item->setMiddleImage(middle);
        }
        // The target is unsigned, so a negative length becomes 0 instead of a huge number.
        item->setOriginalLength(length > 0 ? static_cast<std::uint64_t>(length) : 0);
        images.push_back(item);
    }
    if (images.empty())
        return;
    auto viewer = std::make_shared<VWImageViewerViewController>(std::make_shared<VWBasicImageSource>(std::move(images)), start);
    viewer->bDisplayViewOriginalBtn = true;
    // Makes this object hear of the viewer's closing, when it brings the navigation bar back.
    viewer->delegate = std::static_pointer_cast<VWImageViewerViewControllerDelegate>(shared_from_this());
    viewer->show();
}

void ChatMessageActions::imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController&, bool)
{
    auto screen = host_.screen.lock();
    // The bar is shown again without animation as the viewer starts to close.
    if (auto nav = screen ? screen->navigationController() : nullptr)
        nav->setNavigationBarHidden(false, false);
}

void ChatMessageActions::playContent(const std::shared_ptr<Status>& msg)
{
    if (!msg)
        return;
    if (msg->isDocument()) {
        if (presentFile)
            presentFile(msg->getWorkFile());
    } else if (msg->isAudio()) {
        // A tap always plays through the loudspeaker.
        bSpeakMode_ = true;
        playAudioMsg(msg);
    }
}

// --- Voice ---

std::string ChatMessageActions::localAudioPath(const Status& msg)
{
    // A server id is no file name of ours, whatever it holds.
    if (!isUuidForm(msg.statusId()))
        return {};
    // The id holds just hex digits and dashes at this point, so the result is one file name
    // directly in the cache folder.
    return chatImageCacheDirectory() + "/" + msg.statusId() + ".mp3";
}

void ChatMessageActions::playAudioMsg(const std::shared_ptr<Status>& msg)
{
    if (!msg || !msg->isAudio())
        return;
    // Counts as a second tap when the same message is really playing. While its file is still
    // being fetched isPlaying is false, and the tap goes through the normal path below.
    if (sameMessage(curAudioMsg_, msg) && isPlaying()) {
        // A second tap stops it.
        stopPlay();
        markPlayed(msg);
        return;
    }
    stopPlay();
    // Set before the file is at hand: the download's callback compares against it to see whether
    // this message is still wanted.
    curAudioMsg_ = msg;
    const std::string url = msg->getResUrl();
    // A resource url means the voice can be fetched. Without one, the recording kept on this
    // device under the message id is tried.
    if (!url.empty()) {
        const std::int64_t length = lengthOf(msg->getLength());
        auto& store = LocalCache::instance();
        if (const auto path = store.GetCacheFilePath(url, length)) {
            startPlay(msg, *path);
        } else {
            // The play status is 1 while the file is fetched, 2 once startPlay has taken over and
            // 0 at rest.
            msg->setNPlayStatus(1);
            std::weak_ptr<ChatMessageActions> weak = weak_from_this();
            // The callback keeps the message alive but not this object, which may be gone when the
            // download ends.
            store.CacheFileWithUrl(url, length, [weak, msg](const std::shared_ptr<CachingTaskObj>& task) {
                // Runs before the checks on self, so a message that lost the player or its screen
                // does not stay marked as loading. Another status is left as it is.
                if (msg->nPlayStatus() == 1)
                    msg->setNPlayStatus(0);
                auto self = weak.lock();
                // Another message took the player meanwhile: its playback
                // and its row stay as they are.
                if (!self || self->curAudioMsg_ != msg)
                    return;
                if (task && task->isOK(false)) {
                    self->startPlay(msg, task->localPath());
                    return;
                }
                // Clearing curAudioMsg_ leaves no message current, and the redraw takes the
                // loading state off the row.
                AlertBox::showMessage("语音获取失败", kBoxSeconds);
                self->curAudioMsg_.reset();
                self->redraw(msg);
            });
        }
    } else {
        const std::string path = localAudioPath(*msg);
        if (!path.empty() && localFileExists(path))
            startPlay(msg, path);
        else
            curAudioMsg_.reset();
    }
    // Reached as soon as playback or fetching has begun, without waiting for a download. The
    // reload inside it also brings the loading state onto the row.
    markPlayed(msg);
}

void ChatMessageActions::markPlayed(const std::shared_ptr<Status>& msg)
{
    // The mark goes from 0 to 1 once, so the store is written at most once per message object, and
    // just for hosts that want it kept.
    if (msg->played() == 0) {
        msg->setPlayed(1);
        if (host_.storesPlayedMark)
            LocalCache::instance().changeMsgPlayStatus(msg->statusId(), 1);
    }
    // Runs even when the mark was already set, because callers rely on it to show the changed play
    // status.
    if (host_.reloadList)
        host_.reloadList();
}

void ChatMessageActions::startPlay(const std::shared_ptr<Status>& msg, const std::string& localPath)
{
    if (!msg)
        return;
    // The old player is ended directly, not through stopPlay, which would also clear the current
    // message and take away the mode hint.
    if (mp3Player_) {
        mp3Player_->stop();
        mp3Player_.reset();
    }
    curAudioMsg_ = msg;
    msg->setNPlayStatus(2);
    // Monitoring is switched on here and off in stopPlay, so the sensor works for the length of a
    // playback.
    platform::ProximitySensor::shared().setProximityMonitoringEnabled(true);
    auto& session = platform::AudioSession::shared();
    session.setCategory(bSpeakMode_ ? platform::AudioSession::Category::MediaPlayback
                                    : platform::AudioSession::Category::PlayAndRecord);
    session.setActive(true);
    auto player = platform::AudioFilePlayer::createWithContentsOfFile(localPath);
    // No player means the file could not be opened. stopPlay then takes back the play status and
    // the monitoring set above.
    if (!player) {
        AlertBox::showMessage("播放音频失败", kBoxSeconds);
        stopPlay();
        return;
    }
    player->prepareToPlay();
    player->play();
    player->setDelegate(std::static_pointer_cast<platform::AudioFilePlayerDelegate>(shared_from_this()));
    mp3Player_ = player;
    // After a download no list reload follows, so this redraw is what shows the row as playing.
    redraw(msg);
}

// Can be called with nothing playing, as playAudioMsg and screenWillDisappear do: the message and
// player steps are then skipped, while monitoring is switched off and the hint removed regardless.
void ChatMessageActions::stopPlay()
{
    platform::ProximitySensor::shared().setProximityMonitoringEnabled(false);
    if (curAudioMsg_) {
        // A local reference keeps the message for the redraw after curAudioMsg_ is cleared.
        auto msg = curAudioMsg_;
        msg->setNPlayStatus(0);
        curAudioMsg_.reset();
        redraw(msg);
    }
    // Remembered before the player is dropped. The audio session is given up just when a player
    // existed, so ending a mere download leaves it alone.
    const bool wasPlaying = mp3Player_ != nullptr;
    if (mp3Player_) {
        mp3Player_->stop();
        mp3Player_.reset();
    }
    closeListenMode();
    if (wasPlaying)
        platform::AudioSession::shared().setActive(false, true);
}

bool ChatMessageActions::isPlaying() const
{
    return mp3Player_ && mp3Player_->isPlaying();
}

void ChatMessageActions::audioPlayerDidFinishPlaying(platform::AudioFilePlayer& player, bool)
{
    // An end reported by a player that has since been replaced must not stop the current one.
    if (&player != mp3Player_.get())
        return;
    // Kept because stopPlay clears curAudioMsg_. It also drops mp3Player_, so the player passed in
    // must not be used after that call.
    const auto finished = curAudioMsg_;
    stopPlay();
    if (!finished || !host_.messages)
        return;
    const auto msgs = host_.messages();
    // Writing i + 1 < size handles an empty list without unsigned wrap-around and leaves the last
    // message out, as nothing follows it.
    for (std::size_t i = 0; i + 1 < msgs.size(); ++i) {
        if (!sameMessage(msgs[i], finished))
            continue;
        const auto& next = msgs[i + 1];
        // Unplayed voice messages play one after another while they are direct neighbours. With
        // voices A and B followed by a text, A leads to B and B ends the run; an already played
        // voice ends it too.
        if (next && next->isAudio() && next->played() == 0)
            playAudioMsg(next);
        return;
    }
}

void ChatMessageActions::sensorStateChange()
{
    if (!isPlaying())
        return;
    auto& session = platform::AudioSession::shared();
    // Near the ear the sound moves to the earpiece category, away from it back to the loudspeaker,
    // without restarting the player. bSpeakMode_ follows, so the next voice in a run starts the
    // same way and the menu offers the other mode.
    if (platform::ProximitySensor::shared().proximityState()) {
        session.setCategory(platform::AudioSession::Category::PlayAndRecord);
        bSpeakMode_ = false;
    } else {
        session.setCategory(platform::AudioSession::Category::MediaPlayback);
        bSpeakMode_ = true;
    }
}

void ChatMessageActions::showListenMode()
{
    // Removes the hint of the other mode, so at most one is on the screen.
    closeListenMode();
    auto screen = host_.screen.lock();
    if (!screen)
        return;
    // A reference to the member for the current mode: a hint built below is stored there and used
    // again next time.
    auto& hint = bSpeakMode_ ? speakerHintView_ : microSpeakHintView_;
    if (!hint) {
        hint = std::make_shared<platform::View>(platform::Rect { 0, 0, 320, kHintHeight });
        hint->setAccessibilityIdentifier(bSpeakMode_ ? "chatSpeakerHint" : "chatEarpieceHint");
        hint->setBackgroundColor(platform::Color::rgb(0, 0, 0, 0.6));
        auto label = std::make_shared<platform::Label>(platform::Rect { 0, 0, 320, kHintHeight });
        label->setText(bSpeakMode_ ? "扬声器模式" : "听筒模式");
        label->setTextColor(platform::Color::whiteColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        hint->addSubview(label);
    }
    auto frame = hint->frame();
    // The width is taken from the screen at each showing. The hint is built 320 wide, and its
    // label follows through the flexible width.
    frame.size.width = platform::MainScreen::bounds().width();
    hint->setFrame(frame);
    screen->view()->addSubview(hint);
}

void ChatMessageActions::closeListenMode()
{
    // The views leave the screen but stay in their members for the next showing.
    if (speakerHintView_)
        speakerHintView_->removeFromSuperview();
    if (microSpeakHintView_)
        microSpeakHintView_->removeFromSuperview();
}

std::shared_ptr<platform::View> ChatMessageActions::shownListenHint() const
{
    // Having a superview is what marks a hint as shown, since hidden ones are kept too.
    for (const auto& hint : { speakerHintView_, microSpeakHintView_ })
        if (hint && hint->superview())
            return hint;
    return nullptr;
}

void ChatMessageActions::redraw(const std::shared_ptr<Status>& msg)
{
    if (!msg || !host_.cellForMsg)
        return;
    // The host may have no row for the message, for instance when it is scrolled out of view;
    // there is then nothing to update.
    if (auto cell = host_.cellForMsg(msg))
        cell->updateCellStatus();
}
