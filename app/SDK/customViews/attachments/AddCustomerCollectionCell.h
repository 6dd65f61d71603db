/*
 * Declares a cell that shows one customer and, while editable, lets the user ask for its removal.
 * The cell does not remove itself: deleteCustomer only reports to onDelete, and the handler
 * decides. Since cells are reused, whoever fills one has to set the customer, the editable state
 * and the handler together.
 */
#pragma once
#include <functional>
#include <memory>

#include "platform/ui/CollectionView.h"

class CrmCustomer;
namespace platform {
class Button;
class ImageView;
class Label;
}

// The linked-customer chip of the attachment grid: "关联客户: <name>", with a
// delete button and a clear mark while it may be edited.
class AddCustomerCollectionCell : public platform::CollectionViewCell {
public:
    explicit AddCustomerCollectionCell(platform::Rect frame = {});

    std::shared_ptr<CrmCustomer> customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> customer);
    bool isEditable() const { return isEditable_; }
    // A shared pointer must own the cell before this is called with true.
    void setIsEditable(bool editable);
    // May be empty, and deleteCustomer then does nothing.
    std::function<void(AddCustomerCollectionCell&)> onDelete;
    void deleteCustomer();

    std::shared_ptr<platform::Label> customerNameLabel() const { return customerNameLabel_; }
    std::shared_ptr<platform::View> chipBackgroundView() const { return backgroundView_; }
    std::shared_ptr<platform::Button> deleteBtn() const { return deleteBtn_; }
    std::shared_ptr<platform::ImageView> arrow() const { return arrow_; }
    std::shared_ptr<platform::ImageView> arrowImageView() const { return arrowImageView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> customerNameLabel_;
    std::shared_ptr<platform::View> backgroundView_;
    std::shared_ptr<platform::ImageView> arrow_;
    std::shared_ptr<platform::Button> deleteBtn_;
    std::shared_ptr<platform::ImageView> arrowImageView_;
    std::shared_ptr<CrmCustomer> customer_;
    bool isEditable_ = false;
};
