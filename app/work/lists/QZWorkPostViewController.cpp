#include "work/lists/QZWorkPostViewController.h"

#include <cstdlib>

#include "PushDispatchTable.h"
#include "PushHooks.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/BadgeView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "shell/NavigatorTabBar.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"
#include "work/QZComposePostsViewController.h"
#include "work/detailPage/ShareDetailVC.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/feed/QZWorkViewManager.h"
#include "work/feed/WorkPostsViewCell.h"
#include "work/unread/QZUnreadCommentViewController.h"

namespace {

constexpr platform::Color kBannerColor = platform::Color::rgb(70, 184, 255, 0.5);
constexpr double kNoticeButtonSide = 36;

// Zeroes the stored count only while it still holds the text the badge
// showed, test and write in one turn of the store's queue: a count the shell
// stored since then is kept. Hands what the store holds afterwards to the
// main queue; with no store open, "0".
void zeroStoredCountIfUnchanged(const std::string& shown, std::function<void(std::string)> done)
{
    auto queue = LocalCache::instance().dbQueue();
    if (!queue) {
        platform::DispatchQueue::main().async([done = std::move(done)] { done("0"); });
        return;
    }
    const std::string key = QZWorkPostViewController::kUnreadCommentCountKey;
    queue->async([shown, key, done = std::move(done)](SqlDatabase& db) {
        db.execute("update plist set value='0' where key=? and value=?", { key, shown });
        std::string now = "0";
        db.query("select value from plist where key=? limit 1", { key }, [&](const SqlRow& row) {
            now = row.text(0);
            return false;
        });
        platform::DispatchQueue::main().async([done, now] { done(now); });
    });
}

std::int64_t countOf(const std::string& text)
{
    // As the stored text is read everywhere: leading digits, else 0.
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

QZWorkPostViewController::QZWorkPostViewController()
{
    WorkPostsViewCell::registerInterface();
}

QZWorkPostViewController::~QZWorkPostViewController()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    if (unreadObserver_)
        center.removeObserver(unreadObserver_);
    if (commentObserver_)
        center.removeObserver(commentObserver_);
}

std::shared_ptr<QZWorkPostViewController> QZWorkPostViewController::postSelf()
{
    return std::static_pointer_cast<QZWorkPostViewController>(sharedFromThis());
}

std::string QZWorkPostViewController::cellClass() const
{
    return WorkPostsViewCell::kInterfaceName;
}

double QZWorkPostViewController::heightForItem(const QZWorkViewItem& item)
{
    return WorkPostsViewCell::heightForItem(item);
}

std::shared_ptr<platform::ViewController> QZWorkPostViewController::composeViewController()
{
    return std::make_shared<QZComposePostsViewController>();
}

std::shared_ptr<QZWorkStatusDetailViewController> QZWorkPostViewController::detailPageAtIndexPath(
    const platform::IndexPath& path)
{
    auto item = itemAt(path);
    if (!item)
        return nullptr;
    auto detail = std::make_shared<ShareDetailVC>();
    detail->setShareId(item->itemId());
    return detail;
}

// --- The screen ---

void QZWorkPostViewController::viewDidLoad()
{
    QZWorkViewController::viewDidLoad();
    setTitle("分享");
    if (auto compose = navigationItem().rightBarButtonItem())
        compose->setAccessibilityLabel("发分享");
    std::weak_ptr<QZWorkPostViewController> weak = postSelf();
    auto& center = platform::NotificationCenter::defaultCenter();
    commentObserver_ = center.addObserver(this, kActivityUnreadCommentNotificationKey,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock())
                screen->receivedCommentNotification();
        });
    unreadObserver_ = center.addObserver(this, kActivityUnreadNotificationKey, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->receivedUnreadNotification();
    });

    noticeButtonContainer_ = std::make_shared<platform::View>(platform::Rect(0, 0, kNoticeButtonSide, kNoticeButtonSide));
    noticeButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, kNoticeButtonSide, kNoticeButtonSide));
    noticeButton_->setImage(bundleImage("icon_notice"));
    noticeButton_->setAccessibilityIdentifier("QZWorkPostViewController.notice");
    noticeButton_->setAccessibilityLabel("消息");
    noticeButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->messageButtonClick();
    });
    noticeButtonContainer_->addSubview(noticeButton_);
    noticeBadgeView_ = std::make_shared<BadgeView>(platform::Rect(kNoticeButtonSide - 14, -4, 22, 18));
    noticeBadgeView_->setUserInteractionEnabled(false);
    noticeButtonContainer_->addSubview(noticeBadgeView_);
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(noticeButtonContainer_));
    setUnreadCommentCount("0");
}

void QZWorkPostViewController::viewWillLayoutSubviews()
{
    QZWorkViewController::viewWillLayoutSubviews();
    // The tab bar lies over the bottom of a tab's screen: the list ends above it.
    auto table = tableView();
    if (!table)
        return;
    auto frame = table->frame();
    frame.size.height = view()->bounds().size.height - NavigatorTabBar::kHeight - frame.origin.y;
    table->setFrame(frame);
}

// --- Loading ---

void QZWorkPostViewController::triggerPullToRefresh()
{
    std::weak_ptr<QZWorkPostViewController> weak = postSelf();
    platform::RunLoop::main().schedule(kPullRefreshDelay, [weak] {
        if (auto screen = weak.lock())
            screen->afterViewFirstTimePresent();
    });
}

