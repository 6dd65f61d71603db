#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CrmCustomer;
class VoteModel;

// What the work screens ask of screens of later subsystems, through the
// screen registry.

// The customer picker ("CrmChooseCustomerController").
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

// The customer's detail ("CrmCustomerDetailController").
struct CrmCustomerDetailRequest {
    std::shared_ptr<CrmCustomer> customer;
    bool needReloadCustomer = true;
};

// The vote service's list page ("QZWebVoteViewController") opened to pick
// or create a vote: `linkBlock` gets the vote the user chose; the page does
// not close itself.
struct WebVoteRequest {
    std::string url;
    std::string title;
    bool isHideRightButton = true;
    std::function<void(const VoteModel& vote)> linkBlock;
};
