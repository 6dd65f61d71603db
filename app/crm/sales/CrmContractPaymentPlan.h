#pragma once
#include <memory>

#include "crm/sales/CrmContractPayment.h"

// One planned instalment of a contract: its stage, the date it is due, the
// amount receivable (`amount`), the owner and remarks. The server adds what
// was paid of it so far, which is never sent back.
class CrmContractPaymentPlan : public CrmContractPayment {
public:
    CrmContractPaymentPlan() = default;
    explicit CrmContractPaymentPlan(const Json& dict) { initWithDictionary(dict); }

    void initWithDictionary(const Json& dict) override;
    void copy(const CrmBaseModel& other) override;
    std::shared_ptr<CrmContractPaymentPlan> copyPlan() const;
    // "contractId", "stage", "receivable", "owner", "paidDate",
    // "description", "attachments", "newAttachments".
    Json toSearchParam(CrmParamFailure* failure = nullptr) const override;

    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    std::optional<GNValue::List> fields() const override;

    // The paid part as the server counts it.
    std::int64_t paidCents() const { return paidCents_; }
    void setPaidCents(std::int64_t v) { paidCents_ = v; }

    static constexpr const char* kAccessCode = "CONTRACT_PLAN_ACCESS";
    static constexpr const char* kEditCode = "CONTRACT_PLAN_EDIT";

protected:
    const char* amountKey() const override { return "receivable"; }
    const char* editCode() const override { return kEditCode; }
    std::shared_ptr<CrmBaseModel> makeEmpty() const override;

private:
    std::int64_t paidCents_ = 0;
};
