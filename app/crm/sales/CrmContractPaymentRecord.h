#pragma once
#include <memory>
#include <optional>

#include "crm/sales/CrmContractPayment.h"

// One payment received for a contract: the date it came in, its stage, the
// amount paid (`amount`), the pay type, whether an invoice was issued, the
// owner and remarks.
class CrmContractPaymentRecord : public CrmContractPayment {
public:
    // A new record: paid today, no pay type chosen yet.
    CrmContractPaymentRecord();
    explicit CrmContractPaymentRecord(const Json& dict);

    void initWithDictionary(const Json& dict) override;
    void copy(const CrmBaseModel& other) override;
    std::shared_ptr<CrmContractPaymentRecord> copyRecord() const;
    // "contractId", "stage", "paidAmount", "payType", "isInvoice" (1 or 0),
    // "owner", "paidDate", "description", "attachments", "newAttachments".
    Json toSearchParam(CrmParamFailure* failure = nullptr) const override;

    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    std::optional<GNValue::List> fields() const override;

    const std::optional<std::int64_t>& payType() const { return payType_; }
    void setPayType(std::optional<std::int64_t> v) { payType_ = v; }
    // "" for none or a code outside 0 to 6.
    std::string payTypeName() const;
    bool isInvoice() const { return isInvoice_; }
    void setIsInvoice(bool v) { isInvoice_ = v; }

    static constexpr const char* kAccessCode = "CONTRACT_RECORD_ACCESS";
    static constexpr const char* kEditCode = "CONTRACT_RECORD_EDIT";
    static constexpr const char* kInvoiced = "已开票";
    static constexpr const char* kNotInvoiced = "未开票";

protected:
    const char* amountKey() const override { return "paidAmount"; }
    const char* editCode() const override { return kEditCode; }
    std::shared_ptr<CrmBaseModel> makeEmpty() const override;

private:
    std::optional<std::int64_t> payType_;
    bool isInvoice_ = false;
};
