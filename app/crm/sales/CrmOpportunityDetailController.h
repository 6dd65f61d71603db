#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/sales/CrmDetailParts.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class CrmComment;
class CrmOpportunity;
class CrmSendCommentController;
class InfiniteScrollingView;
namespace platform {
class Button;
class ImageView;
class Label;
}

// The page of one opportunity: a header (name, customer, amount, closing
// date, stage, level) that stretches when the list is pulled down, under a
// see-through bar; the opportunity's follow-ups as a timeline, first from
// the local store and then 20 a page from the server; a floating button that
// writes a follow-up. The name opens the editor, the customer the customer's
// detail, a row the follow-up's detail, as the server's grants allow.
//
// The timeline keeps one page request in flight; a reply for a list the
// screen has restarted meanwhile is dropped and the page asked again. A
// load started off the main thread (the load-more handler) moves there first.
class CrmOpportunityDetailController : public QZViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "CrmOpportunityDetailController";
    static constexpr std::int64_t kPageSize = 20;
    static constexpr double kContentInsetTop = 214;
    static constexpr double kHeaderHeight = 148;
    static constexpr double kAddButtonSide = CrmDetailParts::kButtonSide;
    static constexpr double kAddButtonMargin = CrmDetailParts::kButtonMargin;
    static constexpr const char* kOppCommentChanged = "crmOppCommentChanged";
    static constexpr const char* kCommentChanged = "crmCommentChanged";
    static constexpr const char* kOppChanged = "crmCustomerOppChanged";
    static constexpr const char* kNoCreateRight = "无权添加跟进记录";
    static constexpr const char* kNoAccessRight = "没有创建跟进记录的权限";
    static constexpr const char* kSent = "发送成功";
    static constexpr const char* kEditorCode = "M10261";
    static constexpr const char* kNone = "无";

    // The detail of the opportunity; it is read again on load whatever the
    // flag says (a record handed in may lack the customer the header shows).
    static std::shared_ptr<CrmOpportunityDetailController> controllerWithOpportunity(
        const std::shared_ptr<CrmOpportunity>& opportunity, bool needReloadOpportunity = true);
    // Registered under kClassName: made with a CrmOpportunityDetailRequest
    // or a std::shared_ptr<CrmOpportunity>.
    static void registerScreen();

    CrmOpportunityDetailController();
    ~CrmOpportunityDetailController() override;

    // --- State ---
    const std::shared_ptr<CrmOpportunity>& opportunity() const { return opportunity_; }
    const std::vector<std::shared_ptr<CrmComment>>& comments() const { return parts_->comments(); }
    std::int64_t offset() const { return parts_->offset(); }
    bool isLoadingComments() const { return parts_->pageInFlight(); }
    bool isSending() const { return sending_; }

    // --- Parts ---
    std::shared_ptr<platform::TableView> tableView() const { return parts_->tableView(); }
    std::shared_ptr<platform::View> headerView() const { return parts_->headerView(); }
    double headerHeight() const { return headerHeight_; }
    std::shared_ptr<platform::Label> oppName() const { return oppName_; }
    std::shared_ptr<platform::Label> customerName() const { return customerName_; }
    std::shared_ptr<platform::Label> expectedAmount() const { return expectedAmount_; }
    std::shared_ptr<platform::Label> expectedTime() const { return expectedTime_; }
    std::shared_ptr<platform::Label> progress() const { return progress_; }
    std::shared_ptr<platform::Label> level() const { return level_; }
    std::shared_ptr<platform::Label> titleLabel();
    std::shared_ptr<platform::View> blankView();
    // Made on first use; none after set-up for a customer in an open sea.
    std::shared_ptr<platform::Button> addCommentButton();
    std::shared_ptr<platform::Button> addCommentButtonIfAny() const { return parts_->button(); }
    double addCommentButtonToBottom() const { return parts_->buttonToBottom(); }
    std::shared_ptr<InfiniteScrollingView> loadMoreView() const { return infiniteScrolling_; }

    // --- Loading ---
    void reload();
    void reloadOpportunity();
    void reloadComments();
    // The page at `offset`; from any thread (the work moves to the main
    // thread).
    void loadComments();
    void setupHeader();

    // --- Actions ---
    void tapAddCommentBtn();
    void sendCommentForOpportunity();
    void sendComment(const Json& body);
    void tapOppName();
    void tapCustomerName();

    // --- Screen ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(parts_->comments().size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView& scroll) override;

    // The header's height for the list's vertical offset.
    static double headerHeightForOffset(double offsetY);
    // The name's alpha for its top in window coordinates.
    static double nameAlphaForTop(double top);

private:
    void setupUI();
    void initNotification();
    void afterLoadComments();
    void setupBlankPage();
    void layoutParts();
    void showHud();
    void hideHud();
    void setBarSeeThrough(bool seeThrough);
    std::weak_ptr<CrmOpportunityDetailController> weakSelf();

    std::shared_ptr<CrmOpportunity> opportunity_;
    bool sending_ = false;
    bool customerOpening_ = false;

    // The list, header, title, floating button and timeline.
    std::shared_ptr<CrmDetailParts> parts_;
    double headerHeight_ = kHeaderHeight;
    std::shared_ptr<platform::Label> oppName_;
    std::shared_ptr<platform::View> customerBox_;
    std::shared_ptr<platform::Label> customerName_;
    std::shared_ptr<platform::Label> expectedAmount_;
    std::shared_ptr<platform::Label> expectedTime_;
    std::shared_ptr<platform::Label> progress_;
    std::shared_ptr<platform::Label> level_;
    std::shared_ptr<InfiniteScrollingView> infiniteScrolling_;
    std::weak_ptr<CrmSendCommentController> composer_;
};
