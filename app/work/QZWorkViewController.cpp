#include "work/QZWorkViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/NavigationController.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"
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
            if (screen && isNetworkReachable())
                screen->reloadTableViewData();
        });
    auto compose = barButtonWithImage(bundleImage("icon_new"), [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->composeItem();
    });
    navigationItem().setRightBarButtonItem(compose);
    view()->setBackgroundColor(kFeedBackground);
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAccessibilityIdentifier("QZWorkViewController.table");
    tableView_->setBackgroundColor(kFeedBackground);
    view()->addSubview(tableView_);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    emptyCell_ = std::make_shared<platform::TableViewCell>();
    emptyCell_->setBackgroundColor(platform::Color::clear());
}

void QZWorkViewController::viewWillLayoutSubviews()
{
    QZViewController::viewWillLayoutSubviews();
    if (!tableView_)
        return;
    auto frame = tableView_->frame();
    frame.size.height = view()->bounds().size.height - frame.origin.y;
    tableView_->setFrame(frame);
}

void QZWorkViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    if (!firstTimePresent_) {
        afterViewNotFirstTimePresent();
        return;
    }
    firstTimePresent_ = false;
    // As the pull-to-refresh does: the load follows 0.2 s later.
    std::weak_ptr<QZWorkViewController> weak = self();
    platform::RunLoop::main().schedule(kPullRefreshDelay, [weak] {
        if (auto screen = weak.lock())
            screen->afterViewFirstTimePresent();
    });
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
    dataManager()->requestDataFromDBWithDoneBlock([weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->reloadTableViewData();
        screen->dataManager()->requestDataFromServerHard(true, [weak] {
            if (auto again = weak.lock())
                again->reloadTableViewData();
        });
    });
}

void QZWorkViewController::afterViewNotFirstTimePresent()
{
    std::weak_ptr<QZWorkViewController> weak = self();
    dataManager()->requestDataFromDBWithDoneBlock([weak] {
        if (auto screen = weak.lock())
            screen->reloadTableViewData();
    });
}

void QZWorkViewController::afterPullFooterToRefresh()
{
    if (loadingMore_)
        return;
    loadingMore_ = true;
    std::weak_ptr<QZWorkViewController> weak = self();
    dataManager()->requestDataFromServerHard(false, [weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->loadingMore_ = false;
        toastIfNetworkUnavailable();
        screen->reloadTableViewData();
    });
}

void QZWorkViewController::afterComposeNewItem()
{
    std::weak_ptr<QZWorkViewController> weak = self();
    platform::RunLoop::main().schedule(kPullRefreshDelay, [weak] {
        if (auto screen = weak.lock())
            screen->afterViewFirstTimePresent();
    });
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
    return int(manager->workArray().size()) + (manager->hasMoreData() ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> QZWorkViewController::cellForRow(platform::TableView& table,
                                                                         const platform::IndexPath& indexPath)
{
    auto item = itemAt(indexPath);
    if (!item)
        return emptyCell_;
    auto cell = std::dynamic_pointer_cast<QZWorkViewCell>(table.dequeueReusableCell(cellClass()));
    if (!cell)
        cell = platform::InterfaceRegistry::instantiateAs<QZWorkViewCell>(cellClass());
    if (!cell)
        return emptyCell_;
    cell->setItem(item);
    std::weak_ptr<QZWorkViewController> weak = self();
    cell->setLikeClick([weak](const std::shared_ptr<QZWorkViewItem>& liked) {
        if (auto screen = weak.lock())
            screen->likeInCellClick(liked);
    });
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
    const auto height = float(heightForItem(*item));
    QZWorkFeedShared::cacheHeight(*item, height);
    return height;
}

void QZWorkViewController::willDisplayCell(platform::TableView&, platform::TableViewCell&,
                                           const platform::IndexPath& indexPath)
{
    if (!itemAt(indexPath) && dataManager()->hasMoreData())
        afterPullFooterToRefresh();
}

void QZWorkViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    if (itemAt(indexPath))
        presentDetailPageAtIndexPath(indexPath);
}

// --- Actions ---

void QZWorkViewController::presentDetailPageAtIndexPath(const platform::IndexPath& indexPath)
{
    if (!itemAt(indexPath) || !QZWorkFeedShared::mayOpenDetail())
        return;
    auto detail = detailPageAtIndexPath(indexPath);
    if (!detail)
        return;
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
    std::weak_ptr<QZWorkViewItem> weakItem = item;
    detail->OnReturn = [weak, weakItem](const Json& counts) {
        auto screen = weak.lock();
        auto shown = weakItem.lock();
        if (!screen || !shown)
            return;
        if (counts.contains("commentCount"))
            shown->setCommentCount(jsonIntegerAtPath(counts, "commentCount", shown->commentCount()));
        if (counts.contains("likeCount"))
            shown->setLikeCount(jsonIntegerAtPath(counts, "likeCount", shown->likeCount()));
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
    const bool wasPraised = item->praisedByCurUser();
    std::weak_ptr<QZWorkViewController> weak = self();
    apiRequest("likes", ApiRequestMethod::POST, { { "objectId", item->itemId() }, { "objectType", activityType() } },
        [weak, item, wasPraised](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            hideGlobalLoading();
            if (status.value_or("") != "0") {
                AlertBox::showMessage(message.value_or(kNetworkUnavailableMessage), 1);
                return;
            }
            AlertBox::showMessage(wasPraised ? "已取消赞！" : "已赞！", 1);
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
            shown->setCommentCount(shown->commentCount() + 1);
            screen->dataManager()->syncItemToCache(shown);
            screen->reloadTableViewData();
        });
    if (composer)
        presentOnTop(wrapInNavigationController(composer));
}

void QZWorkViewController::imageInCellClick(const std::shared_ptr<QZWorkViewItem>& item, int index)
{
    if (!item || !item->attachments().is_array() || index < 0 || std::size_t(index) >= item->attachments().size())
        return;
    std::vector<std::shared_ptr<VWImage>> images;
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
    presentOnTop(wrapInNavigationController(composer));
}

void QZWorkViewController::searchClick()
{
    const Json arguments { { "type", 6 }, { "needShowKeyBoard", true } };
    openViewControllerAnimated(QZPlaceholderViewController::screenOrPlaceholder(std::string("SubSearchViewController"), arguments, "搜索"), true);
}
