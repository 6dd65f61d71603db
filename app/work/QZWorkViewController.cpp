/*
 * Shows one kind of work feed as a table with a search bar, pull-to-refresh and paging. The rows
 * live in the data manager's workArray; loads go through the manager, whose completion reloads the
 * table. The first appearance shows stored rows and then refreshes from the server, while
 * pullLoading_ and loadingMore_ keep a second load of the same kind from starting. Likes, comments
 * and changes made on the detail page are applied to the shared item, written to the cache and
 * then drawn by a reload.
 */
#include "work/QZWorkViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/BadgeView.h"
#include "contacts/ContactBookScreen.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/NavigationController.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/QZComposeBaseViewController.h"
#include "work/QZWorkFeedShared.h"
#include "work/comment/QRBCommentManager.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"
#include "work/feed/QZWorkViewCell.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/feed/QZWorkViewManager.h"

namespace {

constexpr platform::Color kFeedBackground = platform::Color::rgb(244, 246, 248);

} // namespace

QZWorkViewController::QZWorkViewController()
    : QZViewController("QZWorkViewController")
{
}

QZWorkViewController::~QZWorkViewController()
{
    // The observer exists only once the view has loaded, so a screen that was never shown has
    // nothing to remove.
    if (networkObserver_)
        platform::NotificationCenter::defaultCenter().removeObserver(networkObserver_);
}

std::shared_ptr<QZWorkViewController> QZWorkViewController::self()
{
    return std::static_pointer_cast<QZWorkViewController>(sharedFromThis());
}

std::shared_ptr<QZWorkViewManager> QZWorkViewController::dataManager()
{
    // Made on first use: the kind is a hook, which a constructor cannot ask.
    if (!dataManager_)
        dataManager_ = QZWorkViewManager::initWithType(activityType());
    return dataManager_;
}

std::shared_ptr<QZWorkViewItem> QZWorkViewController::itemAt(const platform::IndexPath& indexPath)
{
    // A row outside the array gives nullptr, and callers recognise the load-more row by that: with
    // 20 items, row 20 has no item.
    const auto& items = dataManager()->workArray();
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= items.size())
        return nullptr;
    return items[std::size_t(indexPath.row)];
}

// --- The screen ---

void QZWorkViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    std::weak_ptr<QZWorkViewController> weak = self();
    networkObserver_ = platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::kReachabilityChangedNotification, [weak](const platform::Notification&) {
            auto screen = weak.lock();
            // Only the table is reloaded here; no refresh is started. If the load-more row is
            // displayed again, willDisplayCell asks for the next page.
            if (screen && isNetworkReachable())
                screen->reloadTableViewData();
        });
    auto compose = barButtonWithImage(bundleImage("icon_new"), [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->composeItem();
    });
    navigationItem().setRightBarButtonItem(compose);
    view()->setBackgroundColor(kFeedBackground);
    const double width = view()->bounds().size.width;
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, width, kSearchBarHeight));
    searchBar_->setPlaceholder("搜索");
    searchBar_->setAccessibilityIdentifier("QZWorkViewController.search");
    searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self()));
    ContactBookScreen::setSearchBarColor(*searchBar_, kFeedBackground);
    view()->addSubview(searchBar_);
    // The notice entry starts hidden and without height; viewWillLayoutSubviews moves the table
    // below it once it is shown.
    noticeButtonContainer_ = std::make_shared<platform::View>(platform::Rect(0, kSearchBarHeight, width, 0));
    noticeButtonContainer_->setHidden(true);
    noticeButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, width, 0));
    noticeButtonContainer_->addSubview(noticeButton_);
    noticeBadgeView_ = std::make_shared<BadgeView>(platform::Rect(width - 40, 0, 24, 18));
    noticeButtonContainer_->addSubview(noticeBadgeView_);
    view()->addSubview(noticeButtonContainer_);

    auto bounds = view()->bounds();
    bounds.origin.y = kSearchBarHeight;
    bounds.size.height -= kSearchBarHeight;
    tableView_ = std::make_shared<platform::TableView>(bounds, platform::TableViewStyle::Plain);
    tableView_->setAccessibilityIdentifier("QZWorkViewController.table");
    tableView_->setBackgroundColor(kFeedBackground);
    view()->addSubview(tableView_);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    // numberOfRows adds at most one row without an item, so a single cell kept by the screen can
    // serve it.
    emptyCell_ = std::make_shared<platform::TableViewCell>();
    emptyCell_->setBackgroundColor(platform::Color::clear());

    // The spinner above the list's top, uncovered by a pull; it stays in
    // sight when stopped, for the next pull to find.
    pullToRefreshView_ = std::make_shared<platform::View>(platform::Rect(0, -kPullToRefreshHeight, width, kPullToRefreshHeight));
    pullIndicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
    pullIndicator_->setHidesWhenStopped(false);
    const auto spinner = pullIndicator_->sizeThatFits({});
    // Centred in the strip: a spinner 20 wide in a width of 320 starts at x 150.
    pullIndicator_->setFrame({ (width - spinner.width) / 2, (kPullToRefreshHeight - spinner.height) / 2, spinner.width, spinner.height });
    pullToRefreshView_->addSubview(pullIndicator_);
    tableView_->addSubview(pullToRefreshView_);
    // The spinner under the last row while the next page loads.
    infiniteScrollingView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kInfiniteScrollingHeight));
    moreIndicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
    // Reuses the size measured for the pull spinner, as both indicators have the same style.
    moreIndicator_->setFrame({ (width - spinner.width) / 2, (kInfiniteScrollingHeight - spinner.height) / 2, spinner.width, spinner.height });
    infiniteScrollingView_->addSubview(moreIndicator_);
    tableView_->setTableFooterView(infiniteScrollingView_);
}

