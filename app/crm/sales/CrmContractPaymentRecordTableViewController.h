/*
 * Declares the list that supplies payment records to the shared contract-payment table. The base
 * class drives loading and reloading, while this class makes the request, keeps the rows and
 * builds their cells.
 */
#pragma once
#include <memory>
#include <vector>

#include "crm/sales/CrmContractPaymentTableViewController.h"

class CrmContractPaymentRecord;

// The payment records of a contract: the second tab of the contract detail.
class CrmContractPaymentRecordTableViewController : public CrmContractPaymentTableViewController {
public:
    const std::vector<std::shared_ptr<CrmContractPaymentRecord>>& contractRecords() const { return contractRecords_; }
    void loadSuccess(const std::vector<std::shared_ptr<CrmContractPaymentRecord>>& records);
    std::vector<std::string> stages() const override;
    // Gives the base class both its row number and its test for the empty page.
    std::size_t count() const override { return contractRecords_.size(); }

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    void request(std::function<void()> done, std::function<void(const std::string&)> failed) override;
    // Must equal the name the record editor posts after a save or delete, or the list would not
    // reload.
    const char* changedName() const override { return "crmContractRecordListChanged"; }

private:
    std::vector<std::shared_ptr<CrmContractPaymentRecord>> contractRecords_;
};
