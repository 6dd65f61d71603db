#pragma once
#include <memory>

class CrmOpportunity;

// What the opportunity detail ("CrmOpportunityDetailController") is made
// with through the screen registry: the opportunity, and the opener's flag
// (the detail reads the opportunity again on load in every case).
struct CrmOpportunityDetailRequest {
    std::shared_ptr<CrmOpportunity> opportunity;
    bool needReloadOpportunity = true;
};

// Registers the follow-up detail and the opportunity screens (the lists, the
// picker, the editor and the detail, each under its class name) and fills the notification centre's reads
// of CRM subjects (405 a customer, 406 an opportunity, 407 a follow-up):
// each record is read once and its screen made with it. At start-up, on the
// main thread.
void registerCrmSalesScreens();
