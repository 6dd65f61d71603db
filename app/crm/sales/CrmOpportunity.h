#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class CrmCustomer;

// A sales opportunity: a deal in progress with one customer. Built from the
// opportunity object of a reply, or from a row of the local opportunity table
// whose columns carry the same names.
class CrmOpportunity {
public:
    // An opportunity with no values, not yet known to the server.
    CrmOpportunity() = default;
    // Reads "id", "name", the customer from "customerId" (0 when missing) and
    // "customerName", "expectedAmount" (0 when missing), "expectedTime"
    // (milliseconds since 1970; kept only when above 0) and "progress".
    explicit CrmOpportunity(const Json& dict);

    const std::optional<std::int64_t>& opportunityId() const { return opportunityId_; }
    void setOpportunityId(std::optional<std::int64_t> v) { opportunityId_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }

    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> v) { customer_ = std::move(v); }
    // The customer's id; nothing without a customer or when it has no id.
    std::optional<std::int64_t> customerId() const;

    double expectedAmount() const { return expectedAmount_; }
    void setExpectedAmount(double v) { expectedAmount_ = v; }
    // Expected closing date, seconds since 1970.
    const std::optional<double>& expectedTime() const { return expectedTime_; }
    void setExpectedTime(std::optional<double> v) { expectedTime_ = v; }

    // The sales stage's id and name.
    const std::optional<std::int64_t>& progress() const { return progress_; }
    void setProgress(std::optional<std::int64_t> v) { progress_ = v; }
    const std::string& progressName() const { return progressName_; }
    void setProgressName(std::string v) { progressName_ = std::move(v); }

private:
    std::optional<std::int64_t> opportunityId_;
    std::string name_;
    std::shared_ptr<CrmCustomer> customer_;
    double expectedAmount_ = 0;
    std::optional<double> expectedTime_;
    std::optional<std::int64_t> progress_;
    std::string progressName_;
};
