/*
 * Shows a stretch of one conversation that starts at an anchor message and grows at both ends.
 * viewWillAppear and drags past either end call loadMessageByType, which asks for the messages
 * beyond the last or the first row; onPage merges the reply into a copy of dataList_, and
 * setAllDataList sorts it, decides the time headings and reloads the table. bIsLoading_ keeps this
 * to one request at a time. Anchor and thread must be set before the view loads, because
 * viewDidLoad takes the title and chat id from them. Menus, image viewing and playback are left to
 * actions_.
 */
#include "chat/ChatRoomHistoryViewController.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/LayoutAids/LoadMoreFooter.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatMessageActions.h"
#include "chat/ChatMsgSearchResult.h"
#include "chat/QZChatRoom.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/SearchBar.h"

namespace {

constexpr platform::Color kHistoryBackground = platform::Color::rgb(238, 240, 246);
constexpr double kHistorySearchBarHeight = 44;

// The default avatar of the history's rows, kept for the process.
std::shared_ptr<platform::Image>& historyDefaultAvatar()
{
    static std::shared_ptr<platform::Image> image;
    return image;
}

} // namespace

// --- Creation ---

ChatRoomHistoryViewController::ChatRoomHistoryViewController()
    : QZViewController(kNibName)
{
}

ChatRoomHistoryViewController::~ChatRoomHistoryViewController()
{
    // Without a loaded view there is no table to detach. Otherwise the table may be held elsewhere
    // for longer than the screen and must stop calling it.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate> {});
    }
}

std::shared_ptr<ChatRoomHistoryViewController> ChatRoomHistoryViewController::create()
{
    struct Made : ChatRoomHistoryViewController { };
    return std::make_shared<Made>();
}

std::shared_ptr<ChatRoomHistoryViewController> ChatRoomHistoryViewController::ChatRoomHistoryViewControllerWithChatMsgSearchRsult(
    const std::shared_ptr<ChatMsgSearchResult>& result, const std::shared_ptr<Thread>& thread)
{
    auto screen = create();
    screen->setChatMsgSearchResult(result);
    screen->setThread(thread);
    openViewController(screen);
    return screen;
}

void ChatRoomHistoryViewController::registerInterfaces()
{
    ChatCell::registerInterfaces();
}

std::shared_ptr<ChatRoomHistoryViewController> ChatRoomHistoryViewController::self()
{
    return std::static_pointer_cast<ChatRoomHistoryViewController>(sharedFromThis());
}

std::string ChatRoomHistoryViewController::chatId() const
{
    // The thread's id comes first; a missing thread or an empty id falls back to the anchor's
    // target. With neither the result is empty, and loadMessageByType then sends nothing.
    if (thread_ && !thread_->targetId().empty())
        return thread_->targetId();
    return chatMsgSearchResult_ ? chatMsgSearchResult_->targetId : std::string();
}

// --- Life cycle ---