void QZWorkViewController::viewWillLayoutSubviews()
{
    QZViewController::viewWillLayoutSubviews();
    if (!tableView_)
        return;
    // The notice entry takes room only while shown.
    const double noticeBottom = noticeButtonContainer_ && !noticeButtonContainer_->isHidden()
        ? noticeButtonContainer_->frame().maxY()
        : kSearchBarHeight;
    auto frame = tableView_->frame();
    frame.origin.y = noticeBottom;
    // The table fills what is left: in a view 600 high with the notice ending at 80 it gets 520.
    // The lower bound keeps the height from going negative in a view shorter than the rows above
    // the table.
    frame.size.height = std::max(0.0, view()->bounds().size.height - frame.origin.y);
    tableView_->setFrame(frame);
}

void QZWorkViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Later appearances take the other path, so the delayed server refresh is started by
    // appearance only once per screen.
    if (!firstTimePresent_) {
        afterViewNotFirstTimePresent();
        return;
    }
    firstTimePresent_ = false;
    // The stored rows show at once; the refresh from the server waits its
    // usual moment behind them.
    showStoredRows();
    triggerPullToRefresh();
}

void QZWorkViewController::showStoredRows()
{
    if (!dataManager()->workArray().empty())
        return;
    std::weak_ptr<QZWorkViewController> weak = self();
    dataManager()->requestDataFromDBWithDoneBlock([weak] {
        if (auto screen = weak.lock())
            screen->reloadTableViewData();
    });
}

void QZWorkViewController::triggerPullToRefresh()
{
    // The flag covers the delay as well as the request behind it. Until stopPullToRefresh clears
    // it, further pulls and the refresh after composing add no second load.
    if (pullLoading_)
        return;
    pullLoading_ = true;
    if (pullIndicator_)
        pullIndicator_->startAnimating();
    if (tableView_) {
        // The top inset keeps room for the spinner while the refresh runs; without it a released
        // pull would settle back at 0 and cover the spinner.
        auto insets = tableView_->contentInset();
        insets.top = kPullToRefreshHeight;
        tableView_->setContentInset(insets);
        // A list resting at its top opens to show the spinner.
        if (!tableView_->isDragging() && tableView_->contentOffset().y <= 0)
            tableView_->setContentOffset({ tableView_->contentOffset().x, -kPullToRefreshHeight });
    }
    std::weak_ptr<QZWorkViewController> weak = self();
    // Every refresh, not just the first, continues in afterViewFirstTimePresent once the delay is
    // over.
    platform::RunLoop::main().schedule(kPullRefreshDelay, [weak] {
        if (auto screen = weak.lock())
            screen->afterViewFirstTimePresent();
    });
}

void QZWorkViewController::stopPullToRefresh()
{
    if (!pullLoading_)
        return;
    pullLoading_ = false;
    if (pullIndicator_)
        pullIndicator_->stopAnimating();
    if (!tableView_)
        return;
    // Takes back the room that triggerPullToRefresh made for the spinner.
    auto insets = tableView_->contentInset();
    insets.top = 0;
    tableView_->setContentInset(insets);
    // A list still resting in the removed inset is brought to its top. One that is being dragged
    // or has been scrolled down keeps its position.
    if (!tableView_->isDragging() && tableView_->contentOffset().y < 0)
        tableView_->setContentOffset({ tableView_->contentOffset().x, 0 });
}

