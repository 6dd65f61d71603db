/*
 * Runs the screen of one conversation: its message list, input panel, title, unread hints and the
 * loading of older messages. The thread and unread count are set before the view loads; the first
 * appearance then reads the newest messages from the local store into allMsg_, which the table's
 * row methods read. Older pages from the store or the server are merged into allMsg_ and pass
 * through setAllMsgs, which sorts them, decides the time headings and reloads the table. A
 * process-wide pointer holds the room whose view loaded last, and backButtonPressed releases it
 * together with the observers.
 */
#include "chat/QZChatRoom.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "ChatUnreadBadges.h"
#include "OAAppDelegate.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/FormatScreenFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "baseViewController/NavigationAddition.h"
#include "chat/ChatMessageActions.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "shell/NavigatorController.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"

namespace {

constexpr const char* kChatContactChangedNotify = "ContactChangedNotify";
constexpr double kChatInputHeight = 44;

// The room whose view loaded last, until it is left.
std::shared_ptr<QZChatRoom>& chatOpenRoom()
{
    // This is an owning pointer, so it keeps the room alive after it has left the navigation
    // stack, until backButtonPressed resets it or another room's view loads.
    static std::shared_ptr<QZChatRoom> room;
    return room;
}

// The default avatar of the rooms' rows, kept for the process.
std::shared_ptr<platform::Image>& chatDefaultAvatar()
{
    static std::shared_ptr<platform::Image> image;
    return image;
}

std::shared_ptr<platform::Label> chatHintLabel(platform::Rect frame)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::systemFont(13));
    label->setTextColor(platform::Color::white(1));
    label->setTextAlignment(platform::TextAlignment::Center);
    return label;
}

} // namespace

// --- Creation ---

QZChatRoom::QZChatRoom()
    : QZViewController(kNibName)
{
}

QZChatRoom::~QZChatRoom()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A room whose view was not loaded has no table. Otherwise the table is detached here, since
    // something else may still hold it after the room is gone.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate> {});
    }
}

std::shared_ptr<QZChatRoom> QZChatRoom::create()
{
    // The implicit constructor of a derived class can call a protected base constructor, which
    // make_shared could not do on QZChatRoom directly.
    struct Made : QZChatRoom { };
    auto room = std::make_shared<Made>();
    room->internalInit();
    return room;
}

// Thread and unread count must be in place before the screen is shown, because the first
// viewWillAppear uses both to decide how many messages to read and where the unread divider goes.
std::shared_ptr<QZChatRoom> QZChatRoom::open(const std::shared_ptr<Thread>& thread, unsigned unreadCount)
{
    auto room = create();
    room->setThread(thread);
    room->setNInitUnreadCount(unreadCount);
    openViewController(room);
    return room;
}

std::shared_ptr<QZChatRoom> QZChatRoom::self()
{
    return std::static_pointer_cast<QZChatRoom>(sharedFromThis());
}

void QZChatRoom::registerInterfaces()
{
    ChatCell::registerInterfaces();
}

void QZChatRoom::prepareFirstOpening()
{
    static std::once_flag once;
    // The flag covers just the queuing of the work. A second caller returns at once, even if the
    // images are still being loaded in the background.
    std::call_once(once, [] {
        platform::DispatchQueue::global().async([] {
            // The rows' bubbles and default avatars and the input bar's
            // buttons, as the first frame draws them.
            for (const char* name : { "im_chat_bg_left.png", "im_chat_bg_right.png", "im-bg_layer_left.png",
                     "im-bg_layer_right.png", "man100", "icon_new_voice.png", "board_emoji.png", "board_emoji_open.png",
                     "im_chat_icon_add.png", "im_chat_icon_add_close.png" })
                bundleImage(name);
            // A bubble drawn once at the screen's scale readies its stretched
            // parts, which every thread's drawing shares.
            platform::Canvas scratch({ 200, 100 }, platform::MainScreen::scale());
            for (const char* name : { "im_chat_bg_left.png", "im_chat_bg_right.png" })
                if (auto bubble = bundleImage(name))
                    scratch.drawImage(*bubble, { 0, 0, 200, 100 });
            MZEmojiLabel::prepare();
        });
    });
}