void ChatRoomHistoryViewController::loadView()
{
    const auto screen = platform::MainScreen::bounds();
    auto root = std::make_shared<platform::LayoutNotifyingView>(platform::Rect { 0, 0, screen.size.width, screen.size.height });
    root->setBackgroundColor(kHistoryBackground);

    tableView_ = std::make_shared<PullRefreshTableView>(platform::Rect { 0, 0, screen.size.width, screen.size.height });
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(kHistoryBackground);
    // A short stretch can still be pulled for older messages.
    tableView_->setAlwaysBounceVertical(true);
    tableView_->setAccessibilityIdentifier("historyList");
    root->addSubview(tableView_);

    footer_ = LoadMoreFooter::loadMoreFooter();
    // A plain footer stands in when the interface file gives none, so footer_ is not null from
    // here on.
    if (!footer_)
        footer_ = std::make_shared<LoadMoreFooter>(platform::Rect { 0, 0, screen.size.width, 44 });
    footer_->setHidden(true);
    tableView_->setTableFooterView(footer_);

    // Built hidden for every history screen. The search screen derived from this one shows it and
    // moves the list down to make room.
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect { 0, 0, screen.size.width, kHistorySearchBarHeight });
    searchBar_->setHidden(true);
    root->addSubview(searchBar_);

    // Not added to the root here: the search screen lays it over its results when a query has no
    // hits.
    emptyView_ = std::make_shared<platform::View>(platform::Rect { 0, 0, screen.size.width, 120 });
    emptyView_->setBackgroundColor(kHistoryBackground);
    emptyView_->setAccessibilityIdentifier("historyEmptyView");
    emptyLabel_ = std::make_shared<platform::Label>(platform::Rect { 20, 40, screen.size.width - 40, 40 });
    emptyLabel_->setFont(platform::Font::systemFont(15));
    emptyLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    emptyLabel_->setTextAlignment(platform::TextAlignment::Center);
    emptyLabel_->setNumberOfLines(0);
    emptyView_->addSubview(emptyLabel_);

    // The screen owns the root view and the root view owns this callback, so a strong pointer in
    // it would keep both alive.
    std::weak_ptr<ChatRoomHistoryViewController> weak = std::static_pointer_cast<ChatRoomHistoryViewController>(sharedFromThis());
    root->onLayout = [weak] {
        if (auto screen = weak.lock())
            screen->layoutParts();
    };
    setView(root);
}

void ChatRoomHistoryViewController::layoutParts()
{
    if (!isViewLoaded())
        return;
    const auto b = view()->bounds();
    searchBar_->setFrame({ 0, 0, b.size.width, kHistorySearchBarHeight });
    // The list takes what is left below imageViewTop_. The lower limit matters for a view still
    // without size: 0 minus a top of 44 would be a negative height.
    tableView_->setFrame({ 0, imageViewTop_, b.size.width, std::max(0.0, b.size.height - imageViewTop_) });
}

void ChatRoomHistoryViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // Means that the first page is still to come, not the first appearance: onPage clears it when
    // a page succeeds, so a failed first load is treated as first again.
    bIsFirstAppear_ = true;
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::LightContent);
    footer_->setHidden(true);
    setEdgesForExtendedLayout(platform::RectEdge::None);
    if (thread_)
        setTitle(thread_->title());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self()));

    // The menu has no delete and forwards show nothing here: every message
    // listed is the server's.
    std::weak_ptr<ChatRoomHistoryViewController> weak = self();
    // The screen owns actions_, which receives this host, so each callback holds the screen weakly
    // and gives an empty result, or does nothing, once it is gone.
    ChatMessageActions::Host host;
    host.screen = weak;
    host.list = tableView_;
    // Returns a copy of the list, so a later page does not alter what the caller is working on.
    host.messages = [weak] {
        auto screen = weak.lock();
        return screen ? screen->dataList_ : std::vector<std::shared_ptr<Status>> {};
    };
    host.cellForMsg = [weak](const std::shared_ptr<Status>& msg) {
        auto screen = weak.lock();
        return screen ? screen->cellForMsg(msg) : nullptr;
    };
    host.reloadList = [weak] {
        if (auto screen = weak.lock())
            screen->tableView_->reloadData();
    };
    // While the search field is being edited the menu actions are refused. The plain history has
    // the same field, but its bar stays hidden.
    host.refusesMenuActions = [weak] {
        auto screen = weak.lock();
        auto field = screen && screen->searchBar_ ? screen->searchBar_->searchField() : nullptr;
        return field && field->isEditing();
    };
    // Copied once: a thread set after the view has loaded does not reach the actions.
    host.chatId = chatId();
    actions_ = ChatMessageActions::create(std::move(host));
}

void ChatRoomHistoryViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    actions_->screenDidAppear();
}

void ChatRoomHistoryViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    actions_->screenWillDisappear();
}

