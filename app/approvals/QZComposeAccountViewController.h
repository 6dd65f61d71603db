#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class BarButtonItem;
class Button;
class Label;
class TableViewCell;
class View;
}
class QZSingleReimItem;
class ReimSmallItemCell;

// The expense claim composer: the items of a new or stored claim grouped by
// big category under the claim's total, added, opened, changed and removed
// through the item editor, and saved ("下一步" goes on to the saved claim's
// detail; leaving with changes offers to save or delete it).
//
// One save or delete at a time: "下一步" is disabled while it runs and the
// leave sheet's answers do nothing. Money is added up in exact fen.
class QZComposeAccountViewController : public platform::ViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "QZComposeAccountViewController";
    static constexpr const char* kTitle = "新建报销单";
    static constexpr const char* kNextTitle = "下一步";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDeleteClaimTitle = "删除报销单";
    static constexpr const char* kSaveClaimTitle = "保存报销单";
    static constexpr const char* kNoItemsMessage = "请设置报销项";
    static constexpr const char* kAddItemTitle = "添加报销项";
    static constexpr const char* kApproversTitle = "选择审批人";
    static constexpr const char* kTooManyApproversFormat = "最多只能选择%d个审批人";
    static constexpr const char* kNetworkFailedTitle = "网络异常";
    static constexpr const char* kLeaveAfterFailure = "网络异常，是否退出页面？";
    static constexpr const char* kSaveFailedPrompt = "保存报销单失败，是否退出页面?";
    static constexpr const char* kDeleteFailedPrompt = "删除报销单失败，是否退出页面?";
    static constexpr const char* kQuitTitle = "退出";
    static constexpr const char* kConfirmTitle = "确定";
    static constexpr const char* kSavedMessage = "保存成功";
    static constexpr const char* kDeletedMessage = "删除成功";
    static constexpr const char* kNoCategoriesText = "暂无可用的报销类别";
    static constexpr const char* kTreeMissingMessage = "报销类别尚未加载，请稍后再试";
    static constexpr const char* kTotalTitle = "合计(元)";
    static constexpr double kTotalRowHeight = 80;
    static constexpr double kCloseDelay = 0.5;

    // A new claim.
    static std::shared_ptr<QZComposeAccountViewController> create();
    // A stored claim, loaded when the view loads.
    static std::shared_ptr<QZComposeAccountViewController> initWithReimId(const std::string& reimId);
    // A stored claim's dictionary, shown at once, without an id.
    static std::shared_ptr<QZComposeAccountViewController> initWithDictionary(const Json& claim);
    QZComposeAccountViewController();
    ~QZComposeAccountViewController() override;

    // --- State ---
    bool isCreateMode() const { return reimId_.empty(); }
    const std::string& reimId() const { return reimId_; }
    const std::string& reimRootId() const { return reimRootId_; }
    bool dataHasBeenChanged() const { return dataHasBeenChanged_; }
    bool isLoadingReim() const { return bLoadingReim_; }
    bool isSaving() const { return busy_; }
    using Group = std::vector<std::shared_ptr<QZSingleReimItem>>;
    const std::vector<Group>& accounts() const { return accounts_; }
    const std::vector<std::string>& principalIds() const { return principalIds_; }
    // The claim total in fen.
    std::int64_t sumFen() const;
    std::string sumText() const;
    std::function<void()> refresh;

    // --- Views ---
    std::shared_ptr<platform::TableView> tableView() const { return tableview_; }
    std::shared_ptr<platform::Label> sumLabel() const { return sumLabel_; }
    std::shared_ptr<platform::Button> addAcountButton() const { return addAcountButton_; }
    std::shared_ptr<platform::Button> approversButton() const { return approversButton_; }
    std::shared_ptr<platform::View> blankView() const { return blankView_; }
    std::shared_ptr<platform::BarButtonItem> nextButton() const { return nextButton_; }

    // --- Items ---
    void addAccount();
    void addItem(std::shared_ptr<QZSingleReimItem> item);
    // The item at the row (section ≥ 1, row ≥ 1) leaves its group.
    void deleteItem(const platform::IndexPath& path);
    void openItem(const platform::IndexPath& path);
    void refreshWithSourceData(const Json& claim);
    void handleItemsWithJson(const Json& tree);
    void refreshApprovers(const Json& claim);
    void loadReimItems();
    void reimDataWithId(const std::string& reimId);

    // --- Saving and leaving ---
    void backButtonPressed();
    void go2Next() { submitRequest(false, false); }
    void submitRequest(bool submit, bool dismissAfterSuccess);
    void deleteClaim();
    void dismissViewController();
    void addReviewer();
    // The picker's answer: the first 100 users become the approvers.
    void pickApprovers(std::vector<std::string> userIds);

    // --- Screen ---
    void viewDidLoad() override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> estimatedHeightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.01; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::shared_ptr<QZComposeAccountViewController> self();
    void updateSumText();
    void reloadTable();
    void updateApproversButton();
    void handleSaved(const Json& data, bool dismissAfterSuccess);
    void showFailure(const std::string& title, const std::string& prompt);
    void closeLater();
    void setBusy(bool busy);
    double itemHeight(const std::shared_ptr<QZSingleReimItem>& item);

    std::string reimId_;
    std::string reimRootId_;
    std::vector<std::string> principalIds_;
    std::vector<Group> accounts_;
    std::unique_ptr<Json> initialClaim_;
    bool bLoadingReim_ = false;
    bool treeStopped_ = false;
    bool dataHasBeenChanged_ = false;
    bool busy_ = false;
    bool closed_ = false;
    // Measured once per item: the rows of a long claim are not laid out
    // again for every height the table asks.
    std::unordered_map<const QZSingleReimItem*, double> itemHeights_;
    std::shared_ptr<ReimSmallItemCell> measureCell_;
    std::optional<double> itemRowEstimate_;
    std::shared_ptr<platform::TableView> tableview_;
    std::shared_ptr<platform::TableViewCell> totalCell_;
    std::shared_ptr<platform::Label> sumLabel_;
    std::shared_ptr<platform::View> footerView_;
    std::shared_ptr<platform::Button> addAcountButton_;
    std::shared_ptr<platform::Button> approversButton_;
    std::shared_ptr<platform::View> blankView_;
    std::shared_ptr<platform::BarButtonItem> nextButton_;
};
