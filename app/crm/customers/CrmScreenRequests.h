#pragma once
#include <cstdint>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CrmCustomer;

// What other subsystems ask of CRM screens through the screen registry: the
// customer picker ("CrmChooseCustomerController") and the customer's detail
// ("CrmCustomerDetailController").
struct CrmChooseCustomerRequest {
    std::string title;
    std::shared_ptr<CrmCustomer> selected;
    // A composer links several customers; the picker starts with them.
    std::vector<std::shared_ptr<CrmCustomer>> selectedCustomers;
    // 1: the user's own customers.
    int searchMode = 1;
    // The picker takes one customer per tap and closes itself; an empty
    // choice (the linked customer tapped again) removes the link.
    std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>& chosen)> chosen;
};

struct CrmCustomerDetailRequest {
    std::shared_ptr<CrmCustomer> customer;
    bool needReloadCustomer = true;
    // A page of the swipe view, which loads when shown; from an open sea
    // its button claims the customer.
    bool forSliding = false;
    bool openSea = false;
};

// The owner and joint followers of a customer
// ("CrmJointPeopleCreateViewController"); `refresh` runs when the screen is
// left after followers changed.
struct CrmJointPeopleRequest {
    std::optional<std::int64_t> customerId;
    std::function<void()> refresh;
};