void QZChatRoom::internalInit()
{
    bFirstAppear_ = true;
    nInitUnreadCount_ = 0;
    auto delegate = OAAppDelegate::currentAppDelegate();
    auto frame = delegate ? delegate->tabBarController() : nullptr;
    // Without a tab bar controller the room is still created, but tabs, back items and the
    // navigation stack are left as they are.
    if (!frame)
        return;
    // A room always opens on top of the chat tab, whoever made it.
    frame->setSelectedTab(1);
    auto backItem = [] { return std::make_shared<platform::BarButtonItem>("返回", platform::BarButtonItemStyle::Bordered); };
    // Both the screen now showing and the tab frame get a back item. They are remembered through
    // weak pointers so that backButtonPressed can take the items off again without keeping either
    // screen alive.
    if (auto current = frame->currentViewController()) {
        current->navigationItem().setBackBarButtonItem(backItem());
        backItemScreen_ = current;
    }
    frame->navigationItem().setBackBarButtonItem(backItem());
    backItemFrame_ = frame;
    // Screens above the root are removed without animation, before open() goes on to show the new
    // room.
    if (auto stack = frame->navigationController())
        stack->popToRootViewController(false);
}

// Switching threads drops the messages of the former one, so rows of two chats don't mix. The new
// thread's messages are not read here. Before the view is loaded the bar button is left to
// viewDidLoad.
void QZChatRoom::setThread(const std::shared_ptr<Thread>& thread)
{
    thread_ = thread;
    if (isViewLoaded())
        updateRightBarButtonItem();
    if (!allMsg_.empty()) {
        allMsg_.clear();
        reloadList();
    }
}

std::string QZChatRoom::chatId() const
{
    return thread_ ? thread_->targetId() : std::string();
}

// --- Class operations ---

std::shared_ptr<QZChatRoom> QZChatRoom::openChatRoom()
{
    return chatOpenRoom();
}

void QZChatRoom::backIfChatDeleted(const std::string& chatId)
{
    auto room = chatOpenRoom();
    // A room without a thread has an empty chat id, so an empty argument has to be refused or it
    // would match such a room.
    if (!room || chatId.empty() || room->chatId() != chatId)
        return;
    // Popping is enough here: when the room leaves its parent, viewDidDisappear calls
    // backButtonPressed, which does the clean-up.
    if (auto stack = room->navigationController())
        stack->popToRootViewController(true);
}

void QZChatRoom::onEnterBackground()
{
    if (auto room = chatOpenRoom(); room && !room->chatId().empty())
        markChatRead(room->chatId());
}

void QZChatRoom::updateUnreadOnBackBtn(int total)
{
    if (auto room = chatOpenRoom())
        room->updateOtherUnread(total);
}

// --- Life cycle ---

void QZChatRoom::loadView()
{
    // The frames set here assume the whole screen. The onLayout handler below corrects panel, list
    // and new-message hint to the real bounds once they are known.
    const auto screen = platform::MainScreen::bounds();
    auto root = std::make_shared<platform::LayoutNotifyingView>(platform::Rect { 0, 0, screen.size.width, screen.size.height });
    root->setBackgroundColor(platform::Color::rgb(242, 244, 248));

    tableView_ = std::make_shared<PullRefreshTableView>(platform::Rect { 0, 0, screen.size.width, screen.size.height - kChatInputHeight });
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    tableView_->setAccessibilityIdentifier("chatList");
    root->addSubview(tableView_);

    inputPannel_ = std::make_shared<platform::View>(platform::Rect { 0, screen.size.height - kChatInputHeight, screen.size.width, kChatInputHeight });
    inputPannel_->setBackgroundColor(platform::Color::rgb(250, 250, 250));
    inputTextField_ = std::make_shared<platform::TextView>(platform::Rect { 8, 7, screen.size.width - 16, 30 });
    inputTextField_->setCornerRadius(8);
    inputTextField_->setAccessibilityIdentifier("chatInput");
    inputPannel_->addSubview(inputTextField_);
    root->addSubview(inputPannel_);

    // The closures below are held by views that the room itself owns, so a strong pointer in them
    // would form a cycle and the room would not be freed.
    std::weak_ptr<QZChatRoom> weak = self();
    // The unread hint starts just beyond the right edge. On a screen 390 wide its x is 390, and
    // displayUnreadHistory later slides it to 390 - 130 = 260.
    remindParent_ = std::make_shared<platform::View>(platform::Rect { screen.size.width, 80, 130, 30 });
    remindParent_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    remindParent_->setCornerRadius(15);
    remindParent_->setAccessibilityIdentifier("chatUnreadHistory");
    remindLabel_ = chatHintLabel({ 0, 0, 130, 30 });
    remindParent_->addSubview(remindLabel_);
    remindParent_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto room = weak.lock())
            room->onHitInitHintButton();
    }));
    root->addSubview(remindParent_);

    hintView_ = std::make_shared<platform::View>(platform::Rect { screen.size.width - 110, 0, 100, 30 });
    hintView_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    hintView_->setAccessibilityIdentifier("chatNewMessages");
    newMsgLabel_ = chatHintLabel({ 0, 0, 100, 30 });
    hintView_->addSubview(newMsgLabel_);
    hintView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto room = weak.lock())
            room->hintTapped();
    }));
    root->addSubview(hintView_);

    root->onLayout = [weak] {
        auto room = weak.lock();
        // Layout can be reported before setView has run or after the room is gone; in both cases
        // there is nothing to place.
        if (!room || !room->isViewLoaded())
            return;
        const auto b = room->view()->bounds();
        const double panelTop = room->inputPanelTop();
        room->inputPannel_->setFrame({ 0, panelTop, b.size.width, room->inputHeight_ });
        room->layoutInputPanelContents();
        // A list shown at its end stays there when the bars take their room.
        const platform::Rect listFrame { 0, 0, b.size.width, panelTop };
        const bool resized = room->tableView_->frame().size != listFrame.size;
        // This must be asked before the frame changes, because the new height alters what counts
        // as the end of the list.
        const bool atEnd = resized && isScrolledToBottom(*room->tableView_);
        room->tableView_->setFrame(listFrame);
        if (atEnd && !room->allMsg_.empty()) {
            room->tableView_->layoutIfNeeded();
            room->tableView_->scrollToRow({ 0, static_cast<int>(room->allMsg_.size()) - 1 },
                platform::TableViewScrollPosition::Bottom, false);
        }
        // The hint sits 10 points from the right edge and 10 above the input bar's standard
        // height. With bounds of 390 by 800 and a hint of 100 by 30, it goes to x = 280 and y =
        // 800 - 44 - 30 - 10 = 716.
        auto hint = room->hintView_->frame();
        room->hintView_->setFrame({ b.size.width - hint.size.width - 10, b.size.height - kChatInputHeight - hint.size.height - 10,
            hint.size.width, hint.size.height });
    };
    setView(root);
    layoutInitalInputPanel();
}

