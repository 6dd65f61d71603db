#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

class CrmCustomer;
class CrmOpportunity;
class CrmOpportunityCell;

using CrmOpportunityList = std::vector<std::shared_ptr<CrmOpportunity>>;

// The base of the opportunity lists (the CRM's list, one customer's and the
// picker): the query or the customer, the records loaded, a search bar that
// filters the loaded records by name without asking the server, and the
// rows. A customer's opportunities come in one request (500 at most); the
// query pages 20 at a time, the next offset being the records held.
//
// Every request sends a copy of the query and only the latest round's reply
// is taken: a refresh overtakes the page on its way, and one page of more
// rows is on its way at a time.
class CrmOpportunityBaseController : public QZViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::SearchDisplayDelegate,
                                     public platform::SearchBarDelegate {
public:
    static constexpr double kRowHeight = 74;
    static constexpr double kMessageSeconds = 2;
    static constexpr const char* kLoadError = "加载数据错误";
    static constexpr const char* kOppChanged = "crmCustomerOppChanged";
    static constexpr const char* kDeleteTitle = "删除机会";
    static constexpr const char* kDeleteMessage = "确认删除此机会?";
    static constexpr const char* kDeleted = "删除成功";
    static constexpr const char* kDeleteFailed = "删除失败";
    static constexpr const char* kNoDeleteRight = "无权删除该机会";
    static constexpr const char* kDeleteCode = "OPPORTUNITY_DELETE";

    CrmOpportunityBaseController();
    ~CrmOpportunityBaseController() override;

    // --- State ---
    const std::string& searchString() const { return searchString_; }
    const CrmOpportunityList& opps() const { return opps_; }
    const CrmOpportunityList& searchOpps() const { return searchOpps_; }
    CrmOpportunitySearchParam& searchParam() { return searchParam_; }
    void setSearchParam(CrmOpportunitySearchParam param) { searchParam_ = std::move(param); }
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    // Lists this customer's opportunities (a copy is kept).
    void setCustomer(const std::shared_ptr<CrmCustomer>& customer);
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<platform::SearchDisplayController> searchDisplay() const { return searchDisplay_; }
    bool isLoading() const { return loading_; }

    // --- Loading ---
    virtual void refreshData() { loadOpps(true); }
    void loadOpps() { loadOpps(false); }
    // From the first record on a refresh, else the next page (none while a
    // page is on its way). While searching nothing is sent: the loaded
    // records are filtered.
    void loadOpps(bool refresh);
    void showOpps(const CrmOpportunityList& records, bool refresh);
    // The loaded records whose name holds the search text, in order.
    void searchOppsByName();
    // The records among `records` whose name holds `text` (none for an empty
    // text), in order.
    static CrmOpportunityList oppsMatching(const CrmOpportunityList& records, const std::string& text);
    // After each list taken.
    virtual void loadSuccess() { }
    virtual void configCell(CrmOpportunityCell& cell, platform::TableView& table, const platform::IndexPath& path);
    // The record of a row of either table; none beyond its list.
    std::shared_ptr<CrmOpportunity> opportunityForIndexPath(platform::TableView& table, const platform::IndexPath& path) const;
    bool isResultsTable(const platform::TableView& table) const;

    // --- Deleting ---
    // Asks "确认删除此机会?" for the record; "确定" deletes it, once.
    void deleteOpportunity(const std::shared_ptr<CrmOpportunity>& opportunity);
    // Whether the record's deletion is on its way.
    bool isDeleting(const CrmOpportunity& opportunity) const;
    // The swipe: asks to delete the record or says the user may not.
    virtual void swipedToDelete(const std::shared_ptr<CrmOpportunity>&) { }

    // --- Screen ---
    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return false; }

    bool shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text) override;
    void willShowSearchResultsTableView(platform::SearchDisplayController&, platform::TableView& table) override;

protected:
    // The swipe's button for the row: it acts on the record under the
    // finger at the swipe, not on whatever row holds its place later.
    std::shared_ptr<platform::TableViewRowAction> deleteActionForRow(platform::TableView& table,
        const platform::IndexPath& path, platform::TableViewRowActionStyle style, const std::string& title);
    // Before the delete confirmation: a subclass may record its usage code.
    virtual void willDelete() { }
    // The load-more indicator, where the screen has one.
    virtual void stopLoadMore() { }
    // The list's empty page ("暂无机会") while no record is held.
    void setupListBlankPage();
    void showIndicator();
    void hideIndicator();
    void reloadTables();
    template <class T> std::weak_ptr<T> weakAs() { return std::static_pointer_cast<T>(shared_from_this()); }

    std::string searchString_;
    CrmOpportunityList opps_;
    CrmOpportunityList searchOpps_;
    CrmOpportunitySearchParam searchParam_;
    std::shared_ptr<CrmCustomer> customer_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;

private:
    void loadFailed(const std::string& message, bool customerFeed);
    void sendDelete(const std::shared_ptr<CrmOpportunity>& opportunity);

    // Raised by every refresh: only the latest round's reply is taken.
    std::uint64_t round_ = 0;
    bool loading_ = false;
    bool indicatorShown_ = false;
    // The ids whose deletion is on its way.
    std::set<std::int64_t> deleting_;
};
