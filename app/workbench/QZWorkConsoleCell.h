#pragma once
#include <memory>

#include "platform/ui/TableView.h"
#include "workbench/QZWorkConsoleBaseCell.h"

class OASeparatorView;
namespace platform {
class Label;
class View;
}

// A titled card: a 44-point header (title, "查看全部" and an arrow) above an
// embedded table that does not scroll. The notification, approval, task and
// calendar cards derive from it and answer the table's questions.
class QZWorkConsoleCell : public QZWorkConsoleBaseCell,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
public:
    static constexpr double kHeaderHeight = 44;
    static constexpr const char* kViewAll = "查看全部";

    // 0 without rows, else the rows, the header and the gap above it.
    double cellHeight() override;
    void refreshUI() override;

    // Height of the embedded table's content.
    virtual double tableViewHeight() { return 0; }
    virtual double topSeparatorHeight() { return 1; }
    // The header's tap.
    virtual void openDetailList() { }

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> rightHeaderLabel() const { return rightHeaderLabel_; }
    std::shared_ptr<platform::View> headerView() const { return headerView_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<OASeparatorView> separator() const { return separator_; }

    // The table: none by default.
    int numberOfRows(platform::TableView&, int) override { return 0; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override { return nullptr; }

    void layoutSubviews() override;

protected:
    void internalInit() override;

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> rightHeaderLabel_;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<platform::View> arrow_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<OASeparatorView> separator_;
};