void QZWorkViewController::stopInfiniteScrolling()
{
    // Clearing the flag is what lets afterPullFooterToRefresh ask for another page.
    loadingMore_ = false;
    if (moreIndicator_)
        moreIndicator_->stopAnimating();
}

void QZWorkViewController::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    afterViewDisappear();
}

// --- Loading ---

void QZWorkViewController::afterViewFirstTimePresent()
{
    std::weak_ptr<QZWorkViewController> weak = self();
    auto refresh = [weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Draws the rows read from the store before the server is asked, so they are visible while
        // the request runs.
        screen->reloadTableViewData();
        // This completion has to reach stopPullToRefresh: as long as pullLoading_ is set,
        // triggerPullToRefresh does nothing.
        screen->dataManager()->requestDataFromServerHard(true, [weak] {
            if (auto again = weak.lock()) {
                again->reloadTableViewData();
                again->stopPullToRefresh();
            }
        });
    };
    // Rows the appearance already read from the store are not read again:
    // a second read would add the next stored page behind them.
    if (!dataManager()->workArray().empty()) {
        refresh();
        return;
    }
    // With no rows yet, the store is read first and the refresh runs as its completion, which
    // keeps the server request behind the stored rows.
    dataManager()->requestDataFromDBWithDoneBlock(std::move(refresh));
}

void QZWorkViewController::afterViewNotFirstTimePresent()
{
    std::weak_ptr<QZWorkViewController> weak = self();
    // Coming back to the screen reads the store alone and sends no refresh to the server.
    dataManager()->requestDataFromDBWithDoneBlock([weak] {
        if (auto screen = weak.lock())
            screen->reloadTableViewData();
    });
}

void QZWorkViewController::afterPullFooterToRefresh()
{
    // willDisplayCell and scrollViewDidScroll can both report the same end of the list; the flag
    // lets the first through and drops the other.
    if (loadingMore_)
        return;
    loadingMore_ = true;
    if (moreIndicator_)
        moreIndicator_->startAnimating();
    std::weak_ptr<QZWorkViewController> weak = self();
    // False asks for the next page, where the refresh in afterViewFirstTimePresent passes true.
    dataManager()->requestDataFromServerHard(false, [weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The completion receives no result, so the state of the network decides whether a message
        // is due.
        toastIfNetworkUnavailable();
        screen->reloadTableViewData();
        screen->stopInfiniteScrolling();
    });
}

void QZWorkViewController::afterComposeNewItem()
{
    // The new item is not inserted by hand; it arrives with an ordinary refresh.
    triggerPullToRefresh();
}

void QZWorkViewController::afterDeleteItemOfId(const std::string& objectId, const platform::IndexPath&)
{
    // The rows may have moved by then (a refresh brought new items on top):
    // the item goes by its id, never by the row it had.
    std::weak_ptr<QZWorkViewController> weak = self();
    platform::RunLoop::main().schedule(kRemoveDeletedRowDelay, [weak, objectId] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The item may be gone already after a refresh during the delay; then nothing is removed
        // and the table is left alone.
        if (screen->dataManager()->removeItemWithId(objectId, true))
            screen->reloadTableViewData();
    });
}

void QZWorkViewController::reloadTableViewData()
{
    if (tableView_)
        tableView_->reloadData();
}

// --- Table ---