void QZChatRoom::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // Table and views exist by now because loadView built them; the room becomes the source of the
    // rows and hears the scroll events that drive paging.
    tableView_->setDataSource(self());
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self()));
    // The hint has round ends; both hints start hidden.
    hintView_->setCornerRadius(hintView_->frame().size.height / 2);
    hintView_->setHidden(true);
    remindParent_->setHidden(true);

    updateNaviTitle();
    installMessageActions();
    updateRightBarButtonItem();
    clearAllUnread();

    // From here on the static operations, such as backIfChatDeleted and updateUnreadOnBackBtn, act
    // on this room. A room that was held here before is released.
    chatOpenRoom() = self();
    // Allows requests for server history until an empty page shows that there is nothing older.
    shouldRequestOldMsgAgain_ = true;
    if (!chatId().empty())
        LocalCache::instance().notifyChatChanged(chatId());
    refreshChatUnreadBadges();
}

void QZChatRoom::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    bVCVisible_ = true;
    // Registration and the first read happen once per room. Later appearances, such as a return
    // from a screen on top, keep allMsg_ and just redraw the rows.
    if (bFirstAppear_) {
        std::weak_ptr<QZChatRoom> weak = self();
        // The observer holds the room weakly, so a registration still in place doesn't keep it
        // alive. backButtonPressed removes it, and the destructor covers a room that was dropped
        // some other way.
        platform::NotificationCenter::defaultCenter().addObserver(this, kChatContactChangedNotify,
            [weak](const platform::Notification&) {
                if (auto room = weak.lock())
                    room->onContactDataReady();
            });
        LocalCache::instance().registerMsgDelegate(std::weak_ptr<MsgNotifyDelegate>(self()));
        registeredAsViewer_ = true;

        // An unread count above the page size raises the limit, so that the first unread message
        // can be among the loaded rows and carry the divider.
        const int limit = std::max<int>(static_cast<int>(nInitUnreadCount_), kPageSize);
        // This has to run while bFirstAppear_ is still true, because setAllMsgs picks the first
        // unread message only then.
        setAllMsgs(LocalCache::instance().queryMessage(chatId(), limit));
        bFirstAppear_ = false;
        // The list needs its final frame before it scrolls, or the last row would be aligned to
        // the provisional height from loadView.
        view()->layoutIfNeeded();
        if (!allMsg_.empty())
            tableView_->scrollToRow({ 0, static_cast<int>(allMsg_.size()) - 1 }, platform::TableViewScrollPosition::Bottom, false);
    } else {
        tableView_->reloadData();
    }
    if (thread_) {
        const std::string draft = thread_->msgDraft();
        // An empty draft leaves the input field untouched, so text already in it survives a return
        // to the screen.
        if (!draft.empty())
            inputTextField_->setText(draft);
    }
    inputTextField_->setEditable(true);
    updateNaviTitle();
    inputPanelWillAppear();
}

void QZChatRoom::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    if (messageActions_)
        messageActions_->screenDidAppear();
    // This runs on each appearance. Once clearUnreadHistory has set the count to zero, the call
    // just keeps the hint hidden.
    displayUnreadHistory();
    if (auto stack = navigationController(); stack && stack->isNavigationBarHidden())
        stack->setNavigationBarHidden(false);
}

