/*
 * Declares the table that lists a contract's payment plans. The base supplies the shared table
 * behaviour, while this class keeps the plans and answers for the row count, the cells and the
 * request.
 */
#pragma once
#include <memory>
#include <vector>

#include "crm/sales/CrmContractPaymentTableViewController.h"

class CrmContractPaymentPlan;

// The payment plans of a contract: the first tab of the contract detail.
class CrmContractPaymentPlanTableViewController : public CrmContractPaymentTableViewController {
public:
    const std::vector<std::shared_ptr<CrmContractPaymentPlan>>& contractPlans() const { return contractPlans_; }
    void loadSuccess(const std::vector<std::shared_ptr<CrmContractPaymentPlan>>& plans);
    std::vector<std::string> stages() const override;
    std::size_t count() const override { return contractPlans_.size(); }

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    void request(std::function<void()> done, std::function<void(const std::string&)> failed) override;
    // Must stay the same string as kPlanListChanged, which the plan editor posts after a save or a
    // deletion.
    const char* changedName() const override { return "crmContractPlanListChanged"; }

private:
    std::vector<std::shared_ptr<CrmContractPaymentPlan>> contractPlans_;
};
