#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace platform {
class BarButtonItem;
class TableViewCell;
}
class QZAddPrincipalsTableViewCell;

// "添加审批流": the filer builds a flow of up to 100 approvers from the
// directory and saves it as a new flow of the record's type. Saving sends
// once until the reply; the new flow goes to refresh and the screens return
// to the approval detail.
class addReviewsTableView : public QZViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "addReviewsTableView";
    static constexpr const char* kTitle = "添加审批流";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kAddTitle = "添加经办人";
    static constexpr const char* kChangeTitle = "更换经办人";
    static constexpr const char* kNoPrincipal = "请选择经办人";
    static constexpr std::size_t kMaxPrincipals = 100;
    static constexpr double kRowHeight = 44;

    addReviewsTableView();
    ~addReviewsTableView() override;

    void setType(std::string type) { type_ = std::move(type); }
    void setRefresh(std::function<void(const Json&)> refresh) { refresh_ = std::move(refresh); }

    const std::vector<std::string>& principalIds() const { return principalIds_; }
    void setPrincipalIds(std::vector<std::string> ids);
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::BarButtonItem> saveButton() const { return saveButton_; }
    bool offersAddRow() const { return principalIds_.size() < kMaxPrincipals; }

    void save();
    // The picker's answer for the row (a new approver at the end when the
    // row is the add row).
    void pickPrincipal(std::size_t row, const std::vector<std::string>& userIds);

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 1; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void openPicker(std::size_t row);
    void removePrincipal(QZAddPrincipalsTableViewCell& cell);

    std::string type_;
    std::function<void(const Json&)> refresh_;
    std::vector<std::string> principalIds_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> addPrincipalsCell_;
    std::shared_ptr<platform::BarButtonItem> saveButton_;
    bool saving_ = false;
};