void QZChatRoom::saveDraft()
{
    if (chatId().empty())
        return;
    // A non-empty backup text takes precedence over what the input field shows. An empty result is
    // handed to the store as well, not skipped.
    const std::string draft = !textForInputBak_.empty() ? textForInputBak_ : inputTextField_->text();
    LocalCache::instance().saveMsgDraft(draft, chatId());
}

void QZChatRoom::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    bVCVisible_ = false;
    if (messageActions_)
        messageActions_->screenWillDisappear();
    inputPanelWillDisappear();
    saveDraft();
    // The chat is marked read again on leaving, which covers messages that came in while it was
    // open. A room without a chat id has nothing to update.
    if (!chatId().empty()) {
        LocalCache::instance().updateChatLastMsgById(chatId());
        markChatRead(chatId());
    }
}

void QZChatRoom::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    // Being covered by another screen also ends up here, but then the room must keep its
    // registrations and its place as the open room. Clean-up is for a room that is really leaving
    // its parent.
    if (isMovingFromParentViewController())
        backButtonPressed();
}

void QZChatRoom::didReceiveMemoryWarning()
{
    QZViewController::didReceiveMemoryWarning();
    ImageCache::sharedCache().removeAll(false);
}

void QZChatRoom::backButtonPressed()
{
    if (auto screen = backItemScreen_.lock())
        screen->navigationItem().setBackBarButtonItem(nullptr);
    if (auto frame = backItemFrame_.lock())
        frame->navigationItem().setBackBarButtonItem(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this, kChatContactChangedNotify);
    // The flag ties unregistering to an earlier registration, so a room that did not get as far as
    // its first appearance, or a second call, skips it.
    if (registeredAsViewer_) {
        LocalCache::instance().unregisterMsgDelegate(self());
        registeredAsViewer_ = false;
    }
    // The stack is fetched before the static pointer is reset, since that pointer may be the
    // room's last owner. After the reset the code uses this local alone and no members.
    auto stack = navigationController();
    // A newer room may have taken the place already, and that one must stay.
    if (chatOpenRoom().get() == this)
        chatOpenRoom().reset();
    if (stack)
        stack->popToRootViewController(true);
}

// --- Title and bar button ---

void QZChatRoom::updateNaviTitle()
{
    if (!thread_)
        return;
    std::string title;
    // Threads of this type have a fixed title and skip the lookup, so their stored title is not
    // changed either.
    if (thread_->isTargetType("7")) {
        title = "Vessa";
    } else {
        const std::string id = chatId();
        std::string name;
        // The id is tried as a user, then as a group, then as a department. A user record with an
        // empty id counts as not found, so the search goes on.
        if (auto user = ContactLookup::getUserWithId(id); user && !user->userID().empty())
            name = user->fullName();
        else if (auto group = ContactLookup::getChatGroupWithId(id))
            name = group->title();
        else if (auto depart = ContactLookup::getDepartWithId(id))
            name = depart->fullName();
        // A name that was found is written back to the thread. When no lookup gives one, the title
        // the thread already has is shown.
        if (!name.empty())
            thread_->setTitle(name);
        title = thread_->title();
    }
    const std::string shown = truncateToScreenWidth(title);
    // Threads whose notify value is "0" get the title with a logo. For the others the custom title
    // view is removed first, so that one left from an earlier call doesn't stand in for the plain
    // text.
    if (thread_->notify() == "0") {
        attachTitleLogoStyle(*this, shown, 0);
    } else {
        navigationItem().setTitleView(nullptr);
        setTitle(shown);
    }
}

void QZChatRoom::updateRightBarButtonItem()
{
    if (!thread_)
        return;
    if (thread_->isTargetType("2") || thread_->isTargetType("7") || thread_->isGroup()) {
        // The two buttons share a view 80 wide: history covers 0 to 36 and settings 44 to 80, with
        // a gap of 8 between them.
        rightButton_ = std::make_shared<platform::View>(platform::Rect { 0, 0, 80, 44 });
        settingButton_ = std::make_shared<platform::Button>(platform::Rect { 44, 0, 36, 44 });
        settingButton_->setAccessibilityIdentifier("chatSettings");
        // Every room with this bar leads into its history search; only the
        // settings icon tells a group (or department) from one person.
        historyButton_ = std::make_shared<platform::Button>(platform::Rect { 0, 0, 36, 44 });
        historyButton_->setAccessibilityIdentifier("chatHistory");
        historyButton_->setImage(bundleImage("chat_message_history"));
        rightButton_->addSubview(historyButton_);
        settingButton_->setImage(bundleImage(thread_->isGroup() ? "im_icon_group" : "im_icon_simple"));
        rightButton_->addSubview(settingButton_);
        navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(rightButton_));
    } else {
        // The views of an earlier two-button bar are dropped, so members don't point to buttons
        // that are no longer in the bar.
        rightButton_.reset();
        historyButton_.reset();
        settingButton_.reset();
        std::weak_ptr<QZChatRoom> weak = self();
        navigationItem().setRightBarButtonItem(barButtonWithTitle("设置", [weak](platform::BarButtonItem&) {
            if (auto room = weak.lock())
                room->presentChatSetting();
        }));
    }
    wireEntryButtons();
}

