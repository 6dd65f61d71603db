#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class BarButtonItem;
class TableViewCell;
}
class QZSingleReimItem;
class ReviewFormPacker;
class ReviewTableViewCell;

// The approval composer: a server-defined form shown as a table of field
// cells, checked, packed and sent. One screen serves four uses: a new
// approval (made with a form id; it fetches the form), an edited approval
// (made with the record's id and filled form), a sub-form record ("subform_id";
// it hands the record back) and an expense item (completed by the expense
// claims).
//
// One send at a time: the right button, "保存审批单" and "删除审批单" do
// nothing while a send or delete runs, and a reply that arrives after the
// screen was closed changes nothing.
class NormalReviewCreateViewController : public platform::ViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate {
public:
    // The detail screen that "下一步" opens on the saved record (a Json
    // argument: the record).
    static constexpr const char* kReviewDetailVC = "ReviewDetailVC";
    static constexpr const char* kSubformId = "subform_id";
    static constexpr const char* kNoContentText = "该表单无内容";
    static constexpr const char* kSubformNoContentText = "自定义表单无内容";
    static constexpr const char* kAccessFailedText = "表单加载失败";
    static constexpr const char* kNextTitle = "下一步";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDeletePromptTitle = "删除审批单";
    static constexpr const char* kSavePromptTitle = "保存审批单";
    static constexpr const char* kSavedMessage = "保存成功";
    static constexpr const char* kDeletedMessage = "删除成功";
    static constexpr const char* kConfirmTitle = "确定";
    // The expense-item mode.
    static constexpr const char* kAddItemTitle = "添加报销项";
    static constexpr const char* kDeleteItemTitle = "删除";
    static constexpr const char* kEditItemTitle = "编辑";
    static constexpr const char* kAmountMustBePositive = "报销金额必须是正数";
    static constexpr const char* kReimMoneyId = "REIMITEMID";
    static constexpr const char* kReimMoneyName = "报销金额";
    static constexpr const char* kMoreImage = "remind_iocn_more.png";

    using SubformSuccessBlock = std::function<void(const std::string& reviewAPI, const Json& form, const Json& record)>;

    // Create mode on the form "options/{formId}" ("reimburse": an expense item).
    static std::shared_ptr<NormalReviewCreateViewController> initWithReviewAPI(const std::string& formId);
    // Edit mode (or the sub-form record mode with kSubformId). `recreate` has
    // no effect.
    static std::shared_ptr<NormalReviewCreateViewController> initWithReviewId(const std::string& reviewId,
        const Json& form, const Json& scopeList, bool recreate);
    // An expense item handed over: read-only unless the caller sets canEdit.
    static std::shared_ptr<NormalReviewCreateViewController> initWithReimItem(
        const std::shared_ptr<QZSingleReimItem>& item);
    // The same, with "编辑" and "删除" behind the bar's image button when
    // `canEdit` is true (the form itself stays read-only).
    static std::shared_ptr<NormalReviewCreateViewController> initViewModeWithReimItem(
        const std::shared_ptr<QZSingleReimItem>& item, bool canEdit);
    NormalReviewCreateViewController();
    ~NormalReviewCreateViewController() override;

    // --- State ---
    std::string reviewAPI() const;
    const std::string& reviewID() const { return reviewID_; }
    bool isCreateMode() const { return reviewID_.empty(); }
    bool isReimBurse() const { return formId_ == "reimburse"; }
    bool isSubformMode() const { return static_cast<bool>(subformSucessBlock); }
    const Json& data() const { return *data_; }
    const std::string& categoryID() const { return categoryID_; }
    const std::string& categoryType() const { return categoryType_; }
    bool canEdit() const { return canEdit_; }
    void setCanEdit(bool canEdit) { canEdit_ = canEdit; }
    bool isFirstTimeRunning() const { return isFirstTimeRunning_; }
    bool dataHasBeenChanged() const { return dataHasBeenChanged_; }
    bool isSending() const { return sending_; }
    // Every shown field's cell, made now if the table has not shown it yet.
    const std::vector<std::shared_ptr<ReviewTableViewCell>>& cells();
    std::size_t cellCount() const { return cells_.size(); }
    // The cell of the index'th shown field, made on first need.
    std::shared_ptr<ReviewTableViewCell> cellAt(std::size_t index);
    std::shared_ptr<ReviewTableViewCell> scopeListCell();
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::TableViewCell> emptyCell() const { return emptyCell_.lock(); }
    std::shared_ptr<platform::BarButtonItem> rightButton() const { return rightButton_; }

