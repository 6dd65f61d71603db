#pragma once
#include <memory>

#include "crm/foundation/views/CrmBaseTableViewCell.h"

class CrmCustomer;
class CrmRoundCornerView;
namespace platform {
class Button;
class Label;
}

// The customer row of the customer lists, on a rounded card: the name, the
// status, the owner, one time and the call button. The list fills the
// labels; the row keeps its customer and picks its swipe icon from it.
class CrmCustomerCell : public CrmBaseTableViewCell {
public:
    static constexpr const char* kCustomerCell = "customer_cell";
    static constexpr const char* kChooseCustomerCell = "choose_customer_cell";
    static constexpr double kRowHeight = 86;
    static constexpr const char* kUnknownStatus = "未知状态";

    explicit CrmCustomerCell(std::string reuseIdentifier = kCustomerCell);

    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> customer);
    bool allowSelected() const { return allowSelected_; }
    void setAllowSelected(bool on);

    std::shared_ptr<platform::Label> companyName() const { return companyName_; }
    std::shared_ptr<platform::Label> statusName() const { return statusName_; }
    std::shared_ptr<platform::Label> ownerName() const { return ownerName_; }
    std::shared_ptr<platform::Label> timeName() const { return timeName_; }
    std::shared_ptr<platform::Button> telButton() const { return telButton_; }
    std::shared_ptr<platform::ImageView> checkImage() const { return checkImage_; }

    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<CrmCustomer> customer_;
    std::shared_ptr<CrmRoundCornerView> card_;
    std::shared_ptr<platform::Label> companyName_;
    std::shared_ptr<platform::Label> statusName_;
    std::shared_ptr<platform::Label> ownerName_;
    std::shared_ptr<platform::Label> timeName_;
    std::shared_ptr<platform::Button> telButton_;
    std::shared_ptr<platform::ImageView> checkImage_;
    bool allowSelected_ = false;
};