// --- List ---

bool QZChatRoom::isOwnMessage(const Status& msg) const
{
    // Without a current user id no message counts as own; otherwise a message with an empty source
    // id would match.
    const std::string me = currentUserId();
    return !me.empty() && msg.sourceId() == me;
}

_MsgHeadingInfo QZChatRoom::headingInfoFor(const Status& msg) const
{
    _MsgHeadingInfo info;
    // Sender names appear just on other people's messages in a group.
    info.showName = !isOwnMessage(msg) && thread_ && thread_->isGroup();
    // The id is empty when no divider is wanted, and the first test keeps a message without an id
    // from matching it.
    info.showUnreadDivider = !initUnreadMsgID_.empty() && msg.statusId() == initUnreadMsgID_;
    return info;
}

std::shared_ptr<Status> QZChatRoom::getStatusAtPath(const platform::IndexPath& indexPath) const
{
    // The table may ask for a row that allMsg_ no longer has. Callers get null and answer with a
    // blank cell or a height of zero.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(allMsg_.size()))
        return nullptr;
    return allMsg_[static_cast<std::size_t>(indexPath.row)];
}

int QZChatRoom::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(allMsg_.size());
}

void QZChatRoom::decideHeadings()
{
    cellCount_ = decideTimeHeadings(allMsg_);
}

// Returns the row of the last heading, or 0 if there is none. The entries are dereferenced without
// a check, so null messages have to be removed beforehand, as setAllMsgs does.
int QZChatRoom::decideTimeHeadings(const std::vector<std::shared_ptr<Status>>& msgs)
{
    // One pass from the first row: every row's heading follows from the rows
    // above it only, whichever rows are drawn or measured first.
    int cellCount = 0;
    for (std::size_t i = 0; i < msgs.size(); ++i) {
        auto& msg = *msgs[i];
        const Status* last = i ? msgs[i - 1].get() : nullptr;
        const int row = static_cast<int>(i);
        bool heading = ChatCell::hasDateLabel(msg, last);
        // Long runs without a date break still get a heading at a fixed distance: after one at row
        // 5, the next comes at row 5 + kHeadingEveryRows at the latest. An earlier heading
        // restarts the count.
        if (!heading && row - cellCount == kHeadingEveryRows)
            heading = true;
        msg.setIsShowDateLabel(heading);
        if (heading)
            cellCount = row;
    }
    return cellCount;
}

void QZChatRoom::placeByTime()
{
    // Sorting comes first, because a heading depends on the message directly above it and would be
    // wrong after a change of order.
    allMsg_ = Status::sortByCreatedAt(std::move(allMsg_));
    decideHeadings();
}

