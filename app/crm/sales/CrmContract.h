#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "crm/foundation/CrmBaseModel.h"
#include "crm/sales/CrmContractMoney.h"

// A contract: a signed sale to a customer, optionally tied to one of its
// opportunities, with its amounts, discount, signing, pay type, validity,
// number and remarks. Read from the contract object of a reply; gives back
// the body of a create or an update and describes the contract editor as a
// form.
//
// Ids are 64-bit and a missing id is no id. Amounts are whole cents (the
// paid amount is the server's; nothing is summed here).
class CrmContract : public CrmBaseModel {
public:
    // A new contract: signed now by the signed-in user, empty remarks.
    CrmContract();
    // Reads the object (initWithDictionary); anything else gives a record
    // with no values.
    explicit CrmContract(const Json& dict);

    void initWithDictionary(const Json& dict) override;
    // The body of a create or an update: the base's custom values and every
    // field the server takes, "" for an empty one. Names, the paid amount,
    // the customer's owner and the creation time are never sent.
    Json toSearchParam(CrmParamFailure* failure = nullptr) const override;
    void copy(const CrmBaseModel& other) override;
    std::shared_ptr<CrmContract> copyContract() const;

    // --- GNForm ---
    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    // 0 for a new contract, 1 with an id and "CONTRACT_EDIT", 2 otherwise (a
    // contract read from a reply without an id can only be shown).
    std::int64_t formStyle() const override;
    std::optional<GNValue::List> fields() const override;
    // "longtext", "label2edit", "label" by style.
    std::string formFieldType() const;

    // --- Texts ---
    // "无折扣" for 0, 10 and an empty text; "" for none; else the number.
    static std::string discountText(const GNValue& discount);
    std::string discountText() const;

    // --- Fields ---
    const std::optional<std::int64_t>& contractId() const { return contractId_; }
    void setContractId(std::optional<std::int64_t> v) { contractId_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    const std::optional<std::int64_t>& customerId() const { return customerId_; }
    void setCustomerId(std::optional<std::int64_t> v) { customerId_ = v; }
    const std::string& customerName() const { return customerName_; }
    void setCustomerName(std::string v) { customerName_ = std::move(v); }
    const std::optional<std::int64_t>& opportunityId() const { return opportunityId_; }
    void setOpportunityId(std::optional<std::int64_t> v) { opportunityId_ = v; }
    const std::string& opportunityName() const { return opportunityName_; }
    void setOpportunityName(std::string v) { opportunityName_ = std::move(v); }
    const std::string& customerOwnerId() const { return customerOwnerId_; }
    const std::string& customerOwnerName() const { return customerOwnerName_; }
    void setCustomerOwnerName(std::string v) { customerOwnerName_ = std::move(v); }
    std::int64_t paidCents() const { return paidCents_; }
    void setPaidCents(std::int64_t v) { paidCents_ = v; }
    const CrmAmount& totalAmount() const { return totalAmount_; }
    void setTotalAmount(CrmAmount v) { totalAmount_ = v; }
    // The discount in hundredths (8.5 is 850); 10 (1000) is none.
    const CrmAmount& discount() const { return discount_; }
    void setDiscount(CrmAmount v) { discount_ = v; }
    const std::optional<double>& signedDate() const { return signedDate_; }
    void setSignedDate(std::optional<double> v) { signedDate_ = v; }
    const std::optional<std::int64_t>& signedPerson() const { return signedPerson_; }
    void setSignedPerson(std::optional<std::int64_t> v) { signedPerson_ = v; }
    // The name held, or the directory's name of the signer (then held).
    const std::string& signedPersonName() const;
    void setSignedPersonName(std::string v) { signedPersonName_ = std::move(v); }
    const std::string& customerSignedPerson() const { return customerSignedPerson_; }
    void setCustomerSignedPerson(std::string v) { customerSignedPerson_ = std::move(v); }
    const std::optional<std::int64_t>& payType() const { return payType_; }
    void setPayType(std::optional<std::int64_t> v) { payType_ = v; }
    const std::optional<double>& startDate() const { return startDate_; }
    void setStartDate(std::optional<double> v) { startDate_ = v; }
    const std::optional<double>& endDate() const { return endDate_; }
    void setEndDate(std::optional<double> v) { endDate_ = v; }
    const std::string& contractNum() const { return contractNum_; }
    void setContractNum(std::string v) { contractNum_ = std::move(v); }
    const GNValue& remarks() const { return remarks_; }
    void setRemarks(GNValue v) { remarks_ = std::move(v); }
    // Seconds since 1970; 0 when the reply had none.
    double createdAt() const { return createdAt_; }
    void setCreatedAt(double v) { createdAt_ = v; }

    static constexpr const char* kAccessCode = "CONTRACT_ACCESS";
    static constexpr const char* kEditCode = "CONTRACT_EDIT";
    static constexpr const char* kCreateCode = "CONTRACT_CREATE";
    static constexpr const char* kDeleteCode = "CONTRACT_DELETE";
    static constexpr const char* kPlanCreateCode = "CONTRACT_PLAN_CREATE";
    static constexpr const char* kRecordCreateCode = "CONTRACT_RECORD_CREATE";
    static constexpr const char* kNoDiscount = "无折扣";

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override;

private:
    std::optional<std::int64_t> contractId_;
    std::string name_;
    std::optional<std::int64_t> customerId_;
    std::string customerName_;
    std::optional<std::int64_t> opportunityId_;
    std::string opportunityName_;
    std::string customerOwnerId_;
    std::string customerOwnerName_;
    std::int64_t paidCents_ = 0;
    CrmAmount totalAmount_;
    CrmAmount discount_;
    std::optional<double> signedDate_;
    std::optional<std::int64_t> signedPerson_;
    mutable std::string signedPersonName_;
    std::string customerSignedPerson_;
    std::optional<std::int64_t> payType_;
    std::optional<double> startDate_;
    std::optional<double> endDate_;
    std::string contractNum_;
    GNValue remarks_;
    double createdAt_ = 0;
};
