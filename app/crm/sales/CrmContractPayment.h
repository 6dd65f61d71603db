#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "crm/foundation/CrmBaseModel.h"
#include "crm/sales/CrmContractMoney.h"

// What a payment plan and a payment record of a contract share: the id, the
// contract, the stage ("期"), the amount the user enters (the plan's
// receivable, the record's amount paid), the owner, the date and the
// remarks. Ids are 64-bit and a missing id is no id; amounts are whole
// cents.
class CrmContractPayment : public CrmBaseModel {
public:
    // A new one: owned by the signed-in user, empty remarks.
    CrmContractPayment();

    void initWithDictionary(const Json& dict) override;
    void copy(const CrmBaseModel& other) override;

    // 0 for a new one, 1 with an id and the edit code, 2 otherwise (one read
    // without an id can only be shown).
    std::int64_t formStyle() const override;
    std::string formFieldType() const;

    // The stage check (1 to 30 in digits), then the amount check (none is
    // set to 0; above 999999999999.99 or below 0 fails): the first failing
    // message, or nothing.
    std::optional<std::string> checkStageAndAmount(const char* amountMessage);

    const std::optional<std::int64_t>& paymentId() const { return paymentId_; }
    void setPaymentId(std::optional<std::int64_t> v) { paymentId_ = v; }
    const std::optional<std::int64_t>& contractId() const { return contractId_; }
    void setContractId(std::optional<std::int64_t> v) { contractId_ = v; }
    // The stage as typed or delivered ("3").
    const std::string& stage() const { return stage_; }
    void setStage(std::string v) { stage_ = std::move(v); }
    const CrmAmount& amount() const { return amount_; }
    void setAmount(CrmAmount v) { amount_ = v; }
    const std::optional<std::int64_t>& owner() const { return owner_; }
    void setOwner(std::optional<std::int64_t> v) { owner_ = v; }
    const std::string& ownerName() const { return ownerName_; }
    void setOwnerName(std::string v) { ownerName_ = std::move(v); }
    const std::optional<double>& paidDate() const { return paidDate_; }
    void setPaidDate(std::optional<double> v) { paidDate_ = v; }
    const GNValue& remarks() const { return remarks_; }
    void setRemarks(GNValue v) { remarks_ = std::move(v); }

    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();

protected:
    // The JSON key of the entered amount ("receivable", "paidAmount").
    virtual const char* amountKey() const = 0;
    // "CONTRACT_PLAN_EDIT", "CONTRACT_RECORD_EDIT".
    virtual const char* editCode() const = 0;
    // The body's shared entries.
    void putShared(Json& body, CrmParamFailure* failure) const;
    // The rows of stage, amount, owner and remarks as each form orders them.
    GNValue stageRow() const;
    GNValue amountRow(const char* title, const std::string& type) const;
    GNValue ownerRow() const;
    GNValue remarksRow() const;
    // The pass over the built rows: an option row lists its options without
    // the value format; a label row has no action (and, with
    // `labelsLoseOptions`, no options); in style 1 a row without an action
    // edits in place, a label included.
    void finishRows(GNValue::List& rows, bool labelsLoseOptions) const;

private:
    std::optional<std::int64_t> paymentId_;
    std::optional<std::int64_t> contractId_;
    std::string stage_;
    CrmAmount amount_;
    std::optional<std::int64_t> owner_;
    std::string ownerName_;
    std::optional<double> paidDate_;
    GNValue remarks_;
};