std::shared_ptr<platform::TableViewCell> QZChatRoom::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    const int size = static_cast<int>(allMsg_.size());
    // Drawing the first unread row means the user has reached it, so the hint can go. With 50
    // messages and 20 unread, that is row 30 or one above it.
    if (isUnreadHistoryShown() && indexPath.row <= size - static_cast<int>(nInitUnreadCount_))
        clearUnreadHistory();
    auto msg = getStatusAtPath(indexPath);
    if (!msg)
        return std::make_shared<platform::TableViewCell>();
    const bool own = isOwnMessage(*msg);
    // Own messages, other people's in a group and other people's in a single chat use different
    // layouts. The name also serves as the reuse key, so a recycled cell has the right layout.
    const char* nib = own ? ChatCell::kNibMe : (thread_ && thread_->isGroup() ? ChatCell::kNibGroup : ChatCell::kNibOther);
    auto cell = std::dynamic_pointer_cast<ChatCell>(table.dequeueReusableCell(nib));
    if (!cell)
        cell = platform::InterfaceRegistry::instantiateAs<ChatCell>(nib);
    if (!cell)
        return std::make_shared<platform::TableViewCell>();
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (cell->mainTextLabel)
        cell->mainTextLabel->setUserInteractionEnabled(true);
    if (cell->logoImageView) {
        cell->logoImageView->setDefaultImage(chatDefaultAvatarFor(*msg, chatDefaultAvatar()));
    }
    cell->setMsg(msg);
    std::weak_ptr<QZChatRoom> weakRoom = self();
    // The table keeps cells for reuse, and their handlers stay with them. Weak pointers stop a
    // stored cell from keeping the room or an old message alive, and a tap after either is gone
    // does nothing.
    std::weak_ptr<Status> weakMsg = msg;
    if (cell->logoImageView) {
        cell->logoImageView->tapBlock = [weakMsg] {
            if (auto m = weakMsg.lock())
                openProfileForId(m->sourceId());
        };
    }
    cell->onClickBigImageView = [weakRoom, weakMsg](ChatCell&) {
        auto room = weakRoom.lock();
        auto m = weakMsg.lock();
        if (room && m && room->onShowImageViewer)
            room->onShowImageViewer(m);
    };
    cell->onClickContent = [weakRoom, weakMsg] {
        auto room = weakRoom.lock();
        auto m = weakMsg.lock();
        if (room && m && room->onPlayContent)
            room->onPlayContent(m);
    };
    cell->onClickStatusBlock = [weakRoom, weakMsg] {
        auto room = weakRoom.lock();
        auto m = weakMsg.lock();
        if (room && m)
            room->onClickResendBtn(m);
    };
    // The top row has no predecessor and passes null.
    auto last = indexPath.row > 0 ? allMsg_[static_cast<std::size_t>(indexPath.row - 1)] : nullptr;
    if (messageActions_)
        messageActions_->addLongClick(cell);
    cell->configureCell(last, headingInfoFor(*msg), thread_);
    return cell;
}

std::optional<double> QZChatRoom::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    auto msg = getStatusAtPath(indexPath);
    if (!msg)
        return 0.0;
    const bool own = isOwnMessage(*msg);
    // The heading info comes from the same function as in cellForRow, so the measured height and
    // the drawn cell agree on name and divider.
    const double h = ChatCell::heightFor(*msg, headingInfoFor(*msg), !own);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // The last row gets a fixed 20 points of space below it. Returning here also keeps the look at
    // the next row, further down, inside the vector.
    if (row + 1 == allMsg_.size())
        return h + 20;
    // A date heading adds 20 and a change of side before the next message adds 10. A message 60
    // high with a heading, followed by one from the other side, takes 60 + 20 + 10 = 90.
    double extra = msg->isShowDateLabel() ? 20 : 0;
    if (isOwnMessage(*allMsg_[row + 1]) != own)
        extra += 10;
    return h + extra;
}

void QZChatRoom::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    closeAllKeyboard();
}

void QZChatRoom::reloadList()
{
    if (tableView_)
        tableView_->reloadData();
}

// Takes the list by value, so a caller may move allMsg_ itself in, as
// preserveTableViewBottomContentOffset does after a merge.
void QZChatRoom::setAllMsgs(std::vector<std::shared_ptr<Status>> msgs)
{
    allMsg_ = std::move(msgs);
    // Nulls must go before placeByTime, whose heading pass dereferences each entry.
    allMsg_.erase(std::remove(allMsg_.begin(), allMsg_.end(), nullptr), allMsg_.end());
    placeByTime();
    reloadList();
    if (bFirstAppear_) {
        const auto size = allMsg_.size();
        // The unread messages are the newest ones, at the end of the list. With 30 messages and 12
        // unread the first unread is at index 18. If fewer messages than the unread count were
        // loaded, the subtraction would wrap below zero, so no divider is set.
        if (nInitUnreadCount_ >= kMinUnreadForIndicator && size >= kMinUnreadForIndicator && size >= nInitUnreadCount_)
            initUnreadMsgID_ = allMsg_[size - nInitUnreadCount_]->statusId();
        else
            initUnreadMsgID_.clear();
    }
}

// --- Paging ---

void QZChatRoom::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (&scrollView != tableView_.get())
        return;
    // Until the first messages are in place, scroll events must not start paging. Afterwards,
    // pulling the list down past the threshold asks for older messages.
    if (scrollView.contentOffset().y < kLoadOlderOffset && !bFirstAppear_)
        loadMoreOldChat();
    if (isScrolledToBottom(scrollView))
        clearAllUnread();
}

void QZChatRoom::loadMoreOldChat()
{
    if (allMsg_.empty()) {
        // The store fetches the history from the server; the page arrives as
        // new messages. Once per room: scrolling an empty list repeats the
        // event many times a second.
        if (!pulledEmptyHistory_ && !chatId().empty()) {
            pulledEmptyHistory_ = true;
            LocalCache::instance().pullOlMessage(chatId(), "0", kStoreLimit);
        }
        closePullRefreshView();
        return;
    }
    // Once kStoreLimit messages are shown, the local store is no longer asked and older ones come
    // straight from the server.
    if (allMsg_.size() > kStoreLimit - 1) {
        loadOldFromServer();
        return;
    }
    // The store is tried first, and the server follows when the store adds nothing new. The server
    // path closes the refresh header itself, after its answer or when it declines to ask.
    if (loadOldFromDB())
        closePullRefreshView();
    else
        loadOldFromServer();
}

