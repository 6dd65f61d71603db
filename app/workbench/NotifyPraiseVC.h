#pragma once
#include <memory>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"
#include "workbench/NotifyPraisePager.h"

class LoadMoreCell;
class PullRefreshTableView;

// The likes page "赞": the likes the user's posts received, 25 a page, with
// a load-more row while pages are full and pull to refresh (65 points). A
// like opens the liked object. Main thread.
class NotifyPraiseVC : public QZViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "NotifyPraiseVC";
    static constexpr const char* kTitle = "赞";
    static constexpr double kRowHeight = 72;
    static constexpr double kLoadMoreHeight = 44;
    static constexpr double kPullDistance = 65;

    NotifyPraiseVC();

    void requestComments();
    const std::shared_ptr<NotifyPraisePager>& pager() const { return pager_; }
    std::shared_ptr<PullRefreshTableView> tableView() const { return tableView_; }
    // Letting go of the table pulled down this far.
    void didReleasePull(double contentOffsetY);

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool) override;

private:
    void loadEnded();
    bool isLoadMoreRow(const platform::IndexPath& path) const;

    std::shared_ptr<NotifyPraisePager> pager_ = NotifyPraisePager::create();
    std::shared_ptr<PullRefreshTableView> tableView_;
    std::shared_ptr<LoadMoreCell> loadMoreCell_;
};
