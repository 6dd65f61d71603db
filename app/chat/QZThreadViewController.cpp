#include "chat/QZThreadViewController.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "ChatUnreadBadges.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/QZChatRoom.h"
#include "chat/QZChatRoomSettingViewController.h"
#include "chat/Thread.h"
#include "chat/ThreadCell.h"
#include "contacts/Contact.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/View.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"

namespace threadlist {

constexpr const char* kContactChangedNotify = "ContactChangedNotify";
constexpr double kFooterHeight = 60;
const platform::Color kPinnedColor = platform::Color::rgb(242, 244, 248);

// Conversations hidden here whose PUT the network lost, by chat id, with the
// user who hid them. Until the server has the hide, a sync would list them
// again: the list keeps them hidden and sends the hide when the network is
// back.
std::map<std::string, std::string>& pendingHides()
{
    static std::map<std::string, std::string> pending;
    return pending;
}

void watchNetwork()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    static const char owner = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&owner, platform::kReachabilityChangedNotification,
        [](const platform::Notification&) { QZThreadViewController::retryFailedHides(); });
}

void sendHide(const std::string& chatId)
{
    apiRequest("chats/" + platform::percentEncode(chatId), ApiRequestMethod::PUT, Json { { "status", "1" } },
        [chatId, userId = currentUserId()](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            // The server's answer stands, whatever it is; only a request that
            // never reached it goes again.
            if (message != kNetworkUnavailableMessage || userId.empty()) {
                pendingHides().erase(chatId);
                return;
            }
            watchNetwork();
            pendingHides()[chatId] = userId;
        });
}

// Hides again, in the store, the conversations whose hide the server has not
// had yet; true when one had come back.
bool keepPendingHidden()
{
    auto& pending = pendingHides();
    if (pending.empty())
        return false;
    const std::string userId = currentUserId();
    std::vector<std::shared_ptr<Thread>> rehidden;
    for (const auto& [chatId, owner] : pending) {
        if (owner != userId)
            continue;
        auto thread = LocalCache::instance().queryMsgListItemByChatId(chatId, false);
        if (thread && !thread->isHiddenStatus()) {
            thread->setStatus("1");
            rehidden.push_back(thread);
        }
    }
    if (rehidden.empty())
        return false;
    LocalCache::instance().saveThreadMsgList(rehidden);
    return true;
}

std::string titleForUnknown(const Thread& thread)
{
    if (thread.isUserType())
        return "聊天";
    if (thread.isSecretary())
        return "Vessa";
    if (thread.isGroup())
        return "群组";
    return {};
}

// The conversation's default avatar by its name, each named where it is
// asked for. Decoded once: every reload fills every shown row again.
std::shared_ptr<platform::Image> defaultIcon(const std::string& name)
{
    static std::map<std::string, std::shared_ptr<platform::Image>> decoded;
    auto& image = decoded[name];
    if (image)
        return image;
    if (name == "groupIcon")
        image = bundleImage("groupIcon");
    else if (name == "im_icon_report")
        image = bundleImage("im_icon_report");
    else if (name == "im_icon_approval")
        image = bundleImage("im_icon_approval");
    else if (name == "im_icon_announcement")
        image = bundleImage("im_icon_announcement");
    else if (name == "im_icon_task")
        image = bundleImage("im_icon_task");
    else if (name == "plus_icon_assistant")
        image = bundleImage("plus_icon_assistant");
    else
        image = bundleImage("man100");
    // Resampled once to the pixels a row shows it at: drawn at its own size,
    // the picture is copied, not filtered down again at every frame.
    const int pixels = platform::bitmapPixels(ThreadCell::kAvatarSide, platform::MainScreen::scale());
    if (image && (image->pixelWidth() != pixels || image->pixelHeight() != pixels))
        if (auto fitted = platform::resizedImage(*image, pixels, pixels))
            image = platform::imageAtScale(*fitted, platform::MainScreen::scale());
    return image;
}

bool opensInRoom(const Thread& thread)
{
    return thread.isUserType() || thread.isGroup() || thread.isSecretary();
}

