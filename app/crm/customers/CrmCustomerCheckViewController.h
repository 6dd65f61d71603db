#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class CrmCustomer;
class CrmSearchBar;
class InfiniteScrollingView;

// The duplicate check ("客户查重"): the user types a customer name, a
// contact's phone or a customer's phone, and every customer of the company
// that matches is listed with the matched part in colour, its owner or open
// sea, and its entry and update dates. A search waits for 0.5 s without
// typing; only the reply to the latest search is shown. Rows open nothing.
class CrmCustomerCheckViewController : public QZViewController,
                                       public CrmCachedViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public platform::SearchBarDelegate {
public:
    static constexpr const char* kTitle = "客户查重";
    static constexpr const char* kPageCode = "M00056";
    static constexpr double kSearchDelay = 0.5;
    static constexpr double kMaskAlpha = 0.3;
    static constexpr double kMaskDuration = 0.3;
    static constexpr const char* kPrompt = "根据客户名称、联系人电话、客户电话模糊查找客户信息";
    static constexpr const char* kSearchFailed = "查询失败";

    CrmCustomerCheckViewController();
    ~CrmCustomerCheckViewController() override;

    std::string getPageCode() const override { return kPageCode; }
    // Starts over: an empty search with the keyboard up.
    void refreshData() override;

    const std::vector<std::shared_ptr<CrmCustomer>>& customers() const { return customers_; }
    CrmCustomerSearchParam& searchParam() { return searchParam_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::SearchBar> searchBar() const;
    std::shared_ptr<platform::View> mask() const { return mask_; }
    // The text of the empty state shown now; empty while rows show.
    const std::string& blankText() const { return blankText_; }
    // Search requests sent by every check screen of the process; a reply
    // is used only while its number is the latest.
    static std::uint64_t requestCount();

    // Runs the search with the query as it stands.
    void searchCustomers();

    // The screen by name ("CrmCustomerCheckViewController", made with a
    // std::string), which is also the CRM home's interface file of the tile.
    static void registerScreen();

    void loadView() override;
    void viewDidLoad() override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(customers_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& path) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;

    // --- Search bar ---
    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;

private:
    void textChanged(const std::string& text);
    void loadSuccessful();
    void setupBlankView();
    void updateMask(const std::string& text);
    void showMask();
    void hideMask();
    void endEditing();
    std::weak_ptr<CrmCustomerCheckViewController> weakSelf();

    std::vector<std::shared_ptr<CrmCustomer>> customers_;
    CrmCustomerSearchParam searchParam_;
    std::shared_ptr<CrmSearchBar> searchBar_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> mask_;
    std::shared_ptr<InfiniteScrollingView> infiniteScrolling_;
    std::string blankText_;
    double searchTextChangeTime_ = 0;
    // Raised by every change of the text: a waiting search runs only while
    // no later change has come.
    std::uint64_t textChanges_ = 0;
};