void ChatRoomHistoryViewController::viewWillAppear(bool animated)
{
    // A screen without an anchor stays empty: the load below is skipped, and drags find neither a
    // row nor an anchor to page from.
    QZViewController::viewWillAppear(animated);
    // The first time from the anchor, after that from the last row.
    if (chatMsgSearchResult_)
        loadMessageByType(kNewer);
}

// --- Paging ---

void ChatRoomHistoryViewController::loadMessageByType(int type)
{
    if (bIsLoading_)
        return;
    std::string anchor;
    Json params;
    std::string which;
    // With rows 5, 6 and 7 listed, newer sends messageId 7 to "query" and older sends endMessageId
    // 5 to "history". While the list is empty, newer starts from the search hit instead.
    if (type == kNewer) {
        if (!dataList_.empty())
            anchor = dataList_.back()->statusId();
        else if (chatMsgSearchResult_)
            anchor = chatMsgSearchResult_->msgId;
        params = { { "messageId", anchor }, { "limit", kPageLimit } };
        which = "query";
    } else {
        // Older has no such fallback: with no rows the anchor stays empty and the check below ends
        // the call.
        if (!dataList_.empty())
            anchor = dataList_.front()->statusId();
        params = { { "endMessageId", anchor }, { "limit", kPageLimit } };
        which = "history";
    }
    // Without an anchor there is no place to page from, and an empty chat id would leave a gap in
    // the request path.
    if (anchor.empty() || chatId().empty())
        return;
    // Shared by both directions: a pull at the top while newer messages are on their way is
    // ignored, not queued.
    bIsLoading_ = true;
    footer_->setHidden(true);
    std::weak_ptr<ChatRoomHistoryViewController> weak = self();
    // The id becomes one segment of the path and is encoded so that a character such as a slash
    // cannot split it.
    apiRequest("chats/" + platform::percentEncode(chatId()) + "/messages/" + which, ApiRequestMethod::GET, params,
        [weak, type, anchor](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (auto screen = weak.lock())
                screen->onPage(type, anchor, data, message.has_value() || isAbsent(data));
        });
}

void ChatRoomHistoryViewController::onPage(int type, const std::string& anchor, const Json& data, bool failed)
{
    // Cleared before the failure check, so that the next drag or appearance can try a failed page
    // again.
    bIsLoading_ = false;
    if (failed)
        return;
    auto msgs = Status::fromItems(jsonArrayAtPath(data, "items"));
    // Kept in a local because the flag is cleared below. The first page must retain its anchor,
    // the very message the screen was opened at.
    const bool first = bIsFirstAppear_;
    // A reply may hold its anchor, or rows listed already: each message
    // shows once.
    std::set<std::string> listed;
    for (const auto& m : dataList_)
        listed.insert(m->statusId());
    auto list = dataList_;
    for (auto& m : msgs) {
        // A later page continues from its anchor, so the anchor itself is not wanted again.
        if (!first && m->statusId() == anchor)
            continue;
        // insert reports whether the id is new. With 5, 6 and 7 listed and anchor 7, a reply of 7,
        // 8, 8 adds a single row, 8.
        if (!listed.insert(m->statusId()).second)
            continue;
        m->setPlayed(1);
        // Older messages are appended too; setAllDataList sorts them into place.
        list.push_back(m);
    }
    if (first) {
        bIsFirstAppear_ = false;
        // The first page has no earlier scroll position to keep.
        setAllDataList(std::move(list));
    } else if (type == kOlder) {
        // Capturing the local list by reference is sound because the refresh runs inside the call,
        // before it returns. Older rows push the content down, so the distance to the bottom is
        // what has to stay the same.
        preserveTableViewBottomContentOffset([this, &list] { setAllDataList(std::move(list)); });
    } else {
        preserveTableViewToLastContentOffset([this, &list] { setAllDataList(std::move(list)); });
    }
    footer_->setHidden(true);
}

