#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "work/QZWorkViewController.h"

class BadgeView;

namespace platform {
class Button;
class Label;
class View;
}

// The share posts of tab 2 (分享): the feed of objectType 105 with a banner
// counting the new posts the server announced since the last refresh, and a
// message button whose badge counts the unread comments on the user's posts.
// The count lives in the store under "UNREAD_COMMENT_COUNT" (the shell writes
// it); the badge shows what was last read from there. Main thread.
class QZWorkPostViewController : public QZWorkViewController {
public:
    static constexpr const char* kUnreadCommentCountKey = "UNREAD_COMMENT_COUNT";
    static constexpr double kBannerHeight = 35;
    static constexpr double kBannerSlideDuration = 0.5;
    static constexpr int kShareTab = 2;

    QZWorkPostViewController();
    ~QZWorkPostViewController() override;

    std::string activityType() const override { return "105"; }
    std::string cellClass() const override;
    double heightForItem(const QZWorkViewItem& item) override;
    std::shared_ptr<platform::ViewController> composeViewController() override;
    std::shared_ptr<QZWorkStatusDetailViewController> detailPageAtIndexPath(const platform::IndexPath& path) override;
    void presentCommentPageAtIndexPath(const platform::IndexPath& indexPath) override;
    void afterViewFirstTimePresent() override;
    void afterViewNotFirstTimePresent() override;
    void afterViewDisappear() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // --- New posts ---
    void receivedUnreadNotification();
    void postUpdate(std::int64_t count);
    void updateLabelTapped();
    void afterRefreshForNewItem();
    // Hides the banner, and the tab's dot while no comments are unread.
    void cleanUpStuff();
    // The refresh a pull on the list starts: the list again 0.2 s later.
    void triggerPullToRefresh();
    std::int64_t newUpdates() const { return nNewUpdates_; }
    std::shared_ptr<platform::Label> updateLabel() const { return updateLabel_; }

    // --- Unread comments ---
    void receivedCommentNotification();
    // Opens the unread comments and zeroes the count the badge showed.
    void messageButtonClick();
    // Reads the stored count off the main thread and hands it back there.
    void updateUnreadCommentsCount();
    // "99+" from 100 up; hidden at 0 (also for text without a number).
    void setUnreadCommentCount(const std::string& text);
    // "0" while the badge is hidden, else its text.
    std::string unreadCommentCount() const;
    std::shared_ptr<platform::Button> noticeButton() const { return noticeButton_; }
    std::shared_ptr<BadgeView> noticeBadgeView() const { return noticeBadgeView_; }

private:
    std::shared_ptr<QZWorkPostViewController> postSelf();

    std::shared_ptr<platform::Label> updateLabel_;
    std::int64_t nNewUpdates_ = 0;
    std::shared_ptr<platform::View> noticeButtonContainer_;
    std::shared_ptr<platform::Button> noticeButton_;
    std::shared_ptr<BadgeView> noticeBadgeView_;
    // The stored text behind the badge: only that count is zeroed.
    std::string shownCountText_ = "0";
    std::uint64_t unreadObserver_ = 0;
    std::uint64_t commentObserver_ = 0;
};