// Where a conversation goes in a list kept in order (pinned first, then the
// latest change first), found by halving. Among conversations of the same
// rank it keeps the place it had (`was`, -1 for a new one: after them), as
// sorting the whole list again would.
int placeInOrder(const std::vector<std::shared_ptr<Thread>>& threads, Thread& thread, int was)
{
    using Rank = std::pair<bool, long long>;
    auto rankOf = [](Thread& t) {
        return t.withFields([](const Thread::Fields& f) { return Rank { f.pinned == "1", longLongValue(f.update) }; });
    };
    // A comes before B.
    auto before = [](const Rank& a, const Rank& b) { return a.first != b.first ? a.first : a.second > b.second; };
    const Rank rank = rankOf(thread);
    // Nulls, which the store never lists, stay at the end as sorting left them.
    auto end = std::find(threads.begin(), threads.end(), nullptr);
    auto lo = std::lower_bound(threads.begin(), end, rank,
        [&](const std::shared_ptr<Thread>& t, const Rank& r) { return before(rankOf(*t), r); });
    auto hi = std::upper_bound(lo, end, rank,
        [&](const Rank& r, const std::shared_ptr<Thread>& t) { return before(r, rankOf(*t)); });
    const auto low = static_cast<int>(lo - threads.begin());
    const auto high = static_cast<int>(hi - threads.begin());
    return was < 0 ? high : std::clamp(was, low, high);
}

// The banner's view: the state's text and a control that closes it.
std::shared_ptr<platform::View> makeBanner(std::weak_ptr<QZThreadViewController> weak, std::shared_ptr<platform::Label>& label)
{
    const double width = platform::MainScreen::bounds().width();
    auto banner = std::make_shared<platform::View>(platform::Rect { 0, 0, width, QZThreadViewController::kBannerHeight });
    banner->setBackgroundColor(platform::Color::rgb(255, 236, 236));
    banner->setAccessibilityIdentifier("chatPullStatus");
    label = std::make_shared<platform::Label>(platform::Rect { 15, 0, width - 60, QZThreadViewController::kBannerHeight });
    label->setFont(platform::Font::systemFont(14));
    label->setTextColor(platform::Color::rgb(110, 110, 110));
    banner->addSubview(label);
    auto close = std::make_shared<platform::Button>(
        platform::Rect { width - 40, 0, 40, QZThreadViewController::kBannerHeight });
    close->setTitle("×");
    close->setTitleColor(platform::Color::rgb(150, 150, 150));
    close->setAccessibilityIdentifier("chatPullStatusClose");
    close->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onClosePullStats();
    });
    banner->addSubview(close);
    return banner;
}

} // namespace threadlist

// --- Creation ---

QZThreadViewController::QZThreadViewController()
    : QZViewController(kNibName)
{
}

QZThreadViewController::~QZThreadViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate> {});
    }
}

std::shared_ptr<QZThreadViewController> QZThreadViewController::create()
{
    struct Made : QZThreadViewController { };
    return std::make_shared<Made>();
}

std::shared_ptr<QZThreadViewController> QZThreadViewController::self()
{
    return std::static_pointer_cast<QZThreadViewController>(sharedFromThis());
}

void QZThreadViewController::registerInterfaces()
{
    ThreadCell::registerInterfaces();
}

// --- Life cycle ---

void QZThreadViewController::loadView()
{
    const auto screen = platform::MainScreen::bounds();
    auto root = std::make_shared<platform::View>(platform::Rect { 0, 0, screen.width(), screen.height() });
    root->setBackgroundColor(platform::Color::white(1));
    tableView_ = std::make_shared<platform::TableView>(root->bounds());
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier("threadList");
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(tableView_);
    std::shared_ptr<platform::Label> label;
    netStatusView_ = threadlist::makeBanner(self(), label);
    netStatusLabel_ = label;
    setView(root);
}

void QZThreadViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("企信");
    navigationItem().setTitle("企信");
    std::weak_ptr<QZThreadViewController> weak = self();
    auto plusButton = std::make_shared<platform::Button>(platform::ButtonType::Custom);
    plusButton->setImage(bundleImage("im_icon_chat.png"));
    plusButton->setAccessibilityIdentifier("QZThreadViewController.plus");
    plusButton->sizeToFit();
    plusButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showActionSheet(self->plusMenuAnchor());
    });
    // Icon-only: screen readers and the console find it by this name.
    plusButton->setAccessibilityLabel("发起聊天");
    auto plus = std::make_shared<platform::BarButtonItem>(plusButton);
    styleBarButtonItem(*plus);
    navigationItem().setRightBarButtonItem(plus);

    tableView_->setDataSource(weak);
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(weak));
    tableView_->setTableFooterView(std::make_shared<platform::View>(platform::Rect { 0, 0, view()->bounds().width(), threadlist::kFooterHeight }));

    platform::NotificationCenter::defaultCenter().addObserver(this, threadlist::kContactChangedNotify,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onContactDataReady();
        });
    auto& store = LocalCache::instance();
    store.registerMsgDelegate(std::weak_ptr<MsgNotifyDelegate>(weak));
    registeredAsViewer_ = true;
    onPullStatusChange(static_cast<unsigned>(store.getPullNotifyStatus()));
    refreshChatUnreadBadges();
}

void QZThreadViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // A conversation is opened from here: what its first frame needs is
    // made ready meanwhile, once this list is on the screen (a worker
    // started before it would share the launch's cores with it).
    platform::RunLoop::main().post([] { QZChatRoom::prepareFirstOpening(); });
    bPushingVC_ = false;
    onChatsChanged();
}

void QZThreadViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (tableView_)
        tableView_->setEditing(false, false);
}

// --- Store viewer ---

void QZThreadViewController::onChatsChanged()
{
    if (threadlist::keepPendingHidden())
        refreshChatUnreadBadges();
    allThreads_ = LocalCache::instance().queryMsgLists();
    if (tableView_)
        tableView_->reloadData();
}

void QZThreadViewController::onChatChanged(const std::shared_ptr<Thread>& thread)
{
    if (!thread)
        return;
    // The list's own object first (the store hands out the very objects the
    // list holds): comparing pointers over tens of thousands of rows costs
    // nothing, comparing ids takes each conversation's lock.
    auto found = std::find(allThreads_.begin(), allThreads_.end(), thread);
    if (found == allThreads_.end()) {
        // Else the last row of the same conversation.
        const std::string chatId = thread->targetId();
        auto last = std::find_if(allThreads_.rbegin(), allThreads_.rend(),
            [&](const std::shared_ptr<Thread>& listed) { return listed && listed->targetId() == chatId; });
        found = last == allThreads_.rend() ? allThreads_.end() : std::prev(last.base());
    }
    // A conversation new to the list changes the number of rows, and a row
    // swiped open, being reordered or edited keeps its place by index: the
    // whole list is laid out again.
    const bool wholeList = found == allThreads_.end() || !tableView_ || tableView_->isEditing()
        || tableView_->swipedRow() || tableView_->isReordering();
    const int from = found == allThreads_.end() ? -1 : static_cast<int>(found - allThreads_.begin());
    if (from >= 0)
        allThreads_.erase(found);
    const int to = threadlist::placeInOrder(allThreads_, *thread, from);
    allThreads_.insert(allThreads_.begin() + to, thread);
    if (!tableView_)
        return;
    if (wholeList) {
        tableView_->reloadData();
        return;
    }
    // Every row keeps its height: only the rows between the one the
    // conversation left and the one it took show another conversation, and
    // of those only the ones on screen have a cell to fill again. The rest
    // are filled when they scroll in.
    const int first = std::min(from, to);
    const int last = std::max(from, to);
    for (const auto& path : tableView_->indexPathsForVisibleRows()) {
        if (path.section != 0 || path.row < first || path.row > last)
            continue;
        if (auto cell = std::dynamic_pointer_cast<ThreadCell>(tableView_->cellForRow(path))) {
            configureCell(*cell, path);
            cell->setNeedsLayout();
        }
    }
}

void QZThreadViewController::onPullStatusChange(unsigned status)
{
    auto label = netStatusLabel();
    if (status == 2 || status == 3) {
        if (label)
            label->setText(status == 2 ? kNoNetworkText : kNoServerText);
        showPullStatus(true);
    } else {
        showPullStatus(false);
    }
    refreshNavigationBar();
}

void QZThreadViewController::onNewMsg(const std::string& chatId, const std::vector<std::shared_ptr<Status>>&)
{
    // A new message shows the conversation again, here and on the server:
    // a hide still waiting for the network is overtaken.
    threadlist::pendingHides().erase(chatId);
}

void QZThreadViewController::onContactDataReady()
{
    onChatsChanged();
}

// --- Rows ---

