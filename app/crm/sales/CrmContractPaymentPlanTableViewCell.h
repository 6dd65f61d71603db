#pragma once
#include <memory>

#include "crm/sales/CrmContractCardCell.h"
#include "crm/sales/CrmContractMoney.h"

class CrmContractPaymentPlan;

// A payment plan's row: "3" "期   2016-5-3", the receivable, what was paid
// of it and the paid share, red below a third, orange below two thirds,
// green from there on ("超100%" for more than the receivable or none).
class CrmContractPaymentPlanTableViewCell : public CrmContractCardCell {
public:
    static constexpr const char* kIdentifier = "crmContractPaymentPlanCell";
    static constexpr double kRowHeight = 102;

    CrmContractPaymentPlanTableViewCell();

    const std::shared_ptr<CrmContractPaymentPlan>& contractPlan() const { return contractPlan_; }
    void setContractPlan(std::shared_ptr<CrmContractPaymentPlan> plan) { contractPlan_ = std::move(plan); }
    void setup();
    const crmmoney::PaidShare& ratio() const { return ratio_; }
    platform::Color colorforRatio() const { return crmmoney::paidShareColor(ratio_); }

    std::shared_ptr<platform::Label> stageName() const { return stageName_; }
    std::shared_ptr<platform::Label> dateName() const { return dateName_; }
    std::shared_ptr<platform::Label> receivableName() const { return receivableName_; }
    std::shared_ptr<platform::Label> paidName() const { return paidName_; }
    std::shared_ptr<platform::Label> percentName() const { return percentName_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<CrmContractPaymentPlan> contractPlan_;
    crmmoney::PaidShare ratio_;
    std::shared_ptr<platform::Label> stageName_, dateName_, receivableCaption_, receivableName_, paidCaption_,
        paidName_, percentName_;
};
