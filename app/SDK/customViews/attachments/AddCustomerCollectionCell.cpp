/*
 * Builds and lays out the chip for one linked customer. The constructor makes the subviews once;
 * setCustomer and setIsEditable then refill them each time the cell is reused. A tap on the delete
 * button runs deleteCustomer, which passes the cell to onDelete and changes nothing itself.
 */
#include "SDK/customViews/attachments/AddCustomerCollectionCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

AddCustomerCollectionCell::AddCustomerCollectionCell(platform::Rect frame) : CollectionViewCell(frame)
{
    backgroundView_ = std::make_shared<platform::View>();
    backgroundView_->setBackgroundColor(platform::Color::rgb(241, 243, 246));
    backgroundView_->setCornerRadius(4);
    contentView()->addSubview(backgroundView_);

    customerNameLabel_ = std::make_shared<platform::Label>();
    customerNameLabel_->setFont(platform::Font::systemFont(14));
    customerNameLabel_->setTextColor(platform::Color::rgb(73, 83, 93));
    backgroundView_->addSubview(customerNameLabel_);

    arrow_ = std::make_shared<platform::ImageView>();
    backgroundView_->addSubview(arrow_);
    arrowImageView_ = std::make_shared<platform::ImageView>();
    backgroundView_->addSubview(arrowImageView_);

    deleteBtn_ = std::make_shared<platform::Button>();
    deleteBtn_->setHidden(true);
    backgroundView_->addSubview(deleteBtn_);
}

void AddCustomerCollectionCell::setCustomer(std::shared_ptr<CrmCustomer> customer)
{
    customer_ = std::move(customer);
    // A null customer leaves the prefix with no name after it, so a reused chip does not keep its
    // former customer's name.
    customerNameLabel_->setText("关联客户: " + (customer_ ? customer_->name() : std::string()));
}

void AddCustomerCollectionCell::setIsEditable(bool editable)
{
    isEditable_ = editable;
    deleteBtn_->setHidden(!editable);
    arrow_->setImage(editable ? bundleImage("Clear@2x.png") : nullptr);
    // The target is added at most once, or a reused chip would report one tap several times. It is
    // added here and not in the constructor because shared_from_this needs a shared pointer that
    // already owns the cell.
    if (editable && !deleteBtn_->hasActions(platform::ControlEvent::TouchUpInside)) {
        std::weak_ptr<AddCustomerCollectionCell> weakSelf =
            std::static_pointer_cast<AddCustomerCollectionCell>(shared_from_this());
        deleteBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->deleteCustomer();
        });
    }
}

void AddCustomerCollectionCell::deleteCustomer()
{
    if (onDelete)
        onDelete(*this);
}

void AddCustomerCollectionCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const platform::Rect bounds = contentView()->bounds();
    backgroundView_->setFrame({ 12, 4, bounds.size.width - 24, bounds.size.height - 8 });
    // Read after the background has its new frame, as the children are placed inside it. In a cell
    // 375 by 44 the chip is 351 by 36: the label runs from 10 to 311, where the button starts, and
    // the mark sits at y 9.
    const double width = backgroundView_->bounds().size.width, height = backgroundView_->bounds().size.height;
    customerNameLabel_->setFrame({ 10, 0, width - 50, height });
    arrow_->setFrame({ width - 30, (height - 18) / 2, 18, 18 });
    arrowImageView_->setFrame(arrow_->frame());
    deleteBtn_->setFrame({ width - 40, 0, 40, height });
}
