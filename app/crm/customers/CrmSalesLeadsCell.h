#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

class CrmSalesLead;
class CrmRoundCornerView;
namespace platform {
class Label;
}

// A row of the sales-lead library: the company, its industry, the contact
// and the contact's numbers on a white card, each with a stand-in text when
// the lead does not say.
class CrmSalesLeadsCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CrmSalesLeadsCell";

    CrmSalesLeadsCell();

    void setSalesLead(const std::shared_ptr<CrmSalesLead>& lead);
    const std::shared_ptr<CrmSalesLead>& salesLead() const { return lead_; }
    // Lays the row out for the table's width and gives its height: the
    // bottom of the card's last line plus 10 points.
    double height();

    std::shared_ptr<platform::Label> companyName() const { return companyName_; }
    std::shared_ptr<platform::Label> industry() const { return industry_; }
    std::shared_ptr<platform::Label> contactName() const { return contactName_; }
    std::shared_ptr<platform::Label> contactPhone() const { return contactPhone_; }

    void layoutSubviews() override;

private:
    void layoutCard(double width);

    std::shared_ptr<CrmSalesLead> lead_;
    std::shared_ptr<CrmRoundCornerView> card_;
    std::shared_ptr<platform::Label> companyName_;
    std::shared_ptr<platform::Label> industry_;
    std::shared_ptr<platform::Label> contactName_;
    std::shared_ptr<platform::Label> contactPhone_;
};