bool QZChatRoom::loadOldFromDB()
{
    const auto size = static_cast<std::int64_t>(allMsg_.size());
    // The last page is cut so the list doesn't pass kStoreLimit: with 10 places left, at most 10
    // messages are asked for.
    const std::int64_t count = std::min<std::int64_t>(kPageSize, kStoreLimit - size);
    if (count <= 0)
        return false;
    // The number of messages already shown serves as the offset into the stored ones, so the query
    // continues where the list ends.
    auto page = LocalCache::instance().queryMessage(chatId(), size, count);
    // A page made up of messages already shown counts as empty, which lets the caller turn to the
    // server instead of stopping here.
    if (mergeMessages(page) == 0)
        return false;
    // The merge changed allMsg_ but the table has not been reloaded, so the old height can still
    // be measured inside and no extra refresh step is needed.
    preserveTableViewBottomContentOffset([] { });
    return true;
}

void QZChatRoom::loadOldFromServer()
{
    // Scroll events repeat while the list is pulled, so a request already under way blocks further
    // ones for the same page.
    if (bLoadingOld_) {
        closePullRefreshView();
        return;
    }
    if (!shouldRequestOldMsgAgain_) {
        closePullRefreshView();
        return;
    }
    bLoadingOld_ = true;
    // The list is sorted by time with the oldest message in front, and its id marks where the next
    // page ends. Without a message or an id, "0" is sent instead.
    const std::string endId = allMsg_.empty() || !allMsg_.front() ? std::string("0") : allMsg_.front()->statusId();
    const Json params = { { "endMessageId", endId.empty() ? std::string("0") : endId }, { "limit", kHistoryPageSize } };
    std::weak_ptr<QZChatRoom> weak = self();
    apiRequest("chats/" + platform::percentEncode(chatId()) + "/messages/history", ApiRequestMethod::GET, params,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // The room may have been left before the answer arrives; the request does not keep it
            // alive.
            auto room = weak.lock();
            if (!room)
                return;
            // The flag is cleared before the checks for errors, as a failed request would
            // otherwise block paging for the rest of the room's life.
            room->bLoadingOld_ = false;
            room->closePullRefreshView();
            // A failure leaves shouldRequestOldMsgAgain_ as it is, so the next pull tries again.
            // Just an empty page, below, ends the requests.
            if (message || isAbsent(data))
                return;
            auto msgs = Status::fromItems(jsonArrayAtPath(data, "items"));
            if (msgs.empty()) {
                room->shouldRequestOldMsgAgain_ = false;
                return;
            }
            // Done before the messages are handed on, because the storing thread and the list
            // share the same objects.
            for (auto& m : msgs)
                m->setPlayed(1);
            // Stored on a thread of its own; the store's queue orders the writes.
            std::thread([msgs] { LocalCache::instance().insertStatusMsgs(msgs); }).detach();
            // The list doesn't wait for the store; the thread has its own copy of the vector and
            // doesn't refer to the room.
            room->addOlderPage(msgs);
        });
}

int QZChatRoom::addOlderPage(const std::vector<std::shared_ptr<Status>>& msgs)
{
    // Returns how many messages were new. If there were none, the table is not reloaded and keeps
    // its position.
    const int added = mergeMessages(msgs);
    if (added > 0)
        preserveTableViewBottomContentOffset([] { });
    return added;
}

// New messages are appended at the end whatever their age, so allMsg_ is out of order until
// setAllMsgs has run. Callers must follow a count above zero with a call that leads there.
int QZChatRoom::mergeMessages(const std::vector<std::shared_ptr<Status>>& msgs)
{
    int added = 0;
    for (const auto& m : msgs) {
        if (!m || isMsgExist(*m))
            continue;
        allMsg_.push_back(m);
        ++added;
    }
    return added;
}

void QZChatRoom::preserveTableViewBottomContentOffset(const std::function<void()>& refresh)
{
    // Position and height are read before the reload, since rows added above push the visible ones
    // down. What is kept is the distance to the end of the content.
    const double y = tableView_->contentOffset().y;
    const double height = tableView_->contentSize().height;
    if (refresh)
        refresh();
    setAllMsgs(std::move(allMsg_));
    // The new content height is known only after this layout pass.
    tableView_->layoutIfNeeded();
    const double newHeight = tableView_->contentSize().height;
    // With y = 10 and a height of 1000 the distance to the end is 990. If the content grows to
    // 1600, the offset becomes 1600 - 990 = 610, and the same messages stay in view.
    const platform::Point offset { 0, newHeight - (height - y) };
    tableView_->setContentOffset(offset, false);
    tableView_->setContentOffset(offset, true);
}

