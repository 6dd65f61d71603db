#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "crm/sales/CrmDetailParts.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class CrmComment;
class CrmCustomer;
class CrmSendCommentController;
namespace platform {
class Button;
class ImageView;
class Label;
struct Notification;
}

// The one screen through which the app shows a customer: a header that
// stretches when the list is pulled down, with the name and four counters
// (contacts, opportunities, contracts, joint followers); the customer's
// follow-ups as a timeline, 20 a page from the server with the local store
// standing in when the server cannot be reached; and a round floating
// button that writes a follow-up, or claims a customer shown from an open
// sea. Made only through its factories; main thread.
//
// The timeline keeps one page request in flight: a reply for a page the
// screen no longer wants (the list was restarted meanwhile) is dropped, a
// follow-up already held is never shown twice, and a failed page keeps the
// rows held (the stored page shows only in place of an empty list).
class CrmCustomerDetailController : public CrmBaseViewController,
                                    public CrmCustomerSlidingPage,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    static constexpr const char* kClassName = "CrmCustomerDetailController";
    // The follow-up composer the floating button opens.
    using Composer = CrmSendCommentController;
    static constexpr std::int64_t kPageSize = 20;
    static constexpr double kHeaderRestHeight = 180;
    static constexpr double kHeaderMinHeight = 114;
    static constexpr double kCounterStripHeight = 50;
    // What the timeline takes a row it has not measured yet to need: a
    // linked work object's row, the most common kind. Only the rows shown
    // are measured, so opening a long timeline lays out one screen of text.
    static constexpr double kEstimatedRowHeight = 153;
    static constexpr double kAddButtonSide = CrmDetailParts::kButtonSide;
    static constexpr double kAddButtonMargin = CrmDetailParts::kButtonMargin;
    static constexpr double kTitleLabelDrop = CrmDetailParts::kTitleDrop;

    static constexpr const char* kCustomerChanged = "crmCustomerChanged";
    static constexpr const char* kContactChanged = "crmContactChanged";
    static constexpr const char* kContractListChanged = "crmContractListChanged";
    static constexpr const char* kCommentChanged = "crmCommentChanged";
    static constexpr const char* kCustomerOppChanged = "crmCustomerOppChanged";
    static constexpr const char* kMoveToOpenSea = "crmCustomerMoveToOpenSea";
    static constexpr const char* kTipKey = "crmCustomerDetail";
    static constexpr const char* kTipText = "点击进入客户信息编辑";
    static constexpr const char* kRequestError = "请求错误";
    static constexpr const char* kClaimedFormat = "你已成为[%@]的负责人，请抓紧联系客户，祝你早日签单";
    static constexpr const char* kTitlePlaceholder = "客户详情";

    // --- Factories ---
    // Fetches the customer itself on load.
    static std::shared_ptr<CrmCustomerDetailController> controllerWithCustomer(std::shared_ptr<CrmCustomer> customer);
    // NO: the header shows the record handed in, only the follow-ups load.
    static std::shared_ptr<CrmCustomerDetailController> controllerWithCustomer(std::shared_ptr<CrmCustomer> customer,
                                                                               bool needReloadCustomer);
    // A page of the swipe view: nothing loads until showData.
    static std::shared_ptr<CrmCustomerDetailController> controllerForSlidingWithCustomer(std::shared_ptr<CrmCustomer> customer);
    // A sliding page whose floating button claims the customer.
    static std::shared_ptr<CrmCustomerDetailController> controllerWithOpenSeaCustomer(std::shared_ptr<CrmCustomer> customer);
    // Registers the screen under its class name for the openers of other
    // subsystems (a CrmCustomerDetailRequest, or a customer record as read,
    // shown without reading it again). Once at start-up.
    static void registerScreen();
    // The developer page's samples ("CrmCustomerDetailSample"): "客户详情"
    // (a customer with every kind of follow-up), "客户详情（无跟进）",
    // "公海客户详情" (in the swipe view, as an open sea opens it).
    static std::shared_ptr<platform::ViewController> sampleScreen(const std::string& name);
    static constexpr const char* kSampleName = "CrmCustomerDetailSample";

    CrmCustomerDetailController();
    ~CrmCustomerDetailController() override;

    // The swipe view shows this page: the deferred load starts, once.
    void showData() override;

    // --- State ---
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    const std::vector<std::shared_ptr<CrmComment>>& comments() const { return parts_->comments(); }
    std::int64_t offset() const { return parts_->offset(); }
    bool needReloadCustomer() const { return needReloadCustomer_; }
    bool reloadDataByHand() const { return reloadDataByHand_; }
    bool isOpenSea() const { return openSea_; }
    bool isLoadingComments() const { return parts_->pageInFlight(); }
    bool isClaiming() const { return claiming_; }

    // --- Parts ---
    std::shared_ptr<platform::TableView> tableView() const { return parts_->tableView(); }
    std::shared_ptr<platform::View> headerView() const { return parts_->headerView(); }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    double headerHeight() const { return headerHeight_; }
    std::shared_ptr<platform::View> moreInfoView();
    std::shared_ptr<platform::Button> contactButton();
    std::shared_ptr<platform::Button> opportunityButton();
    std::shared_ptr<platform::Button> contractButton();
    std::shared_ptr<platform::Button> jointButton();
    std::shared_ptr<platform::Button> addCommentButton();
    // The floating button's distance above the bottom edge (20 at rest,
    // minus its height while the list scrolls).
    double addCommentButtonToBottom() const { return parts_->buttonToBottom(); }
    std::shared_ptr<CrmCustomNavigationView> navigationView();
    std::shared_ptr<platform::Label> titleLabel();
    std::shared_ptr<platform::View> blankView();
    std::shared_ptr<platform::ImageView> blankArrow() const { return parts_->blankArrow(); }

    // --- Actions ---
    void tapCustomerInfoButton();
    void tapContactButton();
    void tapOpportunityButton();
    void tapContractButton();
    void tapJointButton();
    void tapAddCommentBtn();
    void tapHandButton();
    // Sends what the composer holds: refused with "请填写内容" when there is
    // neither text nor a picture nor a file; one send in flight at a time.
    void sendComment(const std::string& text, const std::vector<std::string>& imageUrls,
                     const std::vector<std::string>& imageIds, const Json& fileIds);
    bool isSending() const { return sending_; }

    // --- Loading ---
    void reload(bool reportFailures);
    void loadComments();
    void onCustomerChanged(const platform::Notification& notification);
    void onCommentsChanged();
    void onOpportunityChanged();

    // The header's height and the name's scale follow the list's offset.
    static double headerHeightForOffset(double offsetY);
    static double nameScaleForWindowY(double y);
    // The counters' titles: "%d\n联系人" and so on.
    static std::string counterTitle(std::int64_t count, const char* name);

    // --- Screen ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView& scroll) override;

    std::shared_ptr<CrmComment> commentForIndexPath(const platform::IndexPath& path) const { return parts_->commentAt(path); }
    std::string cellTypeForIndexPath(const platform::IndexPath& path) const;