std::shared_ptr<platform::TableViewCell> QZThreadViewController::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ThreadCell>(table.dequeueReusableCell(ThreadCell::kNibName));
    if (!cell) {
        cell = platform::InterfaceRegistry::instantiateAs<ThreadCell>(ThreadCell::kNibName);
        if (!cell)
            return std::make_shared<platform::TableViewCell>();
        if (auto picture = cell->imageButton ? cell->imageButton->button() : nullptr; picture && picture->imageView())
            picture->imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
    }
    configureCell(*cell, indexPath);
    return cell;
}

void QZThreadViewController::configureCell(ThreadCell& cell, const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(allThreads_.size()) || !allThreads_[indexPath.row])
        return;
    const auto& thread = *allThreads_[indexPath.row];
    const auto f = thread.fields();
    cell.setDetail(f.lastMsg, f.msgDraft, f.lastMsgStatus, f.bHasAtMe);
    cell.imageButton->setDefaultImage(threadlist::defaultIcon(thread.getDefaultIcon()));
    // The directory's contact of the conversation: a colleague, a
    // department or a chat group.
    std::string url;
    std::optional<std::string> name;
    if (auto user = ContactLookup::getUserWithId(f.targetId); QPAddressBookUser::qrb_isValid(user)) {
        name = user->fullName();
        url = Contact(*user).headUrl();
    } else if (auto depart = ContactLookup::getDepartWithId(f.targetId); QZDepartment::qrb_isValid(depart)) {
        name = depart->fullName();
        url = Contact(*depart).headUrl();
    } else if (auto group = ContactLookup::getChatGroupWithId(f.targetId); Thread::qrb_isValid(group)) {
        name = group->title();
        url = Contact(*group).headUrl();
    }
    if (name) {
        cell.titleLabel->setText(*name);
        if (thread.isDepartment()) {
            cell.imageButton->setDefaultImage(letterAvatarImage(*name, 45, 45));
            url.clear();
        }
    } else {
        cell.titleLabel->setText(threadlist::titleForUnknown(thread));
    }
    cell.imageButton->setImageURL(url);
    cell.setUnread(cappedBadgeText(f.unread));
    cell.dateTextLabel->setText(thread.updateFormattedString());
    cell.noDisturbView->setHidden(f.notify == "1");
    const auto background = f.pinned == "1" ? threadlist::kPinnedColor : platform::Color::white(1);
    cell.cellContentView->setBackgroundColor(background);
    cell.imageButton->setMaskNormalColor(background);
}

int QZThreadViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(allThreads_.size());
}

std::optional<double> QZThreadViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return ThreadCell::kRowHeight;
}

void QZThreadViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style, const platform::IndexPath& indexPath)
{
    if (style == platform::TableViewCellEditingStyle::Delete)
        DeleteAt(indexPath);
}

void QZThreadViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (bPushingVC_)
        return;
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(allThreads_.size()) || !allThreads_[indexPath.row])
        return;
    auto thread = allThreads_[indexPath.row];
    const std::string unread = thread->unread();
    const int count = std::atoi(unread.c_str());
    if (!unread.empty() && unread != "0")
        markChatRead(thread->targetId());
    if (!threadlist::opensInRoom(*thread))
        return;
    auto room = QZChatRoom::create();
    room->setThread(thread);
    room->setNInitUnreadCount(count > 0 ? static_cast<unsigned>(count) : 0);
    bPushingVC_ = true;
    openViewController(room);
}

void QZThreadViewController::DeleteAt(const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(allThreads_.size()) || !allThreads_[indexPath.row])
        return;
    auto thread = allThreads_[indexPath.row];
    const std::string chatId = thread->targetId();
    threadlist::sendHide(chatId);
    thread->setStatus("1");
    LocalCache::instance().saveThreadMsgList({ thread });
    onChatsChanged();
}

void QZThreadViewController::retryFailedHides()
{
    auto& pending = threadlist::pendingHides();
    if (pending.empty() || !isNetworkReachable())
        return;
    const std::string userId = currentUserId();
    std::vector<std::string> again;
    for (const auto& [chatId, owner] : pending)
        if (owner == userId)
            again.push_back(chatId);
    // Kept pending until the answer: a sync meanwhile still finds them hidden.
    for (const auto& chatId : again)
        threadlist::sendHide(chatId);
}

// --- "+" menu ---

