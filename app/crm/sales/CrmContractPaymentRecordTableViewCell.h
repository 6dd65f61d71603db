/*
 * Declares the list cell for one payment record, which keeps the record and the labels that show
 * it. Storing a record and filling the labels are separate steps: the list calls
 * setContractRecord() and then setup(), for new and reused cells alike.
 */
#pragma once
#include <memory>

#include "crm/sales/CrmContractCardCell.h"

class CrmContractPaymentRecord;

// A payment record's row: "2" "期   2016-5-3", the amount, the invoice
// state ("已开票" in green, "未开票" in red) and the pay type.
class CrmContractPaymentRecordTableViewCell : public CrmContractCardCell {
public:
    static constexpr const char* kIdentifier = "CrmContractPaymentRecordTableViewCell";
    // The same 102 points are written out in CrmContractPaymentTableViewController, so a new
    // height has to be set there too.
    static constexpr double kRowHeight = 102;

    CrmContractPaymentRecordTableViewCell();

    const std::shared_ptr<CrmContractPaymentRecord>& contractRecord() const { return contractRecord_; }
    // Only stores the pointer; the record stays shared with the list. The list passes null for a
    // row beyond its data.
    void setContractRecord(std::shared_ptr<CrmContractPaymentRecord> record) { contractRecord_ = std::move(record); }
    void setup();
    platform::Color colorforInvoice() const;

    std::shared_ptr<platform::Label> stageName() const { return stageName_; }
    std::shared_ptr<platform::Label> dateName() const { return dateName_; }
    std::shared_ptr<platform::Label> paidAmount() const { return paidAmount_; }
    std::shared_ptr<platform::Label> statusName() const { return statusName_; }
    std::shared_ptr<platform::Label> payType() const { return payType_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<CrmContractPaymentRecord> contractRecord_;
    std::shared_ptr<platform::Label> stageName_, dateName_, amountCaption_, paidAmount_, statusName_, payType_;
};
