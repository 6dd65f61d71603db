#pragma once
#include "crm/customers/CrmCustomerListViewController.h"

// The customer search: the customer list with a search bar in the
// navigation bar. One request per pause in typing; an empty text empties the
// list without asking.
class CrmCustomerSearchViewController : public CrmCustomerListViewController {
public:
    static constexpr const char* kInterfaceName = "CrmCustomerSearchVIewController";

    CrmCustomerSearchViewController();

    std::shared_ptr<platform::SearchBar> navigationSearchBar() const { return navigationSearchBar_; }
    void initSearchBar();
    void back();

    void loadView() override;
    void viewDidLoad() override;
    void loadCustomers() override;
    void afterLoadData() override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kListRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void searchBarTextDidChange(platform::SearchBar& bar, const std::string& text) override;

private:
    std::shared_ptr<platform::SearchBar> navigationSearchBar_;
    std::string typingKey_;
};