void ChatRoomHistoryViewController::setAllDataList(std::vector<std::shared_ptr<Status>> list)
{
    // Rows are dereferenced without a check when headings, cells and heights are worked out, so
    // nulls must go first.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    // Paging relies on this order: front() is taken as the oldest message and back() as the
    // newest.
    dataList_ = Status::sortByCreatedAt(std::move(list));
    // The headings follow from the list's first row, as in the room.
    cellCount_ = QZChatRoom::decideTimeHeadings(dataList_);
    tableView_->reloadData();
}

void ChatRoomHistoryViewController::preserveTableViewBottomContentOffset(const std::function<void()>& refresh)
{
    // Brings contentSize up to date before it is measured.
    tableView_->layoutIfNeeded();
    // Distance from the visible top to the end of the content. With 1000 of content at offset 0 it
    // is 1000; after 500 of older rows the content is 1500 and the new offset 500, so the same row
    // stays on top.
    const double distance = tableView_->contentSize().height - tableView_->contentOffset().y;
    if (refresh)
        refresh();
    // Needed again after the refresh, or contentSize would still be the height without the new
    // rows.
    tableView_->layoutIfNeeded();
    const platform::Point offset { 0, tableView_->contentSize().height - distance };
    tableView_->setContentOffset(offset, false);
    tableView_->setContentOffset(offset, true);
}

void ChatRoomHistoryViewController::preserveTableViewToLastContentOffset(const std::function<void()>& refresh)
{
    // Newer rows are added below the visible ones, so the unchanged offset goes on showing the
    // same messages.
    const auto offset = tableView_->contentOffset();
    if (refresh)
        refresh();
    // Lays out the new rows first, so that the offset is set against the full content.
    tableView_->layoutIfNeeded();
    tableView_->setContentOffset(offset, false);
}

void ChatRoomHistoryViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool)
{
    // The search screen's results table reports its drags through the same delegate method; only
    // the history list may page here.
    if (&scrollView != tableView_.get() || bIsLoading_)
        return;
    const double y = scrollView.contentOffset().y;
    // The offset is negative while the list is pulled below its top. This test comes first and
    // returns, so a list too short to scroll loads older messages on a pull, not both directions.
    if (y <= kPullForOlder) {
        loadMessageByType(kOlder);
        return;
    }
    // No mark is kept for having reached the newest message: each drag to the end asks again and
    // so picks up messages sent since.
    const double end = scrollView.contentSize().height + scrollView.contentInset().bottom - scrollView.bounds().size.height - kNearEnd;
    if (y >= end)
        loadMessageByType(kNewer);
}

// --- Rows ---

bool ChatRoomHistoryViewController::isOwnMessage(const Status& msg) const
{
    // With no user id, nothing counts as own; otherwise messages with an empty source id would
    // match.
    const std::string me = currentUserId();
    return !me.empty() && msg.sourceId() == me;
}

_MsgHeadingInfo ChatRoomHistoryViewController::headingInfoFor(const Status& msg) const
{
    _MsgHeadingInfo info;
    // Names stand over other people's messages in groups only. The group test reads the anchor's
    // target type, "1" or "11", not the thread's, so without an anchor no names are shown.
    info.showName = !isOwnMessage(msg) && chatMsgSearchResult_ && chatMsgSearchResult_->isGroup();
    return info;
}

int ChatRoomHistoryViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(dataList_.size());
}

