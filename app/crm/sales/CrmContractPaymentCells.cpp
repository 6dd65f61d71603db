/*
 * Builds, fills and places the card rows for a planned payment and a payment record. The
 * constructors create the labels once, with their fixed captions. setup() then copies the current
 * plan or record into the labels and asks for a layout, and layoutSubviews() places them from the
 * width that layoutStageAndDate returns. Storing a plan in its cell only keeps the pointer, so
 * setup() has to follow before the row shows it.
 */
#include <nlohmann/json.hpp>

#include "SDK/categories/StringDateDisplay.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentPlanTableViewCell.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractPaymentRecordTableViewCell.h"
#include "platform/ui/Label.h"

namespace crmcontractcells {

const platform::Color kDark = platform::Color::rgb(51, 51, 51);
const platform::Color kGrey = platform::Color::rgb(139, 144, 151);

// "期   2016-5-3".
std::string stageDate(const std::optional<double>& date)
{
    // The cast binds before the multiplication, so the fraction of a second is dropped first and
    // the formatter gets whole milliseconds: 1462233600.7 becomes "1462233600000". Without a date
    // only "期" and its spaces remain.
    const std::string day = date ? formatedDateStringStyle6(std::to_string(static_cast<std::int64_t>(*date) * 1000)) : "";
    return "期   " + day;
}

} // namespace crmcontractcells

using namespace crmcontractcells;

CrmContractPaymentPlanTableViewCell::CrmContractPaymentPlanTableViewCell()
    : CrmContractCardCell(kIdentifier)
{
    backView_->setRoundCornerRadius(3);
    stageName_ = addLabel(22, kDark, "stageName", true);
    stageName_->setTextAlignment(platform::TextAlignment::Right);
    dateName_ = addLabel(14, kDark, "dateName");
    receivableCaption_ = addLabel(12, kGrey, "receivableCaption");
    receivableCaption_->setText("应收");
    receivableName_ = addLabel(15, kDark, "receivableName");
    paidCaption_ = addLabel(12, kGrey, "paidCaption");
    paidCaption_->setText("实收");
    paidName_ = addLabel(15, kDark, "paidName");
    percentName_ = addLabel(18, kDark, "percentName", true);
    percentName_->setTextAlignment(platform::TextAlignment::Right);
}

// Without a plan it returns before touching any label or the stored ratio.
void CrmContractPaymentPlanTableViewCell::setup()
{
    if (!contractPlan_)
        return;
    stageName_->setText(contractPlan_->stage());
    dateName_->setText(stageDate(contractPlan_->paidDate()));
    // A missing receivable is shown as 0 here, while paidShare below gets the optional itself and
    // so can still tell a missing amount from a zero one.
    receivableName_->setText(crmmoney::bigMoneyText(contractPlan_->amount().cents.value_or(0)));
    paidName_->setText(crmmoney::bigMoneyText(contractPlan_->paidCents()));
    // Has to be stored before the colour is set, because colorforRatio() reads ratio_ and not the
    // plan.
    ratio_ = crmmoney::paidShare(contractPlan_->paidCents(), contractPlan_->amount().cents);
    percentName_->setText(crmmoney::paidShareText(ratio_));
    percentName_->setTextColor(colorforRatio());
    setNeedsLayout();
}

void CrmContractPaymentPlanTableViewCell::layoutSubviews()
{
    CrmContractCardCell::layoutSubviews();
    const double cw = layoutStageAndDate(*stageName_, *dateName_);
    // With cw = 320 the share spans 195 to 305, the receivable 15 to 155 and the paid amount 160
    // to 305, so the right-hand labels keep a margin of 15.
    percentName_->setFrame(platform::Rect(cw - 125, 14, 110, 24));
    receivableCaption_->setFrame(platform::Rect(15, 48, 40, 16));
    receivableName_->setFrame(platform::Rect(15, 64, cw / 2 - 20, 18));
    paidCaption_->setFrame(platform::Rect(cw / 2, 48, 40, 16));
    paidName_->setFrame(platform::Rect(cw / 2, 64, cw / 2 - 15, 18));
}

CrmContractPaymentRecordTableViewCell::CrmContractPaymentRecordTableViewCell()
    : CrmContractCardCell(kIdentifier)
{
    stageName_ = addLabel(22, kDark, "stageName", true);
    stageName_->setTextAlignment(platform::TextAlignment::Right);
    dateName_ = addLabel(14, kDark, "dateName");
    amountCaption_ = addLabel(12, kGrey, "amountCaption");
    amountCaption_->setText("金额");
    paidAmount_ = addLabel(15, kDark, "paidAmount");
    statusName_ = addLabel(14, kDark, "statusName");
    statusName_->setTextAlignment(platform::TextAlignment::Right);
    payType_ = addLabel(13, kGrey, "payType");
    payType_->setTextAlignment(platform::TextAlignment::Right);
}

platform::Color CrmContractPaymentRecordTableViewCell::colorforInvoice() const
{
    // The test for a record comes first, so a cell without one gets the colour of a record not
    // invoiced instead of reading through null.
    return contractRecord_ && contractRecord_->isInvoice() ? platform::Color::rgb(64, 162, 118)
                                                           : platform::Color::rgb(255, 116, 108);
}

void CrmContractPaymentRecordTableViewCell::setup()
{
    if (!contractRecord_)
        return;
    stageName_->setText(contractRecord_->stage());
    dateName_->setText(stageDate(contractRecord_->paidDate()));
    paidAmount_->setText(crmmoney::bigMoneyText(contractRecord_->amount().cents.value_or(0)));
    statusName_->setText(contractRecord_->isInvoice() ? CrmContractPaymentRecord::kInvoiced
                                                      : CrmContractPaymentRecord::kNotInvoiced);
    statusName_->setTextColor(colorforInvoice());
    payType_->setText(contractRecord_->payTypeName());
    setNeedsLayout();
}

void CrmContractPaymentRecordTableViewCell::layoutSubviews()
{
    CrmContractCardCell::layoutSubviews();
    const double cw = layoutStageAndDate(*stageName_, *dateName_);
    statusName_->setFrame(platform::Rect(cw - 115, 16, 100, 20));
    amountCaption_->setFrame(platform::Rect(15, 48, 40, 16));
    // Shares its line with the pay type: with cw = 320 the amount ends at 195, exactly where the
    // pay type starts. Changing one width means changing the other.
    paidAmount_->setFrame(platform::Rect(15, 64, cw - 140, 18));
    payType_->setFrame(platform::Rect(cw - 125, 64, 110, 18));
}
