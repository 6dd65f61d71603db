#pragma once
#include <memory>

#include "crm/foundation/views/CrmCachedViewController.h"
#include "platform/ui/ViewController.h"

class CrmCustomerListViewController;

// The customer list container: the user's own customers ("我的客户") or the
// subordinates' ("我下属的客户"), the list embedded as a child screen.
class CrmCustomerViewController : public platform::ViewController, public CrmCachedViewController {
public:
    CrmCustomerViewController() = default;
    bool isMyCustomer() const { return isMyCustomer_; }
    // Before the view loads.
    void setIsMyCustomer(bool mine) { isMyCustomer_ = mine; }
    void refreshData() override;
    const std::shared_ptr<CrmCustomerListViewController>& list() const { return list_; }

    void viewDidLoad() override;

private:
    bool isMyCustomer_ = true;
    std::shared_ptr<CrmCustomerListViewController> list_;
};

// The interface files and screen names of the customer lists.
void registerCrmCustomerScreens();