void QZWorkPostViewController::afterViewFirstTimePresent()
{
    QZWorkViewController::afterViewFirstTimePresent();
    cleanUpStuff();
    updateUnreadCommentsCount();
}

void QZWorkPostViewController::afterViewNotFirstTimePresent()
{
    if (nNewUpdates_ != 0) {
        cleanUpStuff();
        triggerPullToRefresh();
        return;
    }
    std::weak_ptr<QZWorkPostViewController> weak = postSelf();
    dataManager()->requestDataFromDBWithDoneBlock([weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (!screen->dataManager()->workArray().empty())
            screen->reloadTableViewData();
        else
            screen->triggerPullToRefresh();
    });
}

void QZWorkPostViewController::afterViewDisappear()
{
    dataManager()->clearAllItemsUnread();
}

void QZWorkPostViewController::presentCommentPageAtIndexPath(const platform::IndexPath& indexPath)
{
    auto item = itemAt(indexPath);
    if (!item)
        return;
    if (item->commentCount() < 1) {
        QZWorkViewController::presentCommentPageAtIndexPath(indexPath);
        return;
    }
    auto detail = std::make_shared<ShareDetailVC>();
    detail->setShareId(item->itemId());
    detail->needScrollToComment = true;
    openViewController(detail);
}

// --- New posts ---

void QZWorkPostViewController::receivedUnreadNotification()
{
    ++nNewUpdates_;
    postUpdate(nNewUpdates_);
}

void QZWorkPostViewController::postUpdate(std::int64_t count)
{
    const double width = view()->bounds().size.width;
    if (!updateLabel_) {
        updateLabel_ = std::make_shared<platform::Label>(platform::Rect(0, -kBannerHeight, width, kBannerHeight));
        updateLabel_->setBackgroundColor(kBannerColor);
        updateLabel_->setFont(platform::Font::systemFont(15));
        updateLabel_->setTextAlignment(platform::TextAlignment::Center);
        updateLabel_->setUserInteractionEnabled(true);
        updateLabel_->setAccessibilityIdentifier("QZWorkPostViewController.banner");
        std::weak_ptr<QZWorkPostViewController> weak = postSelf();
        updateLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
            [weak](platform::GestureRecognizer&) {
                if (auto screen = weak.lock())
                    screen->updateLabelTapped();
            }));
    }
    updateLabel_->setText("有" + std::to_string(count) + "条新更新");
    view()->addSubview(updateLabel_);
    view()->bringSubviewToFront(updateLabel_.get());
    std::weak_ptr<platform::Label> banner = updateLabel_;
    platform::View::animate(kBannerSlideDuration, [banner] {
        if (auto label = banner.lock()) {
            auto frame = label->frame();
            frame.origin.y = 0;
            label->setFrame(frame);
        }
    });
}

void QZWorkPostViewController::updateLabelTapped()
{
    afterRefreshForNewItem();
}

void QZWorkPostViewController::afterRefreshForNewItem()
{
    cleanUpStuff();
    triggerPullToRefresh();
}

void QZWorkPostViewController::cleanUpStuff()
{
    nNewUpdates_ = 0;
    if (updateLabel_) {
        std::weak_ptr<platform::Label> banner = updateLabel_;
        platform::View::animate(kBannerSlideDuration, [banner] {
            if (auto label = banner.lock()) {
                auto frame = label->frame();
                frame.origin.y = -frame.size.height;
                label->setFrame(frame);
            }
        });
    }
    if (countOf(unreadCommentCount()) == 0 && PushHooks::shared().setTabFeature)
        PushHooks::shared().setTabFeature(kShareTab, false);
}

// --- Unread comments ---

void QZWorkPostViewController::receivedCommentNotification()
{
    updateUnreadCommentsCount();
}

void QZWorkPostViewController::messageButtonClick()
{
    openViewController(QZUnreadCommentViewController::create());
    std::weak_ptr<QZWorkPostViewController> weak = postSelf();
    zeroStoredCountIfUnchanged(shownCountText_, [weak](const std::string& now) {
        if (auto screen = weak.lock())
            screen->setUnreadCommentCount(now);
    });
}

void QZWorkPostViewController::updateUnreadCommentsCount()
{
    std::weak_ptr<QZWorkPostViewController> weak = postSelf();
    platform::DispatchQueue::global().async([weak] {
        auto text = cachedValue(kUnreadCommentCountKey, std::string("0")).value_or("0");
        platform::DispatchQueue::main().async([weak, text] {
            if (auto screen = weak.lock())
                screen->setUnreadCommentCount(text);
        });
    });
}

void QZWorkPostViewController::setUnreadCommentCount(const std::string& text)
{
    shownCountText_ = text;
    const auto count = countOf(text);
    if (noticeBadgeView_) {
        noticeBadgeView_->setText(count >= 100 ? std::string("99+") : text);
        noticeBadgeView_->setHidden(count == 0);
    }
    refreshNavigationBar();
}

std::string QZWorkPostViewController::unreadCommentCount() const
{
    if (!noticeBadgeView_ || noticeBadgeView_->isHidden())
        return "0";
    return noticeBadgeView_->text();
}
