#pragma once
#include <memory>

#include "crm/sales/CrmContractCardCell.h"
#include "crm/sales/CrmContractMoney.h"

class CrmContract;

// A contract's card in the contract list: its title, customer, the
// customer's owner, "实收 %@/应收 %@" and the paid share in its colour.
class CrmContractCell : public CrmContractCardCell {
public:
    static constexpr const char* kIdentifier = "CrmContractCell";
    static constexpr double kRowHeight = 85;

    CrmContractCell();

    const std::shared_ptr<CrmContract>& contract() const { return contract_; }
    void setContract(std::shared_ptr<CrmContract> contract) { contract_ = std::move(contract); }
    void setup();
    const crmmoney::PaidShare& ratio() const { return ratio_; }
    // "实收 %@/应收 %@" of a contract.
    static std::string amountText(const CrmContract& contract);

    std::shared_ptr<platform::Label> contractName() const { return contractName_; }
    std::shared_ptr<platform::Label> customerName() const { return customerName_; }
    std::shared_ptr<platform::Label> contractAmount() const { return contractAmount_; }
    std::shared_ptr<platform::Label> contractRatio() const { return contractRatio_; }
    std::shared_ptr<platform::Label> customerSignName() const { return customerSignName_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<CrmContract> contract_;
    crmmoney::PaidShare ratio_;
    std::shared_ptr<platform::Label> contractName_, customerName_, contractAmount_, contractRatio_, customerSignName_;
};
