#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "approvals/ReviewActionRules.h"
#include "approvals/ReviewDeputeVC.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class BarButtonItem;
class Label;
class TableViewCell;
class View;
}
class ApproveWithCommentVC;
class OAActionButtonView;
class QZSingleReimItem;
class ReimCreatorCell;
class ReimReviewSimpleCell;
class ReimSmallItemCell;

// One filed approval or expense claim. Record mode (setObjId, setObjType)
// loads the record and offers the actions its state allows the signed-in
// user; confirmation mode (setDict, a composer's freshly saved record) lets
// the filer choose a flow and submit or save.
//
// One action at a time: while an approve, reject, delete, submit or save
// runs, the bars, "提交" and "委托" do nothing, and a reply that arrives
// after the screen left changes nothing on it.
class ReviewDetailVC : public platform::ViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public ReviewDeputeVCDelegate {
public:
    static constexpr const char* kClassName = "ReviewDetailVC";
    static constexpr const char* kRecordTitle = "审批详情";
    static constexpr const char* kConfirmTitle = "确认审批单";
    static constexpr const char* kSubmitTitle = "提交";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kDeputeTitle = "委托";
    static constexpr const char* kDeputeOther = "委托他人";
    static constexpr const char* kApproveAndAdd = "通过并添加下一审批人";
    static constexpr const char* kRejectTitle = "驳回";
    static constexpr const char* kApproveTitle = "批准";
    static constexpr const char* kDeleteTitle = "删除";
    static constexpr const char* kEditTitle = "编辑";
    static constexpr const char* kNoTitle = "否";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kScopeTitle = "通知对象";
    static constexpr const char* kHolidayTitle = "提示";
    static constexpr const char* kHolidayButton = "确认";
    static constexpr const char* kPageCode = "M00023";
    // Screens opened through the registry, placeholders until they land.
    static constexpr const char* kClaimComposer = "QZComposeAccountViewController";  // std::string: the claim id
    static constexpr const char* kFlowChooser = "ApprovalBPMTableView";               // std::shared_ptr<ReviewDetailVC>
    static constexpr const char* kHistoryScreen = "ReviewHistoryViewController";      // Json: the record
    static constexpr const char* kContactList = "ReviewContactListVC";                // Json: "scopeListInfo"
    static constexpr double kFooterHeight = 50;

    enum class Row { Number, Filer, Flow, Scope };

    ReviewDetailVC();
    ~ReviewDetailVC() override;

    void setObjId(std::string id) { objId_ = std::move(id); }
    void setObjType(std::string type) { objType_ = std::move(type); }
    const std::string& objId() const { return objId_; }
    const std::string& objType() const { return objType_; }
    // Confirmation mode with the saved record.
    void setDict(const Json& record);
    void setDict(Json&& record);
    bool isConfirmation() const { return confirmation_; }
    // The record shown (empty object before one arrives).
    const Json& dict() const { return *dict_; }
    bool isReimburse() const;
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

    // Flows (confirmation mode).
    bool canDefineFlow() const { return canDefineFlow_; }
    void setCanDefineFlow(bool can);
    const std::string& processId() const { return processId_; }
    const std::string& typeValue() const { return typeValue_; }
    const std::string& approvalId() const { return approvalId_; }
    // The flow shown: the picked one, else the record's default.
    Json shownFlow() const;
    void pickFlow(const Json& flow);
    void delProcessID(const std::string& processId, const Json& systemFlow);
    bool isFlowArrowShown() const;

    // --- What the screen offers now ---
    ReviewActionChoice actionChoice() const { return choice_; }
    std::shared_ptr<platform::BarButtonItem> rightButton() const { return rightButton_; }
    std::shared_ptr<OAActionButtonView> actionBar() const;
    const std::vector<Row>& rows() const { return rows_; }
    std::shared_ptr<platform::TableViewCell> cellFor(Row row) const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::size_t formRowCount() const { return formCells_.size(); }
    std::shared_ptr<QZSingleReimItem> itemAt(std::size_t formRow) const;
    bool isActing() const { return acting_; }
    std::string getPageCode() const { return kPageCode; }

    // --- Actions ---
    void approve() { openReason(false); }
    void reject() { openReason(true); }
    void depute();
    void deleteRecord();
    void edit();
    void submit();
    // Posts "kTwoCardListUpdate" and returns to the approval list, the
    // notification centre or the tab frame below, else closes the top screen.
    void dismiss();

    // The delegation screen's success: leave as after an action.
    void deputeVC(ReviewDeputeVC& screen, unsigned mode) override;

    // --- Screen ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> estimatedHeightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    struct FormRow;
    static constexpr const char* kBigItemIdentifier = "reimBigItemTableViewCell";
    static constexpr const char* kSmallItemIdentifier = "ReimSmallItemCell";

    std::shared_ptr<ReviewDetailVC> self();
    void loadRecord();
    void loadFlows();
    void loadFlowPermission();
    void layoutRecord();
    void buildSection0();
    void buildSection1();
    void configureFlowCell();
    std::shared_ptr<platform::TableViewCell> claimCellFor(const FormRow& row);
    double claimRowHeight(FormRow& row);
    void chooseActions();
    void showHolidayWarning();
    void openReason(bool reject);
    void sendDecision(bool reject, const std::string& reason, std::weak_ptr<ApproveWithCommentVC> reasonScreen);
    void sendProcess(bool save);
    bool beginAction();
    void endAction();
    void setRightEnabled(bool enabled);
    bool isGone() const;

    std::string objId_;
    std::string objType_;
    bool confirmation_ = false;
    std::unique_ptr<Json> dict_;
    std::string typeValue_;
    std::string approvalId_;
    std::string processId_;
    std::unique_ptr<Json> systemFlow_;
    std::unique_ptr<Json> approvalFlow_;
    std::unique_ptr<Json> pickedFlow_;
    bool canDefineFlow_ = false;
    std::function<void()> refresh_;
    ReviewActionChoice choice_;
    bool acting_ = false;
    bool left_ = false;

    std::vector<Row> rows_;
    std::vector<std::shared_ptr<FormRow>> formCells_;
    std::shared_ptr<ReimSmallItemCell> measureCell_;
    std::optional<double> itemRowEstimate_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> footerView_;
    std::shared_ptr<platform::View> bottomSpacer_;
    std::shared_ptr<platform::TableViewCell> numberCell_;
    std::shared_ptr<platform::Label> paidMark_;
    std::shared_ptr<ReimCreatorCell> filerCell_;
    std::shared_ptr<ReimReviewSimpleCell> flowCell_;
    std::shared_ptr<platform::TableViewCell> scopeCell_;
    std::shared_ptr<OAActionButtonView> reviewerBar_;
    std::shared_ptr<OAActionButtonView> filerBar_;
    std::shared_ptr<platform::BarButtonItem> rightButton_;
};
