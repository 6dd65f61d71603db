#pragma once
#include <vector>

#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/TableView.h"

namespace platform {
class Button;
class ImageView;
}

// A start and an end (two moment rows) with the length between them: half
// hours in hour accuracy, half days (both ends included) in day accuracy.
class ReviewTableViewCell_timeRange : public ReviewTableViewCell {
public:
    static constexpr double kSummaryHeight = 44;

    void setDict(const Json& field) override;
    // {"start", "end"} in milliseconds as JSON text; absent when the end lies
    // before the start.
    Json getCellInput() override;
    std::string validateCell() override;
    double contentHeight() override;
    bool answersSetExpanded() const override { return true; }
    void setExpanded(bool expanded) override;
    bool expanded() const override { return expanded_; }
    void setLeftGap(double gap) override;
    void layoutSubviews() override;
    void textFieldDidChanged() override { }

    void updateTimeRange();
    void didDeleteRange();
    bool hourMode() const { return hourMode_; }
    const std::string& startTimeTitle() const { return startTimeTitle_; }
    const std::string& endTimeTitle() const { return endTimeTitle_; }
    std::shared_ptr<ReviewTableViewCell> startTimeView() const { return startTimeView_; }
    std::shared_ptr<ReviewTableViewCell> endTimeView() const { return endTimeView_; }
    std::shared_ptr<platform::Label> summaryLabel() const { return summaryLabel_; }
    std::shared_ptr<platform::Button> deleteButton() const { return deleteButton_; }
    // The half units of the range; nothing when it runs backwards.
    std::optional<std::int64_t> halfUnits();
    // {"start", "end"} as the rows hold them, in whatever order.
    Json rawValue();

    std::function<void(ReviewTableViewCell_timeRange&)> deleteBlock;

private:
    std::int64_t rowValue(const std::shared_ptr<ReviewTableViewCell>& row);
    std::shared_ptr<ReviewTableViewCell> makeRow(const std::string& id, const std::string& title, double valueMs);

    bool hourMode_ = false;
    bool expanded_ = false;
    std::string startTimeTitle_;
    std::string endTimeTitle_;
    std::shared_ptr<ReviewTableViewCell> startTimeView_;
    std::shared_ptr<ReviewTableViewCell> endTimeView_;
    std::shared_ptr<platform::View> summaryView_;
    std::shared_ptr<platform::Label> summaryTitleLabel_;
    std::shared_ptr<platform::Label> summaryLabel_;
    std::shared_ptr<platform::Button> deleteButton_;
};

// Several ranges with a running total: a header with the title and total, a
// list of time ranges, and in an editable form a button that adds a range.
class ReviewTableViewCell_period : public ReviewTableViewCell,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    static constexpr const char* kAddRangeTitle = "+ 添加时间段";
    static constexpr double kHeaderHeight = 80;
    static constexpr double kFooterHeight = 44;

    ~ReviewTableViewCell_period() override;
    void setDict(const Json& field) override;
    // The ranges' values as a JSON array text; absent when one runs
    // backwards.
    Json getCellInput() override;
    std::string validateCell() override;
    double contentHeight() override;
    bool answersSetExpanded() const override { return true; }
    void setExpanded(bool expanded) override;
    bool expanded() const override { return expanded_; }
    platform::Rect visibleRect() override;
    void layoutSubviews() override;
    void textFieldDidChanged() override { }

    void makeOneMoreTimeRangeCell();
    void removeCell(ReviewTableViewCell_timeRange& range);
    void updateTotalTitleLabel();
    bool hourMode() const { return hourMode_; }
    std::int64_t totalCount() const { return totalCount_; }
    const std::vector<std::shared_ptr<ReviewTableViewCell_timeRange>>& timeRangeCells() const { return ranges_; }
    std::shared_ptr<platform::Label> totalTitleLabel() const { return totalTitleLabel_; }
    std::shared_ptr<platform::Label> totalLabel() const { return totalLabel_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(ranges_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void resetContentView();
    std::shared_ptr<ReviewTableViewCell_timeRange> makeTimeRangeCellWithValue(const std::string& valueText);
    void notifyBecomeFirstResponder();

    bool hourMode_ = false;
    bool expanded_ = false;
    std::int64_t totalCount_ = 0;
    std::string headerTitle_;
    std::string startTimeTitle_;
    std::string endTimeTitle_;
    std::vector<std::shared_ptr<ReviewTableViewCell_timeRange>> ranges_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<platform::ImageView> headerViewBKImageView_;
    std::shared_ptr<platform::Label> totalTitleLabel_;
    std::shared_ptr<platform::Label> totalLabel_;
    std::shared_ptr<platform::Button> footerView_;
    std::weak_ptr<platform::View> firstResponderView_;
};
