#pragma once
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class BadgeView;
class QZWorkStatusDetailViewController;
namespace platform {
class ActivityIndicatorView;
class Button;
}
class QZWorkViewItem;
class QZWorkViewManager;

// The base of the work-feed lists: the items of one kind from the store and
// then the server in pages of 25, a like and a comment button on every row,
// pictures opening in the viewer, a compose button and a search entry. The
// subclasses name the kind, the row class, the compose screen and the detail
// screen through the hooks below. Main thread.
class QZWorkViewController : public QZViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::SearchBarDelegate {
public:
    static constexpr double kRemoveDeletedRowDelay = 0.6;
    static constexpr double kPullRefreshDelay = 0.2;
    static constexpr double kLoadMoreRowHeight = 1;
    // How far the list is pulled past its top to refresh, and the band its
    // spinner shows in meanwhile.
    static constexpr double kPullToRefreshHeight = 60;
    static constexpr double kSearchBarHeight = 44;
    static constexpr double kInfiniteScrollingHeight = 60;

    QZWorkViewController();
    ~QZWorkViewController() override;

    // --- Hooks ---
    virtual std::string activityType() const { return ""; }
    virtual std::string cellClass() const { return ""; }
    virtual double heightForItem(const QZWorkViewItem&) { return 0; }
    virtual std::shared_ptr<platform::ViewController> composeViewController() { return nullptr; }
    virtual std::shared_ptr<QZWorkStatusDetailViewController> detailPageAtIndexPath(const platform::IndexPath&)
    {
        return nullptr;
    }
    virtual void configDetailPage(const std::shared_ptr<QZWorkStatusDetailViewController>& detail,
                                  const platform::IndexPath& indexPath);
    virtual void presentCommentPageAtIndexPath(const platform::IndexPath& indexPath);
    // The stored first page, read and shown when the list first appears.
    void showStoredRows();
    virtual void afterViewFirstTimePresent();
    virtual void afterViewNotFirstTimePresent();
    virtual void afterComposeNewItem();
    // Removes the item of the id 0.6 s later, wherever its row stands then.
    virtual void afterDeleteItemOfId(const std::string& objectId, const platform::IndexPath& indexPath);
    virtual void afterPullFooterToRefresh();
    virtual void afterViewDisappear() { }
    virtual void searchClick();

    // --- Actions ---
    void composeItem();
    void likeInCellClick(const std::shared_ptr<QZWorkViewItem>& item);
    void imageInCellClick(const std::shared_ptr<QZWorkViewItem>& item, int index);
    // Ignored within 0.3 s of the last detail opened from any feed list.
    void presentDetailPageAtIndexPath(const platform::IndexPath& indexPath);
    void reloadTableViewData();
    // The pull-to-refresh as if the user let go: the spinner shows and the
    // full reload follows 0.2 s later; nothing while one runs.
    void triggerPullToRefresh();
    bool isPullToRefreshLoading() const { return pullLoading_; }
    bool isInfiniteScrollingLoading() const { return loadingMore_; }
    std::shared_ptr<platform::ActivityIndicatorView> pullToRefreshIndicator() const { return pullIndicator_; }
    std::shared_ptr<platform::ActivityIndicatorView> infiniteScrollingIndicator() const { return moreIndicator_; }

    // --- The screen ---
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // --- Table ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    // --- Search bar: a tap opens the search screen ---
    bool searchBarShouldBeginEditing(platform::SearchBar&) override;

    std::shared_ptr<QZWorkViewManager> dataManager();
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    // The notice entry under the search bar: hidden and empty here; a feed
    // that has notices fills and shows it.
    std::shared_ptr<platform::View> noticeButtonContainer() const { return noticeButtonContainer_; }
    std::shared_ptr<platform::Button> noticeButton() const { return noticeButton_; }
    std::shared_ptr<BadgeView> noticeBadgeView() const { return noticeBadgeView_; }
    bool firstTimePresent() const { return firstTimePresent_; }
    void setFirstTimePresent(bool first) { firstTimePresent_ = first; }
    // The item at a row, nothing out of range.
    std::shared_ptr<QZWorkViewItem> itemAt(const platform::IndexPath& indexPath);

private:
    std::shared_ptr<QZWorkViewController> self();
    void stopPullToRefresh();
    void stopInfiniteScrolling();

    std::shared_ptr<QZWorkViewManager> dataManager_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::View> noticeButtonContainer_;
    std::shared_ptr<platform::Button> noticeButton_;
    std::shared_ptr<BadgeView> noticeBadgeView_;
    std::shared_ptr<platform::View> pullToRefreshView_;
    std::shared_ptr<platform::ActivityIndicatorView> pullIndicator_;
    std::shared_ptr<platform::View> infiniteScrollingView_;
    std::shared_ptr<platform::ActivityIndicatorView> moreIndicator_;
    bool pullLoading_ = false;
    std::shared_ptr<platform::TableViewCell> emptyCell_;
    bool firstTimePresent_ = true;
    bool loadingMore_ = false;
    std::uint64_t networkObserver_ = 0;
};
