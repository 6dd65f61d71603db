/*
 * Shows approval forms in a table for which the class is both data source and delegate, with
 * groups as sections and a single row in each. The group data sits in one Json value that
 * cellDataInSection() exposes for reading and setCellDataInSection() takes in. Forms open through
 * openForm and the two icon handlers, as the class overrides no row selection method.
 */
#pragma once
#include <map>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace platform {
class Button;
class ImageView;
class Label;
}

// "发审批": the leave request and the expense claim as two fixed tiles, then
// the company's forms in collapsible groups ordered by weight, the first one
// open. A chosen form's composer takes this screen's place.
class ReviewTypeSelectionViewController : public QZViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ReviewTypeSelectionViewController";
    static constexpr const char* kTitle = "发审批";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kLeaveTitle = "请假单";
    static constexpr const char* kLeaveFormId = "vacate";
    static constexpr const char* kReimburseTitle = "报销单";
    static constexpr const char* kLoadFailed = "加载自定义项失败，请重试";
    static constexpr const char* kEmptyGroup = "自定义表单元无内容";
    static constexpr const char* kClaimComposer = "QZComposeAccountViewController";
    static constexpr const char* kGroupsPath = "options/general/withClassification";
    static constexpr double kHeaderHeight = 40;

    ReviewTypeSelectionViewController();
    ~ReviewTypeSelectionViewController() override;

    std::string getPageCode() const override { return "M00034"; }

    // The groups in display order.
    const Json& cellDataInSection() const { return *cellDataInSection_; }
    void setCellDataInSection(const Json& groups);
    bool isExpanded(int section) const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::View> headerView() const { return cellTitlesInHeaderView_; }

    void loadDefaultSettings();
    void loadReimItemsForcely(bool showIndicator);
    void handleWithJson(const Json& data);
    void UpdateUIIntableView();
    void onClickSectionHeader(int section);
    void iconLeaveApprovalClick();
    void iconReimburseApprovalClick();
    // A form dictionary with "id" and "name"; an empty id opens nothing.
    void openForm(const Json& form);

    void viewDidLoad() override;

    int numberOfSections(platform::TableView&) override;
    // The count is 1 for a group of 9 forms as for a group of none, so index paths in this table
    // differ by section only and their row is 0.
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return kHeaderHeight; }
    // Tiny but not zero, which leaves no visible strip under a group.
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    // Goes with the absence of a didSelectRow override: a row as a whole is not a tap target.
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }

private:
    void replaceWith(const std::shared_ptr<platform::ViewController>& screen);
    std::size_t formCount(int section) const;
    void scrollGroupIntoView(int section);
    std::shared_ptr<platform::View> makeTile(const char* image, const char* title, bool leave);

    // cellDataInSection() dereferences this pointer without a check, so it has to hold a value for
    // as long as the screen can be asked, even when there are no groups to show.
    std::unique_ptr<Json> cellDataInSection_;
    std::map<std::string, std::string> dicSectionStatus_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> cellTitlesInHeaderView_;
    std::shared_ptr<platform::View> separatorLine_;
    bool loading_ = false;
};
