#pragma once
#include "platform/ui/TableView.h"

#include <memory>

class RefreshTableHeaderView;

// A table with a refresh header above its first row, uncovered by pulling
// the rows down; a footer of the same kind may be set by its owner.
// PullRefreshTableViewDataSource turns the pull into a reload.
class PullRefreshTableView : public platform::TableView {
public:
    explicit PullRefreshTableView(platform::Rect frame = {},
        platform::TableViewStyle style = platform::TableViewStyle::Plain);
    ~PullRefreshTableView() override;

    bool canBecomeFirstResponder() const override { return true; }

    std::shared_ptr<RefreshTableHeaderView> refreshHeaderView() const { return refreshHeaderView_; }
    void setRefreshHeaderView(std::shared_ptr<RefreshTableHeaderView> view) { refreshHeaderView_ = std::move(view); }
    std::shared_ptr<RefreshTableHeaderView> refreshFooterView() const { return refreshFooterView_; }
    void setRefreshFooterView(std::shared_ptr<RefreshTableHeaderView> view) { refreshFooterView_ = std::move(view); }

private:
    std::shared_ptr<RefreshTableHeaderView> refreshHeaderView_;
    std::shared_ptr<RefreshTableHeaderView> refreshFooterView_;
};
