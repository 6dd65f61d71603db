#pragma once
#include <memory>
#include <vector>

#include "baseViewController/QZViewController.h"

class CrmCustomer;
class CrmPhoneCallComponent;
namespace platform {
class ScrollView;
}

// The developer page's list of the service's customers (every customer the
// user may see, first page), each row with its call button bound to the
// phone-call component, so the number sheet and the confirmation can be
// tried before the customer list exists. The call buttons are named
// "CrmCustomerCallList.call.<customer name>".
class CrmCustomerCallListController : public QZViewController {
public:
    CrmCustomerCallListController();
    void viewDidLoad() override;

    static constexpr const char* kScreenName = "CrmCustomerCallListController";

private:
    void load();
    void show(const std::vector<std::shared_ptr<CrmCustomer>>& customers);

    std::shared_ptr<CrmPhoneCallComponent> calls_;
    std::shared_ptr<platform::ScrollView> list_;
};

// Makes the list reachable by name from the developer page.
void registerCrmCustomerCallList();
