#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/customers/CrmContactSearchParam.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class CrmContact;
class CrmContactCell;

using CrmContactList = std::vector<std::shared_ptr<CrmContact>>;

// The base of the screens that list the signed-in user's CRM contacts: a
// table over the plain list, a search bar whose own results list shows
// while the user searches, two independent paged queries (20 a page, more
// when a table's end is reached), a search that waits for a pause in
// typing, and hooks for an empty state, row actions and selection. A tap on
// a row opens nothing here; subclasses decide.
class CrmContactBaseController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public platform::SearchDisplayDelegate,
                                 public platform::SearchBarDelegate {
public:
    static constexpr double kSearchDelay = 0.4;
    static constexpr double kRowHeight = 60;
    static constexpr const char* kRequestError = "请求错误";
    static constexpr double kMessageSeconds = 2;

    CrmContactBaseController();
    ~CrmContactBaseController() override;

    // --- Lists and queries ---
    const CrmContactList& contacts() const { return contacts_; }
    const CrmContactList& searchByName() const { return searchByName_; }
    CrmContactSearchParam& searchParam() { return searchParam_; }
    CrmContactSearchParam& topSearchParam() { return topSearchParam_; }
    // Add mode: both queries list only the contacts linked to no customer.
    // Set before the view loads.
    bool isAdd() const { return isAdd_; }
    void setIsAdd(bool on) { isAdd_ = on; }

    // The next page of the plain list or of the search results. One page
    // of a list is on its way at a time.
    void loadContacts(bool search);
    // Both lists (the results only while searching) from their first page.
    void reload();
    // After every page of the plain list that was taken.
    virtual void afterLoadSuccess() { }
    // The contact of a row of either table; none beyond its list.
    std::shared_ptr<CrmContact> contactForIndexPath(platform::TableView& table, const platform::IndexPath& path) const;

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<platform::SearchDisplayController> searchDisplay() const { return searchDisplay_; }
    bool isResultsTable(const platform::TableView& table) const;

    // Search requests sent by every such screen of the process.
    static std::uint64_t searchRequestCount();

    void loadView() override;
    void viewDidLoad() override;

    // --- Tables ---
    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void scrollViewDidScroll(platform::ScrollView& scroll) override;

    // --- Search ---
    bool shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text) override;
    void willShowSearchResultsTableView(platform::SearchDisplayController&, platform::TableView& table) override;
    void searchDisplayControllerDidEndSearch(platform::SearchDisplayController&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

protected:
    // The row cell with its contact; subclasses dress it further.
    std::shared_ptr<CrmContactCell> contactCell(platform::TableView& table, const platform::IndexPath& path);
    void showIndicator();
    void hideIndicator();
    std::weak_ptr<CrmContactBaseController> weakBase();

    CrmContactList contacts_;
    CrmContactList searchByName_;
    CrmContactSearchParam searchParam_;
    CrmContactSearchParam topSearchParam_;
    bool isAdd_ = false;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;

private:
    void searchTextSettled(const std::string& text);

    // Raised by every start from the first page, so that a page of an
    // earlier round is not merged into the new list.
    std::uint64_t plainRound_ = 0;
    bool plainLoading_ = false;
    bool searchLoading_ = false;
    // Raised by every change of the search text: a waiting search acts only
    // while no later change has come.
    std::uint64_t searchTextChanges_ = 0;
    std::string searchKey_;
};
