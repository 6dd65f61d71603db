#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DatePicker;
class Label;
}

// "编辑资料": an administrator edits another member's name, departments
// (not in the customer edition), job title and joined date. Each field goes
// to the server on its own ("contacts/<id>"); the joined date only once the
// wheel was turned to another day and the row closed. Main thread.
class QZEditOtherDetail : public QZViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    static constexpr double kOpenDateRowHeight = 207;

    QZEditOtherDetail();
    static void registerScreen();

    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    // The row names in order.
    const std::vector<std::string>& rows() const { return rows_; }
    bool jointAtTimeCellExpanded() const { return jointAtTimeCellExpanded_; }
    const std::shared_ptr<platform::DatePicker>& jointAtDatePicker() const { return jointAtDatePicker_; }
    const std::shared_ptr<platform::Label>& jointAtTimeLabel() const { return jointAtTimeLabel_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void changeProfileWithTitle(const std::string& title, const std::string& key, const std::string& value);
    void apiChangeProfileWithKey(const std::string& key, const std::string& value);
    void changeUserDepartments(const std::vector<std::string>& departmentIds);
    void updateDatePickerWithDefaultSettings();
    void setJointAtDayDateTime(std::optional<double> date);
    void updateTimeCellLabel();
    void didChangeDatePickerValue();
    void back();

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(rows_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 1; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void commitJoinDate();
    void toggleDateRow();

    std::string userId_;
    std::vector<std::string> rows_;
    long nCurRow_ = 0;
    bool jointAtTimeCellExpanded_ = false;
    // Set by the user's spin; opening and closing the row alone sends nothing.
    bool wheelTurned_ = false;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> jointAtCell_;
    std::shared_ptr<platform::DatePicker> jointAtDatePicker_;
    std::shared_ptr<platform::Label> jointAtTimeLabel_;
    std::optional<double> jointAtDayDateTime_;
};