void QZChatRoom::closePullRefreshView()
{
    std::weak_ptr<QZChatRoom> weak = self();
    // The header is reset a second later, and the room may have gone by then, hence the weak
    // pointer and the check for the table.
    platform::RunLoop::main().schedule(1.0, [weak] {
        auto room = weak.lock();
        if (!room || !room->tableView_)
            return;
        if (auto header = room->tableView_->refreshHeaderView()) {
            header->setState(1);
            header->setCurrentDate();
        }
    });
}

// The message is tested just for being null: without one the last row is scrolled to directly, and
// with one the list chooses its way by the sizes measured below.
void QZChatRoom::goToBottomNow(bool animated, const std::shared_ptr<Status>& msg)
{
    if (allMsg_.empty() || !tableView_)
        return;
    const platform::IndexPath last { 0, static_cast<int>(allMsg_.size()) - 1 };
    // Rows added just before the call must be laid out first, or the heights read below would lack
    // them.
    tableView_->layoutIfNeeded();
    if (!msg) {
        tableView_->scrollToRow(last, platform::TableViewScrollPosition::Bottom, animated);
        return;
    }
    const double listHeight = tableView_->frame().size.height;
    const double contentHeight = tableView_->contentSize().height;
    // Content shorter than the list is already fully visible, so there is nothing to scroll.
    if (listHeight > contentHeight)
        return;
    const double lastHeight = tableView_->rectForRow(last).size.height;
    // A last row taller than half the screen is aligned by its row; smaller ones are reached
    // through the offset computed below.
    if (lastHeight > platform::MainScreen::bounds().size.height / 2) {
        tableView_->scrollToRow(last, platform::TableViewScrollPosition::Bottom, animated);
        return;
    }
    // The largest offset that still fills the list: content of 1500 in a list of 700 gives 800.
    tableView_->setContentOffset({ 0, contentHeight - listHeight }, animated);
}

// --- Unread history ---

bool QZChatRoom::isUnreadHistoryShown() const
{
    return remindParent_ && !remindParent_->isHidden();
}

std::string QZChatRoom::unreadHistoryText() const
{
    return remindLabel_ ? remindLabel_->text() : std::string();
}

void QZChatRoom::displayUnreadHistory()
{
    if (!remindParent_)
        return;
    if (nInitUnreadCount_ < kMinUnreadForIndicator) {
        remindParent_->setHidden(true);
        return;
    }
    // A count of 57 is shown as it is, while 100 or more is shown as 99+.
    if (nInitUnreadCount_ < 100) {
        remindLabel_->setText(std::to_string(nInitUnreadCount_) + "条未读消息");
    } else {
        remindLabel_->setText("99+条未读消息");
        nInitUnreadCount_ = 99;
    }
    remindParent_->setHidden(false);
    const double screenWidth = platform::MainScreen::bounds().size.width;
    // The animation holds the view itself and not the room, so the room may be released while the
    // hint is still moving.
    auto parent = remindParent_;
    platform::View::animate(0.6, [parent, screenWidth] {
        auto f = parent->frame();
        parent->setFrame({ screenWidth - f.size.width, f.origin.y, f.size.width, f.size.height });
    });
}

void QZChatRoom::clearUnreadHistory()
{
    // With the count at zero, displayUnreadHistory keeps the hint hidden on later appearances. It
    // is set even when there is no hint view yet.
    nInitUnreadCount_ = 0;
    if (!remindParent_)
        return;
    const double screenWidth = platform::MainScreen::bounds().size.width;
    auto parent = remindParent_;
    // The hint slides back out past the right edge and is hidden in the completion step, so
    // isUnreadHistoryShown stays true until the animation ends.
    platform::View::animate(0.5, [parent, screenWidth] {
        auto f = parent->frame();
        parent->setFrame({ screenWidth, f.origin.y, f.size.width, f.size.height });
    }, [parent](bool) { parent->setHidden(true); });
}

void QZChatRoom::onHitInitHintButton()
{
    if (isUnreadHistoryShown() && !allMsg_.empty()) {
        // With 50 messages and 20 unread this gives row 30, the first unread one. If fewer
        // messages are loaded than were unread, the result is held at row 0.
        const int row = std::max(0, static_cast<int>(allMsg_.size()) - static_cast<int>(nInitUnreadCount_));
        if (row < static_cast<int>(allMsg_.size()))
            tableView_->scrollToRow({ 0, row }, platform::TableViewScrollPosition::Top, true);
    }
    // This comes last because it zeroes the count from which the target row is computed.
    clearUnreadHistory();
}