platform::Point QZThreadViewController::plusMenuAnchor()
{
    // Under the "+" at the bar's right end, so the menu leaves the button
    // and the bar uncovered.
    auto navigation = navigationController();
    if (auto bar = navigation ? navigation->navigationBar() : nullptr) {
        const auto frame = bar->convertRect(bar->bounds(), nullptr);
        return { frame.maxX() - 30, frame.maxY() };
    }
    return view()->convertPointToWindow({ view()->bounds().width() - 30, 0 });
}

void QZThreadViewController::showActionSheet(platform::Point touch, int touches)
{
    if (touches >= 2)
        return;
    actionSheet_ = platform::PopoverActionSheet::create("");
    std::weak_ptr<QZThreadViewController> weak = self();
    actionSheet_->addEntryWithImage("发起聊天", bundleImage("im_icon_chat1"), [weak](platform::PopoverActionSheet&) {
        if (auto self = weak.lock())
            self->onTapChatSingle();
    });
    actionSheet_->addEntryWithImage("发起群聊", bundleImage("im_icon_group_chat1"), [weak](platform::PopoverActionSheet&) {
        if (auto self = weak.lock())
            self->onTapChatGroup();
    });
    actionSheet_->setCornerRadius(0);
    actionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84));
    actionSheet_->setAlpha(0.9);
    actionSheet_->showAtPoint(touch, view());
}

void QZThreadViewController::onTapChatSingle()
{
    if (actionSheet_)
        actionSheet_->dismiss();
    ContactPickerRequest request;
    request.title = "发起聊天";
    request.selMulti = false;
    // Picking a colleague opens the one-to-one room with him.
    request.completion = [](const std::vector<std::string>& users, const std::vector<std::string>&, const std::vector<std::string>&) {
        if (users.empty() || users.front().empty())
            return;
        auto thread = std::make_shared<Thread>();
        thread->setTargetType("2");
        thread->setTargetId(users.front());
        QZChatRoom::open(thread);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZContactBookViewController", request, "发起聊天"));
}

void QZThreadViewController::onTapChatGroup()
{
    if (actionSheet_)
        actionSheet_->dismiss();
    ContactPickerRequest request;
    request.title = "发起群聊";
    request.selMulti = true;
    request.needFavorite = false;
    std::weak_ptr<QZThreadViewController> weak = self();
    request.completion = [weak](const std::vector<std::string>& users, const std::vector<std::string>&, const std::vector<std::string>&) {
        if (users.empty()) {
            AlertBox::showMessage("请选择人员来创建群聊", 2);
            return;
        }
        if (users.size() == 1 && users.front() == currentUserId()) {
            AlertBox::showMessage("无法只选择自己创建群聊", 2);
            return;
        }
        if (auto self = weak.lock())
            self->openGroupWith(users);
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZContactBookViewController", request, "发起群聊"));
}

void QZThreadViewController::openGroupWith(const std::vector<std::string>& userIds)
{
    auto shown = view();
    showHudInView(shown);
    QZChatRoomSettingViewController::createGroup(userIds, [shown](const Json* result) {
        hideHudInView(shown);
        if (!result || !result->is_object()) {
            popOrDismissTop(true);
            AlertBox::showMessage("创建失败，请重试", 3);
            return;
        }
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(result->value("groupId", std::string()));
        thread->setTargetType("1");
        thread->setTitle(result->value("groupName", std::string()));
        QZChatRoom::open(thread);
    });
}

// --- Sync banner ---

void QZThreadViewController::showPullStatus(bool show)
{
    if (!isViewLoaded() || !netStatusView_)
        return;
    const auto bounds = view()->bounds();
    if (show) {
        auto frame = netStatusView_->frame();
        netStatusView_->setFrame({ frame.origin.x, frame.origin.y, platform::MainScreen::bounds().width(), frame.size.height });
        view()->addSubview(netStatusView_);
        const double bottom = netStatusView_->frame().origin.y + netStatusView_->frame().size.height;
        tableView_->setFrame({ 0, bottom, bounds.width(), bounds.height() - frame.size.height });
    } else {
        netStatusView_->removeFromSuperview();
        tableView_->setFrame({ 0, 0, bounds.width(), bounds.height() });
    }
}

void QZThreadViewController::onClosePullStats()
{
    showPullStatus(false);
}
