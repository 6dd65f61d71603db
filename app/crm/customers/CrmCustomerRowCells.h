#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

class MLSCircleRemoteImageButton;
namespace platform {
class Button;
class ImageView;
class Label;
}

// One field of a customer against the value read from a business card:
// ticked rows are replaced. The row never hides.
class CrmCustomerInfoCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "crmCustomerInfoCell";
    CrmCustomerInfoCell();
    std::shared_ptr<platform::ImageView> checkImage() const { return checkImage_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> oldLabel() const { return oldLabel_; }
    std::shared_ptr<platform::Label> replayLabel() const { return replayLabel_; }
    std::shared_ptr<platform::ImageView> splitLine() const { return splitLine_; }
    void setSelected(bool selected, bool animated = false) override;
    // A request to hide the row is ignored.
    void setRowHidden(bool) { }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> checkImage_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> oldLabel_;
    std::shared_ptr<platform::Label> replayLabel_;
    std::shared_ptr<platform::ImageView> splitLine_;
};

// One person of the owner and joint-follower screen; that screen fills the
// outlets and wires the button.
class CrmOwnerFollowUpPeopleCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "ownerOwnerFollowUpPeopleCellCell";
    CrmOwnerFollowUpPeopleCell();
    std::shared_ptr<MLSCircleRemoteImageButton> avatrIcon() const { return avatrIcon_; }
    std::shared_ptr<platform::Label> name() const { return name_; }
    std::shared_ptr<platform::Label> department() const { return department_; }
    std::shared_ptr<platform::Button> changeOwner() const { return changeOwner_; }
    void changeOwnerEvent() { }
    void layoutSubviews() override;

private:
    std::shared_ptr<MLSCircleRemoteImageButton> avatrIcon_;
    std::shared_ptr<platform::Label> name_;
    std::shared_ptr<platform::Label> department_;
    std::shared_ptr<platform::Button> changeOwner_;
};
