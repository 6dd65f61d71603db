#pragma once
#include <memory>
#include <set>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class CrmContactWithOrgInfo;
class CrmCustomer;

// Told which of the card's company fields are to replace the customer's.
class CrmCustomerInfoTableDelegate {
public:
    virtual ~CrmCustomerInfoTableDelegate() = default;
    virtual void updateCustomerInfoArray(const std::set<std::string>& fields, const std::shared_ptr<CrmCustomer>& customer) = 0;
};

// Compares a customer's fax, address, zip code and web address with a
// scanned card's, one ticked row each ("当前：" the customer's value,
// "替换：" the card's). Unticking a row keeps the customer's own value.
class CrmCustomerInfoTableViewController : public platform::ViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
public:
    static constexpr double kRowHeight = 100;

    void setCrmCustomer(const std::shared_ptr<CrmCustomer>& customer);
    void setCamContact(std::shared_ptr<CrmContactWithOrgInfo> contact) { contact_ = std::move(contact); }
    void setDelegate(std::weak_ptr<CrmCustomerInfoTableDelegate> d) { delegate_ = std::move(d); }
    const std::set<std::string>& ticked() const { return ticked_; }
    std::shared_ptr<platform::TableView> tableView() const { return table_; }
    // Ticks or unticks the row of a field ("fax", "address", "zipcode", "url").
    void setTicked(int row, bool on);

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override { return 4; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath& path) override;

private:
    void report();

    std::shared_ptr<CrmCustomer> customer_;
    std::shared_ptr<CrmCustomer> original_;
    std::shared_ptr<CrmContactWithOrgInfo> contact_;
    std::weak_ptr<CrmCustomerInfoTableDelegate> delegate_;
    std::shared_ptr<platform::TableView> table_;
    std::set<std::string> ticked_ { "fax", "address", "zipcode", "url" };
    bool reportedOnce_ = false;
};
