#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CrmOpportunity;

// What other screens ask of the opportunity screens through the screen
// registry.
//
// "CrmChooseOpportunityController" is made from a CrmChooseOpportunityRequest.
// "CrmOpportunityListViewController" is made from a CrmOpportunitySearchParam
// too: it opens the list of exactly that query (one stage's "progress" from the
// statistics funnel, a customer's opportunities, ...).

// The opportunity picker: lists the opportunities of `customerId` (all the
// user's own when absent), reports one through `chosen` and closes itself.
// Tapping the opportunity already `selected` reports an empty choice (nullptr),
// which removes the link.
struct CrmChooseOpportunityRequest {
    std::optional<std::int64_t> customerId;
    std::shared_ptr<CrmOpportunity> selected;
    std::string title;
    std::function<void(std::shared_ptr<CrmOpportunity>)> chosen;
};
