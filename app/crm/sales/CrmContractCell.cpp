/*
 * Shows one contract as a card in a list. setContract only stores the record; setup must be called
 * after it to fill the labels and the paid share, and layoutSubviews then places them.
 */
#include "crm/sales/CrmContractCell.h"

#include <nlohmann/json.hpp>

#include "crm/foundation/views/CrmSmallViews.h"
#include "crm/sales/CrmContract.h"
#include "platform/ui/Label.h"

CrmContractCell::CrmContractCell()
    : CrmContractCardCell(kIdentifier)
{
    backView_->setShowShadow(true);
    // Clipping is off so that the card's shadow can be drawn beyond the cell's bounds.
    setClipsToBounds(false);
    contractName_ = addLabel(16, platform::Color::rgb(51, 51, 51), "contractName");
    customerName_ = addLabel(13, platform::Color::rgb(113, 128, 151), "customerName");
    customerSignName_ = addLabel(13, platform::Color::rgb(139, 144, 151), "customerSignName");
    customerSignName_->setTextAlignment(platform::TextAlignment::Right);
    contractAmount_ = addLabel(13, platform::Color::rgb(139, 144, 151), "contractAmount");
    contractRatio_ = addLabel(18, platform::Color::rgb(64, 162, 118), "contractRatio", true);
    contractRatio_->setTextAlignment(platform::TextAlignment::Right);
}

// A missing total is written as 0 here, while setup passes the optional itself to paidShare.
std::string CrmContractCell::amountText(const CrmContract& contract)
{
    return "实收 " + crmmoney::bigMoneyText(contract.paidCents()) + "/应收 "
        + crmmoney::bigMoneyText(contract.totalAmount().cents.value_or(0));
}

// Without a contract this returns early, so a reused cell keeps the texts and share of its
// previous row.
void CrmContractCell::setup()
{
    if (!contract_)
        return;
    contractName_->setText(contract_->name());
    customerName_->setText(contract_->customerName());
    customerSignName_->setText(contract_->customerOwnerName());
    contractAmount_->setText(amountText(*contract_));
    ratio_ = crmmoney::paidShare(contract_->paidCents(), contract_->totalAmount().cents);
    contractRatio_->setText(crmmoney::paidShareText(ratio_));
    contractRatio_->setTextColor(crmmoney::paidShareColor(ratio_));
    setNeedsLayout();
}

// With kRowHeight 85 the card is 75 high and the last label ends at 72, so a lower row height
// would cut it. At width 320 the name runs from 15 to 185, exactly where the ratio begins.
void CrmContractCell::layoutSubviews()
{
    CrmContractCardCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    backView_->setFrame(platform::Rect(10, 5, w - 20, h - 10));
    const double cw = w - 20;
    contractName_->setFrame(platform::Rect(15, 10, cw - 130, 22));
    contractRatio_->setFrame(platform::Rect(cw - 115, 10, 100, 22));
    customerName_->setFrame(platform::Rect(15, 34, cw - 130, 18));
    customerSignName_->setFrame(platform::Rect(cw - 115, 34, 100, 18));
    contractAmount_->setFrame(platform::Rect(15, 54, cw - 30, 18));
}
