#include "SDK/customViews/PullRefreshTableView.h"

#include "SDK/customViews/RefreshTableHeaderView.h"

PullRefreshTableView::PullRefreshTableView(platform::Rect frame, platform::TableViewStyle style)
    : TableView(frame, style)
{
    // One table's height above the first row: however far the rows are
    // pulled, the header fills the gap.
    const double w = frame.width(), h = frame.height();
    refreshHeaderView_ = std::make_shared<RefreshTableHeaderView>(platform::Rect(0, -h, w, h));
    refreshHeaderView_->setBackgroundColor(platform::Color::clear());
    addSubview(refreshHeaderView_);
    setShowsVerticalScrollIndicator(true);
}

PullRefreshTableView::~PullRefreshTableView() = default;
