#pragma once
#include <memory>
#include <string>

#include "baseViewController/TwoCardTableViewController.h"

// The approval and expense-claim lists: the open records (pending) or, as its
// own screen, the finished ones (history), filtered by the drop-down in the
// title. Reloads on "kTwoCardListUpdate" (everything loaded so far, in one
// request however many arrive together) and "kApprovalListKey" (from the
// first page).
class QZMyAllReviewViewController : public TwoCardTableViewController {
public:
    static constexpr const char* kClassName = "QZMyAllReviewViewController";
    static constexpr const char* kAllPending = "全部审批";
    static constexpr const char* kMine = "我的申请";
    static constexpr const char* kWaitingForMe = "待我审批";
    static constexpr const char* kAllHistory = "历史审批";
    static constexpr const char* kMyApprovals = "我的审批";
    static constexpr const char* kBlankImage = "blank_approval_sign";
    static constexpr const char* kHistoryImage = "mine_icon_finished_approve";
    static constexpr const char* kTypeSelection = "ReviewTypeSelectionViewController";
    static constexpr const char* kSearchScreen = "SubSearchViewController";
    static constexpr const char* kFeatureCardKey = "showReviewPageFeatureCard";
    // Replies that come together are one reload.
    static constexpr double kReloadCoalesceSeconds = 0.1;

    static std::shared_ptr<QZMyAllReviewViewController> create(bool history);
    ~QZMyAllReviewViewController() override;

    void setShowMyApprovePage(bool show) { showMyApprovePage_ = show; }
    bool showMyApprovePage() const { return showMyApprovePage_; }
    std::string getPageCode() const { return isHistory() ? "M00033" : "M00032"; }
    // Reloads started by "kTwoCardListUpdate" so far.
    int coalescedReloads() const { return coalescedReloads_; }

    std::string firstRequestAPI() const override { return activityType; }
    std::string secondRequestAPI() const override { return "NOTDEFINED"; }
    std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) override;
    void didTapCellForObject(const Json& item) override;
    double firstCellHeight(const platform::IndexPath&) override { return isHistory() ? 95 : 93; }
    void showHistory() override;
    void showCompose() override;
    void searchClick() override;

    void viewDidLoad() override;
    // The feature card, once per device, pointing at the history button.
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void scheduleReload();
    std::string reloadKey() const;

    bool showMyApprovePage_ = false;
    int coalescedReloads_ = 0;
};
