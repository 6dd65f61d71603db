#pragma once
#include <memory>

#include "crm/foundation/views/CrmBaseTableViewCell.h"

class CrmContact;
class CrmRoundCornerView;
namespace platform {
class Button;
class ImageView;
class Label;
}

// The contact row of the CRM contact lists, on a white rounded card that
// turns light grey while touched: the name, the position, the customer and
// the call button; a check box in front when the list picks contacts.
class CrmContactCell : public CrmBaseTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "crm_contact_cell";
    static constexpr double kUnhighlightSeconds = 0.4;

    CrmContactCell();

    const std::shared_ptr<CrmContact>& contact() const { return contact_; }
    // Fills the labels; without a customer name its line is hidden and the
    // name moves down to the middle.
    void setContact(std::shared_ptr<CrmContact> contact);
    bool hidePhoneButton() const { return hidePhoneButton_; }
    void setHidePhoneButton(bool hidden);
    bool allowSelected() const { return allowSelected_; }
    void setAllowSelected(bool on);

    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> dutyLabel() const { return dutyLabel_; }
    std::shared_ptr<platform::Label> customerLabel() const { return customerLabel_; }
    std::shared_ptr<platform::Button> phoneButton() const { return phoneButton_; }
    std::shared_ptr<platform::ImageView> checkImage() const { return checkImage_; }

    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<CrmContact> contact_;
    std::shared_ptr<CrmRoundCornerView> card_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> dutyLabel_;
    std::shared_ptr<platform::Label> customerLabel_;
    std::shared_ptr<platform::Button> phoneButton_;
    std::shared_ptr<platform::ImageView> checkImage_;
    bool hidePhoneButton_ = false;
    bool allowSelected_ = false;
};
