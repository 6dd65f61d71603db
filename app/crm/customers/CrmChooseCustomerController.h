#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "crm/customers/CrmCustomerListViewController.h"

struct CrmChooseCustomerRequest;
namespace platform {
class Button;
}

class CrmChooseCustomerDelegate {
public:
    virtual ~CrmChooseCustomerDelegate() = default;
    // True turns on multiple choice.
    virtual bool chooseCustomerAllowMultipleSelection() { return false; }
    virtual void chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers) = 0;
};

// The customer picker: a customer list whose chosen customers head the list
// and show ticked; one customer per tap (the tap closes it) or, for a
// delegate that allows it, several with "确定(n)". Customers are the same
// when their ids are equal as integers. The chosen customers stand above
// the server's rows without taking their places: pages go on from the
// number of rows the server gave.
class CrmChooseCustomerController : public CrmCustomerBaseController {
public:
    static constexpr const char* kInterfaceName = "CrmChooseCustomerController";
    static constexpr double kRowHeight = 72;
    static constexpr double kBarHeight = 54;

    static std::shared_ptr<CrmChooseCustomerController> controllerForSelectedCustomers(
        const std::vector<std::shared_ptr<CrmCustomer>>& customers);
    static std::shared_ptr<CrmChooseCustomerController> controllerForSelectedCustomer(
        const std::shared_ptr<CrmCustomer>& customer);
    // What other subsystems open through the screen registry: one customer,
    // handed to the request's block.
    static std::shared_ptr<CrmChooseCustomerController> controllerForRequest(const CrmChooseCustomerRequest& request);
    static void registerScreen();

    std::shared_ptr<CrmChooseCustomerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CrmChooseCustomerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<CrmCustomer>>& selectedCustomers() const { return selectedCustomers_; }
    void setSelectedCustomers(const std::vector<std::shared_ptr<CrmCustomer>>& customers);
    bool allowsMultipleChoice() const { return multiple_; }
    bool isChosen(const std::shared_ptr<CrmCustomer>& customer) const;
    const std::shared_ptr<platform::Button>& okButton() const { return okButton_; }
    // Pops the picker and hands the choice over.
    void finish();

    void viewDidLoad() override;
    bool loadSuccess(const CrmCustomerList& page, std::int64_t offset) override;
    std::int64_t nextPageOffset() const override { return receivedRows_; }
    void afterLoadData() override;

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void didDeselectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void removeChosen(std::int64_t customerId);
    void updateOkTitle();
    void buildOkBar();

    std::vector<std::shared_ptr<CrmCustomer>> selectedCustomers_;
    // The ids of selectedCustomers_, for the rows' look-up.
    std::unordered_set<std::int64_t> chosenIds_;
    std::weak_ptr<CrmChooseCustomerDelegate> delegate_;
    // The request's own delegate, kept as long as the picker.
    std::shared_ptr<CrmChooseCustomerDelegate> ownedDelegate_;
    std::shared_ptr<platform::Button> okButton_;
    std::int64_t receivedRows_ = 0;
    bool multiple_ = false;
    // Handed over: later taps change nothing.
    bool finished_ = false;
};
