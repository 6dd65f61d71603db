#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/customers/CrmOpenseaSearchParam.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class CrmCustomer;
class CrmImageRightButton;
class CrmSearchBar;
class InfiniteScrollingView;
namespace platform {
class Notification;
class PopoverActionSheet;
}

// The open seas ("公海"): the customers of every open sea or of the one
// chosen in the title's menu, searched by name as the user types, in one of
// three orders, a page of 20 at a time, each row with a claim button. The
// CRM home keeps it and refreshes it each time it shows it again.
// Only the reply to the latest customer request is applied, so a slow reply
// for an earlier sea, order, text or page never mixes into the list; a
// claim acts on the customer of the row that was tapped, once until it is
// answered.
class CrmOpenseaListController : public QZViewController,
                                 public CrmCachedViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public platform::SearchBarDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmOpenseaListController";
    static constexpr const char* kAllOpenSeas = "所有公海";
    static constexpr const char* kPageCode = "M00058";
    static constexpr const char* kCustomerChanged = "crmCustomerChanged";
    static constexpr const char* kCustomerMoveToOpenSea = "crmCustomerMoveToOpenSea";
    static constexpr const char* kClaimedFormat = "你已成为[%@]的负责人，请抓紧联系客户，祝你早日签单";
    static constexpr double kSearchDelay = 0.4;
    static constexpr double kMessageSeconds = 2;
    static constexpr double kReloadAfterClaim = 0.5;
    static constexpr double kMenuWidth = 150;
    static constexpr double kMenuHeight = 300;
    static constexpr double kHeaderHeight = 44;

    // The sort menu's entries, in menu order.
    struct SortOrder {
        const char* title;
        std::int64_t orderType;
        std::int64_t firstDirection;
    };
    static const std::vector<SortOrder>& sortOrders();
    // The arrow beside a sort entry: the direction's for the current order,
    // the plain one for the others.
    static std::string arrowImageName(std::int64_t orderType, const CrmOpenseaSearchParam& param);
    // The claim's message for a customer's name.
    static std::string claimedMessage(const std::string& name);

    // Registered under kInterfaceName, which the CRM home's tile opens.
    static void registerScreen();

    CrmOpenseaListController();
    ~CrmOpenseaListController() override;

    std::string getPageCode() const override { return kPageCode; }
    // Back on screen from the home's cache: the seas again, which starts
    // over on every sea, the default order and no search.
    void refreshData() override;

    // --- Loading ---
    void loadOpenSeaLists();
    void loadOpenSeaCustomers();
    // The list again from its first page.
    void refreshCustomers();

    // --- Menus ---
    void showOpenSeaMenu();
    void showOrderMenu();
    void onTapTopButton(const std::string& title);
    void onTapOrderButton(const std::string& title);

    // --- Rows ---
    void claimCustomer(const std::shared_ptr<CrmCustomer>& customer);
    // A customer claimed elsewhere: its first row goes.
    void removeCustomerWithId(std::int64_t customerId);

    const CrmOpenseaSearchParam& searchParam() const { return searchParam_; }
    const Json& openSeas() const { return openSeas_; }
    const std::vector<std::string>& activityNames() const { return activityNames_; }
    const std::vector<std::string>& activityTypes() const { return activityTypes_; }
    const std::string& activityName() const { return activityName_; }
    const std::string& activityType() const { return activityType_; }
    const std::vector<std::shared_ptr<CrmCustomer>>& openSeaCustomers() const { return *openSeaCustomers_; }
    bool allowCustomerAccess() const { return allowCustomerAccess_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<CrmSearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<CrmImageRightButton> topButton() const { return topButton_; }
    std::shared_ptr<CrmImageRightButton> orderButton() const { return orderButton_; }
    std::shared_ptr<platform::View> headerView() const { return headerView_; }
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet() const { return topActionSheet_; }
    std::shared_ptr<platform::PopoverActionSheet> orderActionSheet() const { return orderActionSheet_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;

private:
    void setupInterface();
    void customersArrived(std::uint64_t request, bool firstPage, const std::vector<std::shared_ptr<CrmCustomer>>& customers,
        bool allowAccess);
    void customersFailed(std::uint64_t request, const std::string& message);
    void endCustomerRequest();
    void setupBlankView();
    void updateOrderButton();
    void searchStoodStill(const std::string& text);

    Json openSeas_ = Json::array();
    std::vector<std::string> activityNames_;
    std::vector<std::string> activityTypes_;
    std::string activityName_;
    std::string activityType_;
    // Shared with the customer pages opened from a row, which page on.
    std::shared_ptr<std::vector<std::shared_ptr<CrmCustomer>>> openSeaCustomers_;
    bool allowCustomerAccess_ = false;
    CrmOpenseaSearchParam searchParam_;

    std::shared_ptr<CrmImageRightButton> topButton_;
    std::shared_ptr<CrmImageRightButton> orderButton_;
    std::shared_ptr<CrmSearchBar> searchBar_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<InfiniteScrollingView> infiniteScrolling_;
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet_;
    std::shared_ptr<platform::PopoverActionSheet> orderActionSheet_;

    // The latest customer request; replies to earlier ones are dropped.
    std::uint64_t latestCustomerRequest_ = 0;
    std::uint64_t latestSeaListRequest_ = 0;
    // The search waiting for the text to stand still.
    platform::RunLoop::TimerId pendingSearch_ = 0;
    // Customers whose claim is on its way.
    std::set<std::int64_t> claiming_;
};