std::shared_ptr<platform::TableViewCell> ChatRoomHistoryViewController::cellForRow(platform::TableView& table,
                                                                                  const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataList_.size()))
        return std::make_shared<platform::TableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    auto msg = dataList_[row];
    const bool group = chatMsgSearchResult_ && chatMsgSearchResult_->isGroup();
    // The interface name doubles as the reuse identifier, so a recycled cell has the layout its
    // side needs: own messages, others in a group, or others elsewhere.
    const char* nib = isOwnMessage(*msg) ? ChatCell::kNibMe : (group ? ChatCell::kNibGroup : ChatCell::kNibOther);
    auto cell = std::dynamic_pointer_cast<ChatCell>(table.dequeueReusableCell(nib));
    if (!cell)
        cell = platform::InterfaceRegistry::instantiateAs<ChatCell>(nib);
    // If neither the reuse queue nor the interface file gives a chat cell, a blank one keeps the
    // table going.
    if (!cell)
        return std::make_shared<platform::TableViewCell>();
    cell->setTag(0);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (cell->logoImageView)
        cell->logoImageView->setDefaultImage(chatDefaultAvatarFor(*msg, historyDefaultAvatar()));
    cell->setMsg(msg);
    // The callbacks live in the cell, which the table may keep for reuse, so they hold screen and
    // message weakly. They are set again for each row, and a recycled cell therefore acts on its
    // present message.
    std::weak_ptr<ChatRoomHistoryViewController> weakScreen = self();
    std::weak_ptr<Status> weakMsg = msg;
    if (cell->logoImageView) {
        cell->logoImageView->tapBlock = [weakScreen, weakMsg] {
            auto screen = weakScreen.lock();
            auto m = weakMsg.lock();
            if (screen && m)
                screen->userIconTap(m);
        };
    }
    cell->onClickBigImageView = [weakScreen, weakMsg](ChatCell&) {
        auto screen = weakScreen.lock();
        auto m = weakMsg.lock();
        if (screen && m)
            screen->actions_->showImageViewer(m);
    };
    cell->onClickContent = [weakScreen, weakMsg] {
        auto screen = weakScreen.lock();
        auto m = weakMsg.lock();
        if (screen && m)
            screen->actions_->playContent(m);
    };
    actions_->addLongClick(cell);
    // Nothing here is resent.
    cell->onClickStatusBlock = nullptr;
    // The cell is configured together with the message above it; the first row has none and passes
    // null.
    auto last = row > 0 ? dataList_[row - 1] : nullptr;
    // The thread is made from the anchor's target, not taken from thread_; without an anchor its
    // id and type are empty.
    cell->configureCell(last, headingInfoFor(*msg), ChatMsgSearchResult::convertToThread(
        chatMsgSearchResult_ ? *chatMsgSearchResult_ : ChatMsgSearchResult {}));
    return cell;
}

std::optional<double> ChatRoomHistoryViewController::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataList_.size()))
        return 0.0;
    const auto row = static_cast<std::size_t>(indexPath.row);
    auto& msg = *dataList_[row];
    const bool own = isOwnMessage(msg);
    // Uses the same heading info as cellForRow, so the room measured includes the name line
    // exactly when the name is shown.
    const double h = ChatCell::heightFor(msg, headingInfoFor(msg), !own);
    // The last row gets 20 of space beneath it, and returning here also keeps the look at row + 1
    // below within the list.
    if (row + 1 == dataList_.size())
        return h + 20;
    // A row with a date label gets 20 more, and one followed by a message from the other side 10
    // more: both together make h + 30.
    double extra = msg.isShowDateLabel() ? 20 : 0;
    if (isOwnMessage(*dataList_[row + 1]) != own)
        extra += 10;
    return h + extra;
}

void ChatRoomHistoryViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
}

std::shared_ptr<ChatCell> ChatRoomHistoryViewController::cellForMsg(const std::shared_ptr<Status>& msg) const
{
    if (!msg || !tableView_)
        return nullptr;
    // Searches the cells on screen only and compares ids, not pointers, so another object for the
    // same message still matches. A message scrolled out of view gives null, which callers have to
    // expect.
    for (auto& cell : tableView_->visibleCells())
        if (auto chat = std::dynamic_pointer_cast<ChatCell>(cell); chat && chat->msg() && chat->msg()->statusId() == msg->statusId())
            return chat;
    return nullptr;
}

void ChatRoomHistoryViewController::userIconTap(const std::shared_ptr<Status>& msg)
{
    // The system assistant has no profile to open.
    if (!msg || (thread_ && thread_->isTargetType("7")))
        return;
    openProfileForId(msg->sourceId());
}
