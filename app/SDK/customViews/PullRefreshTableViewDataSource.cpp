/*
 * Runs pull-to-refresh from two pieces of state: the header's state and the reloading flag.
 * Dragging moves the header between Normal and Pulling; letting go far enough sets the flag, calls
 * the subclass's loading hook, shows Loading and opens the inset. The flag then blocks header
 * changes and further reloads until the finishing call clears it and closes the inset.
 */
#include "SDK/customViews/PullRefreshTableViewDataSource.h"

#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/RefreshTableHeaderView.h"

PullRefreshTableViewDataSource::PullRefreshTableViewDataSource() = default;

PullRefreshTableViewDataSource::~PullRefreshTableViewDataSource() = default;

void PullRefreshTableViewDataSource::initWithTableView(std::shared_ptr<PullRefreshTableView> tableView)
{
    tableView_ = std::move(tableView);
    if (!tableView_)
        return;
    attach();
    tableView_->setSeparatorColor(platform::Color::rgb(255, 0, 0));
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
}

void PullRefreshTableViewDataSource::attach()
{
    // Needs a shared owner to exist already, so this cannot run from a constructor; create() makes
    // the object first. The table gets weak references, because this object holds the table
    // strongly.
    auto self = shared_from_this();
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
}

void PullRefreshTableViewDataSource::setTableView(std::shared_ptr<PullRefreshTableView> tableView)
{
    if (tableView == tableView_)
        return;
    tableView_ = std::move(tableView);
    if (!tableView_)
        return;
    attach();
    tableView_->reloadData();
}

void PullRefreshTableViewDataSource::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (!scrollView.isDragging() || !tableView_)
        return;
    auto header = tableView_->refreshHeaderView();
    if (!header)
        return;
    const double offset = scrollView.contentOffset().y;
    // Pulling down makes the offset negative: at -70 a Normal header turns to Pulling, back at -40
    // it returns to Normal, and exactly -65 changes neither.
    if (header->state() == RefreshTableHeaderView::Pulling && offset > -kPullThreshold && offset < 0 && !reloading_)
        header->setState(RefreshTableHeaderView::Normal);
    else if (header->state() == RefreshTableHeaderView::Normal && offset < -kPullThreshold && !reloading_)
        header->setState(RefreshTableHeaderView::Pulling);
}

void PullRefreshTableViewDataSource::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool)
{
    // Here exactly -65 is enough to start a reload.
    if (scrollView.contentOffset().y > -kPullThreshold || reloading_ || !tableView_)
        return;
    reloading_ = true;
    reloadTableViewDataSource();
    if (auto header = tableView_->refreshHeaderView())
        header->setState(RefreshTableHeaderView::Loading);
    auto table = tableView_;
    platform::View::animate(kOpenSeconds, [table] { table->setContentInset({ kLoadingInset, 0, 0, 0 }); });
}

void PullRefreshTableViewDataSource::doneLoadingTableViewData()
{
    dataSourceDidFinishLoadingNewData();
}

void PullRefreshTableViewDataSource::dataSourceDidFinishLoadingNewData()
{
    // Cleared before the table check, so a source without a table does not stay marked as
    // reloading.
    reloading_ = false;
    if (!tableView_)
        return;
    auto table = tableView_;
    platform::View::animate(kCloseSeconds, [table] {
        table->setContentInset({});
        // The rows resting on the open inset close over the header with it.
        if (!table->isDragging() && table->contentOffset().y < 0)
            table->setContentOffset({ table->contentOffset().x, 0 });
    });
    if (auto header = tableView_->refreshHeaderView()) {
        header->setState(RefreshTableHeaderView::Normal);
        header->setCurrentDate();
    }
}
