#pragma once
#include <memory>

#include "crm/foundation/views/CrmBaseTableViewCell.h"

class CrmOpportunity;
class CrmRoundCornerView;
namespace platform {
class ImageView;
class Label;
class ProgressView;
}

// The opportunity row of the opportunity lists and the picker, on a rounded
// card: the name, the stage with its percentage over a progress line, and
// (in the CRM's list) the customer and the owner; the picker's rows carry a
// check box. The screens fill the labels; the row keeps its opportunity.
class CrmOpportunityCell : public CrmBaseTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CrmOpportunityCell";

    CrmOpportunityCell();

    const std::shared_ptr<CrmOpportunity>& opportunity() const { return opportunity_; }
    void setOpportunity(std::shared_ptr<CrmOpportunity> opportunity) { opportunity_ = std::move(opportunity); }
    // The picker's rows show a check box.
    void setShowsCheckBox(bool on);

    std::shared_ptr<CrmRoundCornerView> mainContentView() const { return mainContentView_; }
    std::shared_ptr<platform::ImageView> checkBox() const { return checkBox_; }
    std::shared_ptr<platform::Label> oppName() const { return oppName_; }
    std::shared_ptr<platform::Label> oppStatus() const { return oppStatus_; }
    std::shared_ptr<platform::ProgressView> progressLine() const { return progressLine_; }
    std::shared_ptr<platform::Label> customerName() const { return customerName_; }
    std::shared_ptr<platform::Label> ownerName() const { return ownerName_; }

    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<CrmOpportunity> opportunity_;
    std::shared_ptr<CrmRoundCornerView> mainContentView_;
    std::shared_ptr<platform::ImageView> checkBox_;
    std::shared_ptr<platform::Label> oppName_;
    std::shared_ptr<platform::Label> oppStatus_;
    std::shared_ptr<platform::ProgressView> progressLine_;
    std::shared_ptr<platform::Label> customerName_;
    std::shared_ptr<platform::Label> ownerName_;
};
