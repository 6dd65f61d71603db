/*
 * Declares the screen that shows an approval's history and acts as the data source and delegate of
 * its own table. The caller hands over the three JSON parts in one call, before or after the view
 * loads.
 */
#pragma once
#include <memory>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class ReimReviewCell;

// "审批记录": a record's history, one ReimReviewCell in the first row.
class ReviewHistoryViewController : public QZViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ReviewHistoryViewController";
    static constexpr const char* kTitle = "审批记录";

    ReviewHistoryViewController();
    ~ReviewHistoryViewController() override;

    void setData(const Json& entries, const Json& processes, const Json& approver);

    // Null until both the data and the view are there, and replaced by a new cell on every later
    // setData().
    std::shared_ptr<ReimReviewCell> reviewCell() const { return reviewCell_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }

    void viewDidLoad() override;

    // The row count is fixed, so the table has rows even before there is data.
    int numberOfRows(platform::TableView&, int) override { return 2; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }

private:
    void fill();

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<ReimReviewCell> reviewCell_;
    std::unique_ptr<Json> entries_;
    std::unique_ptr<Json> processes_;
    std::unique_ptr<Json> approver_;
    // Tells data that was set but is empty from data not yet set; the JSON members alone could
    // not.
    bool hasData_ = false;
};