private:
    void initParam();
    void initUI();
    void initFiniteScrolling();
    void initNotification();
    void removeNotification();
    void afterLoadComments();
    void updateHeader();
    void updateAddCommentButtonToOpenSeaButton();
    void layoutParts();
    void showHud();
    void hideHud();
    void closeAfterFailedLoad();
    std::shared_ptr<platform::Button> buttonForTitle(const std::string& title, double x, std::function<void()> action);
    void setTitleForButton(const std::string& title, const std::shared_ptr<platform::Button>& button);
    void openComment(const std::shared_ptr<CrmComment>& comment);
    std::vector<std::shared_ptr<CrmComment>> cachedComments() const;
    std::optional<std::string> customerIdText() const;
    std::weak_ptr<CrmCustomerDetailController> weakSelf();

    std::shared_ptr<CrmCustomer> customer_;
    bool needReloadCustomer_ = true;
    bool reloadDataByHand_ = false;
    bool openSea_ = false;
    bool sending_ = false;
    bool claiming_ = false;

    // The list, header, title, floating button and timeline.
    std::shared_ptr<CrmDetailParts> parts_;
    std::shared_ptr<platform::Label> nameLabel_;
    double headerHeight_ = kHeaderRestHeight;
    std::shared_ptr<platform::View> moreInfoView_;
    std::shared_ptr<platform::Button> contactButton_;
    std::shared_ptr<platform::Button> opportunityButton_;
    std::shared_ptr<platform::Button> contractButton_;
    std::shared_ptr<platform::Button> jointButton_;
    std::shared_ptr<CrmCustomNavigationView> navigationView_;
    std::shared_ptr<class InfiniteScrollingView> infiniteScrolling_;
    std::weak_ptr<Composer> composer_;
};
