#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// The query and the open-sea lists hold JSON by value: the whole type.
#include <nlohmann/json.hpp>

#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmOpenSeaLists.h"
#include "baseViewController/QZViewController.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class CrmCustomer;
class CrmCustomerCell;
class CrmPhoneCallComponent;
class VorlixAlertView;
class VorlixAlertViewDelegate;
namespace platform {
class BarButtonItem;
struct Notification;
}

using CrmCustomerList = std::vector<std::shared_ptr<CrmCustomer>>;

// The base of the paged customer lists: the query, pages of 20 merged into
// `customers` (a first page replaces, later pages append), more at the end
// of the table, and a search by name over the list. Each customer is shown
// once: the ids shown are kept beside the list, one page is asked for at a
// time, and a page for an offset the list no longer has is dropped.
class CrmCustomerBaseController : public QZViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::SearchDisplayDelegate,
                                  public platform::SearchBarDelegate {
public:
    static constexpr double kSearchPause = 0.5;
    static constexpr double kRowHeight = 50;

    CrmCustomerBaseController();
    ~CrmCustomerBaseController() override;

    CrmCustomerSearchParam& searchParam() { return searchParam_; }
    void setSearchParam(CrmCustomerSearchParam param) { searchParam_ = std::move(param); }
    // The list object itself: the swipe view shares it.
    const std::shared_ptr<CrmCustomerList>& customers() const { return customers_; }
    void setCustomers(const CrmCustomerList& customers);
    const std::shared_ptr<CrmCustomerList>& searchByName() const { return searchByName_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::SearchDisplayController> searchDisplay() const { return searchDisplay_; }

    void reload();
    virtual void loadCustomers();
    // The next page, unless one is already on its way.
    void loadMore();
    bool isLoadingMore() const { return loadMoreSeq_ != 0; }
    void processData(const CrmCustomerList& page, std::int64_t offset);
    // Merges a page; false when the page was dropped.
    virtual bool loadSuccess(const CrmCustomerList& page, std::int64_t offset);
    // Where the next page starts in the server's list: the rows held.
    virtual std::int64_t nextPageOffset() const { return static_cast<std::int64_t>(customers_->size()); }
    virtual void afterLoadData() { }
    std::shared_ptr<CrmCustomer> customerForIndexPath(platform::TableView& table, const platform::IndexPath& path) const;
    // Takes the customer of that id out of the list; false when not shown.
    bool removeCustomerWithId(std::int64_t customerId);

    virtual void initTable();
    virtual void initNotification();
    virtual void removeNotification();
    virtual void initFiniteScrolling() { }

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return false; }
    void scrollViewDidScroll(platform::ScrollView&) override;

    bool shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text) override;
    void willShowSearchResultsTableView(platform::SearchDisplayController&, platform::TableView&) override;
    void searchDisplayControllerDidEndSearch(platform::SearchDisplayController&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

protected:
    // Fills a row with the customer's name, status and owner.
    virtual std::shared_ptr<CrmCustomerCell> filledCell(platform::TableView& table, const platform::IndexPath& path);
    // One page for the parameter: the customers, or nothing when the reply
    // holds no list of items (failure gets the message).
    void requestPage(const CrmCustomerSearchParam& param,
        std::function<void(const CrmCustomerList& page)> success, std::function<void(const std::string& message)> failure);
    virtual void loadFailed(const std::string& message);
    void searchByNameFor(const std::string& text);
    void hideIndicators();
    bool isResultsTable(const platform::TableView& table) const;

    CrmCustomerSearchParam searchParam_;
    std::shared_ptr<CrmCustomerList> customers_;
    std::shared_ptr<CrmCustomerList> searchByName_;
    std::unordered_set<std::int64_t> shownIds_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;
    std::uint64_t requestSeq_ = 0;
    std::uint64_t reloadSeq_ = 0;
    std::uint64_t loadMoreSeq_ = 0;
    std::string searchKey_;
};

// The customer list: status, owner and one time per row; a tap opens the
// swipe view; a left swipe moves a customer of the user's into an open sea;
// the add button creates a customer.
class CrmCustomerListViewController : public CrmCustomerBaseController,
                                      public CrmCachedViewController,
                                      public TableViewControllerDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmCustomerListViewController";
    static constexpr double kListRowHeight = 86;
    // Four ideographic spaces: the swipe button is as wide as its picture.
    static constexpr const char* kSwipeTitle = "\u3000\u3000\u3000\u3000";

    CrmCustomerListViewController();

    bool isMine() const { return isMine_; }
    void setIsMine(bool mine) { isMine_ = mine; }
    void setShowsAddButton(bool on) { showsAddButton_ = on; }
    void refreshData() override { reload(); }
    void filterCustomerByParam(const CrmCustomerSearchParam& param);
    void addCustomer();
    void moveToSea(const platform::IndexPath& path);
    // The move dialog's buttons (0 also for a tap beside it): "取消" closes
    // it, "确定" moves the customer once this dialog's list chose a sea.
    void answerOpenSeaDialog(VorlixAlertView& dialog, int buttonIndex);
    // The open sea this dialog's list chose; heard only while a dialog is up.
    void selectOpenseaId(const std::string& openseaId) override;
    void customerStatusChanged() { reload(); }
    void setupBlankPage();
    void setTimeForCell(CrmCustomerCell& cell, const platform::IndexPath& path);
    // The time label of a customer's time by the order type.
    static std::string timeText(std::int64_t orderType, const std::optional<std::int64_t>& milliseconds, double nowSeconds);

    const std::string& selectOpenSeaId() const { return selectOpenSeaId_; }
    const std::shared_ptr<VorlixAlertView>& alertViewTest() const { return alertViewTest_; }
    std::shared_ptr<platform::BarButtonItem> addButton() const { return addButton_; }
    const std::shared_ptr<CrmOpenSeaListTableViewController>& viewTable() const { return viewTable_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void afterLoadData() override;
    void initNotification() override;
    void removeNotification() override;

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kListRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView& table, const platform::IndexPath&) override;
    std::vector<std::shared_ptr<platform::TableViewRowAction>> editActionsForRow(platform::TableView&, const platform::IndexPath&) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath& path) override
    {
        moveToSea(path);
    }

protected:
    // Opens a customer: the swipe view over the list at the row.
    virtual void openCustomers(const std::shared_ptr<CrmCustomerList>& list, std::int64_t index, bool withLoadMore);
    void loadCustomAlertView();
    std::shared_ptr<platform::View> createView();
    void putIntoOpenSea();
    void setBusy(bool busy);
    bool isBusy() const;

    bool isMine_ = true;
    bool showsAddButton_ = true;
    std::shared_ptr<CrmPhoneCallComponent> phoneCall_;
    std::int64_t selectCustomerId_ = 0;
    std::string selectCustomerName_;
    std::string selectOpenSeaId_;
    std::shared_ptr<VorlixAlertView> alertViewTest_;
    std::shared_ptr<VorlixAlertViewDelegate> dialogAnswer_;
    std::shared_ptr<CrmOpenSeaListTableViewController> viewTable_;
    std::shared_ptr<platform::BarButtonItem> addButton_;
    bool openSeaAsked_ = false;
    bool addingCustomer_ = false;
    bool puttingIntoOpenSea_ = false;
};