    SubformSuccessBlock subformSucessBlock;
    std::function<void(const Json& item)> saveItem;
    std::function<void()> deleteItem;

    // --- The expense-item mode ---
    const Json& dataForReim() const { return *dataForReim_; }
    const std::string& category0ID() const { return category0ID_; }
    const std::string& category1ID() const { return category1ID_; }
    std::shared_ptr<ReviewTableViewCell> categoryCell() const { return categoryCell_; }
    std::shared_ptr<ReviewTableViewCell> reimMoneyCell() const { return reimMoneyCell_; }
    const std::vector<std::shared_ptr<ReviewTableViewCell>>& otherCells() const { return otherCells_; }
    std::shared_ptr<platform::BarButtonItem> moreButton() const { return moreButton_; }
    // Shows the category tree (filtered and ordered) and its first pair.
    void updateReimUIWith(const Json& tree);
    void updateAllCells();
    // The image button's sheet: "删除", "编辑", "取消".
    void edit();
    void editReim();
    // The item dictionary of the chosen categories with the field entries;
    // absent without a chosen big category.
    Json getReimDetailWithCellData(const Json& entries);

    // --- Screen ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // --- Operations ---
    void loadDataFromCache(bool fromCache);
    void updateUIWith(const Json& form, bool saveAsTemplate = false);
    void backButtonPressed();
    bool checkInputValueEmpty();
    void testApprovalExist();
    void go2Next() { send(false); }
    void saveReview() { send(true); }
    void send(bool save);
    std::string validateInput();
    void batchUploadCellsImages(std::function<void(bool success, Json body)> completion);
    void deleteReview();
    void dismissViewController();
    void hideKeyboard();

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.01; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override { hideKeyboard(); }

private:
    std::shared_ptr<ReviewTableViewCell> cellWithDictionary(const Json& field);
    void focusChanged(ReviewTableViewCell& cell);
    void reloadTableView();
    void scrollToFirstResponderCellIfNeeded();
    void uploadCellImages(std::vector<std::shared_ptr<ReviewTableViewCell>> remaining, std::size_t next,
        std::shared_ptr<ReviewFormPacker> packer, std::function<void(bool, Json)> completion);
    static void packCell(ReviewTableViewCell& cell, ReviewFormPacker& packer);
    void sendBody(bool save, bool wasCreate, Json body);
    void sendFinished();
    Json scopeListCellDict() const;
    bool isGone() const;
    void setUpReimMode();
    Json dictOfCategory0() const;
    Json dictOfCategory1() const;
    Json reimMoneyDict() const;
    void batchUploadCellsImagesForReim(std::vector<std::shared_ptr<ReviewTableViewCell>> remaining,
        std::shared_ptr<Json> entries, std::function<void(bool, Json)> completion);
    void reimSent(bool success, const Json& entries);
    std::string delayKey(const char* what) const;
    void setRightEnabled(bool enabled);

    std::string formId_;
    std::string reviewID_;
    // Behind pointers: the header stays free of the JSON library.
    std::unique_ptr<Json> data_;
    std::unique_ptr<Json> dataForCells_;
    std::unique_ptr<Json> shownFields_;
    std::optional<std::size_t> scopeIndex_;
    std::vector<std::shared_ptr<ReviewTableViewCell>> cells_;
    std::string categoryID_;
    std::string categoryType_;
    std::unique_ptr<Json> scopeIDList_;
    std::shared_ptr<ReviewTableViewCell> scopeListCell_;
    bool canEdit_ = false;
    bool isFirstTimeRunning_ = false;
    bool dataHasBeenChanged_ = false;
    bool sending_ = false;
    bool closed_ = false;
    std::weak_ptr<ReviewTableViewCell> firstResponderCell_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> accessFailCell_;
    std::shared_ptr<platform::TableViewCell> noContentCell_;
    std::weak_ptr<platform::TableViewCell> emptyCell_;
    std::shared_ptr<platform::BarButtonItem> rightButton_;
    // The expense-item mode.
    std::unique_ptr<Json> reimDict_;
    std::unique_ptr<Json> dataForReim_;
    std::string reimAmount_;
    std::string category0ID_;
    std::string category1ID_;
    std::shared_ptr<ReviewTableViewCell> categoryCell_;
    std::shared_ptr<ReviewTableViewCell> reimMoneyCell_;
    std::vector<std::shared_ptr<ReviewTableViewCell>> otherCells_;
    bool hasEditEntry_ = false;
    std::shared_ptr<platform::BarButtonItem> moreButton_;
};
