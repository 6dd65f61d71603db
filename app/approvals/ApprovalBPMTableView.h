#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace platform {
class BarButtonItem;
class TableViewCell;
}
class ReviewDetailVC;

// "选择审批流": the flows a record may follow, the system flow first, then
// the filer's own. The filer picks one, makes a new one in the flow editor,
// or in manage mode deletes own flows. The chosen flow goes back through
// refreshTitle; leaving without a tap hands back the marked flow, or none.
class ApprovalBPMTableView : public QZViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ApprovalBPMTableView";
    static constexpr const char* kTitle = "选择审批流";
    static constexpr const char* kManageTitle = "管理";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kCreateTitle = "新建审批流";
    static constexpr const char* kSystemUndeletable = "系统审批流不可删除";
    static constexpr double kCreateRowHeight = 44;

    ApprovalBPMTableView();
    ~ApprovalBPMTableView() override;

    void setReviewVC(std::weak_ptr<ReviewDetailVC> detail) { reviewVC_ = std::move(detail); }
    void setType(std::string type) { type_ = std::move(type); }
    void setApprovalId(std::string id) { approvalId_ = std::move(id); }
    void setProcessId(std::string id) { processId_ = std::move(id); }
    // Called with a flow, or a null Json for none.
    void setRefreshTitle(std::function<void(const Json&)> block) { refreshTitle_ = std::move(block); }

    const std::string& processId() const { return processId_; }
    const Json& items() const { return *items_; }
    int total() const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::BarButtonItem> manageButton() const { return manageButton_; }
    bool isManaging() const;

    // The manage button's action: toggles by the table's state.
    void toggleManaging();
    // A created flow from the editor.
    void addCreatedFlow(const Json& flow);

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void loadFlows();
    void deleteFlowAt(int row);
    void refresh();
    void stopManaging();
    void enableManageWhenSeveral();

    std::weak_ptr<ReviewDetailVC> reviewVC_;
    std::string type_;
    std::string approvalId_;
    std::string processId_;
    std::string systemProcessId_;
    std::unique_ptr<Json> systDict_;
    std::unique_ptr<Json> items_;
    std::function<void(const Json&)> refreshTitle_;
    int slelctSection_ = 0;
    bool selectDid_ = false;
    bool deleting_ = false;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> createApprovalFlowCell_;
    std::shared_ptr<class ApprovalFlowCell> prototypeCell_;
    std::shared_ptr<platform::BarButtonItem> manageButton_;
};