int QZWorkViewController::numberOfRows(platform::TableView&, int)
{
    auto manager = dataManager();
    // One extra row stands for the next page: 20 items with more to come make 21 rows, and row 20
    // is the one without an item.
    return int(manager->workArray().size()) + (manager->hasMoreData() ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> QZWorkViewController::cellForRow(platform::TableView& table,
                                                                         const platform::IndexPath& indexPath)
{
    auto item = itemAt(indexPath);
    if (!item)
        return emptyCell_;
    // A cell that is missing or of another class is replaced by a new one. If that cannot be made
    // either, the row falls back to the empty cell.
    auto cell = std::dynamic_pointer_cast<QZWorkViewCell>(table.dequeueReusableCell(cellClass()));
    if (!cell)
        cell = platform::InterfaceRegistry::instantiateAs<QZWorkViewCell>(cellClass());
    if (!cell)
        return emptyCell_;
    // Item and handlers are set on every pass, because a reused cell still carries those of the
    // row it showed before.
    cell->setItem(item);
    std::weak_ptr<QZWorkViewController> weak = self();
    cell->setLikeClick([weak](const std::shared_ptr<QZWorkViewItem>& liked) {
        if (auto screen = weak.lock())
            screen->likeInCellClick(liked);
    });
    // Unlike the like and image handlers, this one keeps the row and looks the item up at the tap,
    // so the table must be reloaded whenever rows move.
    cell->setCommentClick([weak, indexPath](const std::shared_ptr<QZWorkViewItem>&) {
        if (auto screen = weak.lock())
            screen->presentCommentPageAtIndexPath(indexPath);
    });
    cell->setImageClick([weak](const std::shared_ptr<QZWorkViewItem>& shown, int index) {
        if (auto screen = weak.lock())
            screen->imageInCellClick(shown, index);
    });
    if (auto label = cell->contentLabel())
        label->setDelegate(std::static_pointer_cast<MZEmojiLabelDelegate>(self()));
    return cell;
}

std::optional<double> QZWorkViewController::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    auto item = itemAt(indexPath);
    if (!item)
        return kLoadMoreRowHeight;
    if (auto cached = QZWorkFeedShared::cachedHeight(*item))
        return *cached;
    // Narrowed to float before its first use, so the first answer equals the ones later read from
    // the cache.
    const auto height = float(heightForItem(*item));
    QZWorkFeedShared::cacheHeight(*item, height);
    return height;
}

void QZWorkViewController::willDisplayCell(platform::TableView&, platform::TableViewCell&,
                                           const platform::IndexPath& indexPath)
{
    // No item while more data is expected means the load-more row is about to show.
    if (!itemAt(indexPath) && dataManager()->hasMoreData())
        afterPullFooterToRefresh();
}

void QZWorkViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool)
{
    // Let go far enough past the top: the list reloads, once, however often
    // it is pulled while the reload runs.
    if (&scrollView != tableView_.get() || scrollView.contentOffset().y > -kPullToRefreshHeight)
        return;
    triggerPullToRefresh();
}

// An empty list is left out: its end is in sight from the start and would ask for a next page
// before any rows have loaded.
void QZWorkViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // The list's end in sight asks for the next page while the server has one.
    if (&scrollView != tableView_.get() || loadingMore_ || !dataManager()->hasMoreData()
        || dataManager()->workArray().empty())
        return;
    // An offset of 1400 in a table 600 high reaches 2000, so content of height 2000 or less has
    // its end in sight.
    const double visibleBottom = scrollView.contentOffset().y + scrollView.bounds().size.height;
    if (visibleBottom >= scrollView.contentSize().height)
        afterPullFooterToRefresh();
}

bool QZWorkViewController::searchBarShouldBeginEditing(platform::SearchBar&)
{
    // The bar serves as a button: a tap opens the search screen, and returning false keeps editing
    // from starting here.
    searchClick();
    return false;
}

void QZWorkViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    // The load-more row can be tapped too, but it has no detail to open.
    if (itemAt(indexPath))
        presentDetailPageAtIndexPath(indexPath);
}

// --- Actions ---

void QZWorkViewController::presentDetailPageAtIndexPath(const platform::IndexPath& indexPath)
{
    // The item is checked first because mayOpenDetail records the time when it agrees; a row
    // without an item must not use up the interval.
    if (!itemAt(indexPath) || !QZWorkFeedShared::mayOpenDetail())
        return;
    auto detail = detailPageAtIndexPath(indexPath);
    if (!detail)
        return;
    // The callbacks are attached before the page opens, so no change made there is missed.
    configDetailPage(detail, indexPath);
    openViewController(detail);
}

void QZWorkViewController::configDetailPage(const std::shared_ptr<QZWorkStatusDetailViewController>& detail,
                                            const platform::IndexPath& indexPath)
{
    auto item = itemAt(indexPath);
    if (!detail || !item)
        return;
    detail->canDelete = true;
    std::weak_ptr<QZWorkViewController> weak = self();
    // The page does not keep the item alive. If a refresh has replaced it and nothing else holds
    // it, the callbacks end without touching anything.
    std::weak_ptr<QZWorkViewItem> weakItem = item;
    detail->OnReturn = [weak, weakItem](const Json& counts) {
        auto screen = weak.lock();
        auto shown = weakItem.lock();
        if (!screen || !shown)
            return;
        // Only counts that were sent are changed, and the current count is the fallback for a
        // value that cannot be read.
        if (counts.contains("commentCount"))
            shown->setCommentCount(jsonIntegerAtPath(counts, "commentCount", shown->commentCount()));
        if (counts.contains("likeCount"))
            shown->setLikeCount(jsonIntegerAtPath(counts, "likeCount", shown->likeCount()));
        // The item in memory is already changed; the cache write lets later reads from the store
        // see the same counts.
        screen->dataManager()->syncItemToCache(shown);
        screen->reloadTableViewData();
    };
    detail->onDelete = [weak, indexPath](const std::string& objectId) {
        if (auto screen = weak.lock())
            screen->afterDeleteItemOfId(objectId, indexPath);
    };
    detail->OnChangePraise = [weak, weakItem](bool praised) {
        auto screen = weak.lock();
        auto shown = weakItem.lock();
        // A report of the state the item already has is dropped, so the same like is not applied
        // twice.
        if (!screen || !shown || shown->praisedByCurUser() == praised)
            return;
        shown->changedPraise(praised);
        screen->dataManager()->syncItemToCache(shown);
        screen->reloadTableViewData();
    };
}

void QZWorkViewController::likeInCellClick(const std::shared_ptr<QZWorkViewItem>& item)
{
    if (!item || item->itemId().empty())
        return;
    showGlobalLoading();
    // Remembered before the request, because the message on success speaks of the state the user
    // tapped on and clickedPraise changes it.
    const bool wasPraised = item->praisedByCurUser();
    std::weak_ptr<QZWorkViewController> weak = self();
    // One and the same request serves liking and taking a like back. The item is held strongly
    // here, so it survives a refresh that drops it from the list meanwhile.
    apiRequest("likes", ApiRequestMethod::POST, { { "objectId", item->itemId() }, { "objectType", activityType() } },
        [weak, item, wasPraised](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // Comes before any other check, so the loading sign goes away on failure and also when
            // the screen has closed.
            hideGlobalLoading();
            // Only "0" is success; a missing status reads as an empty text and counts as a
            // failure.
            if (status.value_or("") != "0") {
                AlertBox::showMessage(message.value_or(kNetworkUnavailableMessage), 1);
                return;
            }
            AlertBox::showMessage(wasPraised ? "已取消赞！" : "已赞！", 1);
            // The item is updated even if the screen is gone; the cache and the table follow only
            // while it exists.
            item->clickedPraise();
            if (auto screen = weak.lock()) {
                screen->dataManager()->syncItemToCache(item);
                screen->reloadTableViewData();
            }
        });
}

void QZWorkViewController::presentCommentPageAtIndexPath(const platform::IndexPath& indexPath)
{
    auto item = itemAt(indexPath);
    if (!item || item->itemId().empty())
        return;
    std::weak_ptr<QZWorkViewController> weak = self();
    std::weak_ptr<QZWorkViewItem> weakItem = item;
    auto composer = QRBCommentManager::commentToReport(item->itemId(), activityType(), 7, nullptr,
        [weak, weakItem](const std::shared_ptr<QZComments>&, const Json&, const std::optional<std::string>&,
            const std::optional<std::string>&) {
            auto screen = weak.lock();
            auto shown = weakItem.lock();
            if (!screen || !shown)
                return;
            // The count is raised locally by one, 4 to 5 for instance, without asking the server
            // for the new total.
            shown->setCommentCount(shown->commentCount() + 1);
            screen->dataManager()->syncItemToCache(shown);
            screen->reloadTableViewData();
        });
    if (composer)
        presentOnTop(wrapInNavigationController(composer));
}

void QZWorkViewController::imageInCellClick(const std::shared_ptr<QZWorkViewItem>& item, int index)
{
    // A cell may report an index its item has no attachment for; such a tap opens nothing.
    if (!item || !item->attachments().is_array() || index < 0 || std::size_t(index) >= item->attachments().size())
        return;
    std::vector<std::shared_ptr<VWImage>> images;
    // All attachments go to the viewer in their order, so the index of the tapped picture also
    // names the one to start with.
    for (const auto& url : item->attachments())
        images.push_back(VWBasicImage::initWithImageURL(jsonDescription(url)));
    auto viewer = std::make_shared<VWImageViewerViewController>(std::make_shared<VWBasicImageSource>(std::move(images)), index);
    viewer->show();
}

void QZWorkViewController::composeItem()
{
    auto composer = composeViewController();
    if (!composer)
        return;
    // A composer of another class is still presented, but it has no OnRefresh to set, so the feed
    // is not refreshed by it.
    if (auto compose = std::dynamic_pointer_cast<QZComposeBaseViewController>(composer)) {
        std::weak_ptr<QZWorkViewController> weak = self();
        compose->OnRefresh = [weak] {
            if (auto screen = weak.lock())
                screen->afterComposeNewItem();
        };
    }
    presentOnTop(wrapInNavigationController(composer));
}

void QZWorkViewController::searchClick()
{
    // The JSON library reads a list of pairs that each begin with a text as an object, here with
    // the keys type and needShowKeyBoard.
    const Json arguments { { "type", 6 }, { "needShowKeyBoard", true } };
    openViewControllerAnimated(QZPlaceholderViewController::screenOrPlaceholder(std::string("SubSearchViewController"), arguments, "搜索"), true);
}
