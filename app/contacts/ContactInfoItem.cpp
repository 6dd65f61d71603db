/*
 * Makes detail items and the cell each one keeps; the item owns its cell while the cell points
 * back weakly, so they form no cycle.
 */
#include "contacts/ContactInfoItem.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/ContactDetailsCell.h"
#include "contacts/ContactTexts.h"

const std::shared_ptr<ContactDetailsCell>& ContactInfoItem::prepareCell(double tableWidth)
{
    if (!cell_) {
        cell_ = std::dynamic_pointer_cast<ContactDetailsCell>(loadViewFromNib(ContactDetailsCell::kInterfaceName));
        if (!cell_)
            cell_ = std::make_shared<ContactDetailsCell>();
        // Needs an item owned by a shared_ptr, or shared_from_this throws.
        cell_->setData(shared_from_this());
    }
    cell_->fitWidth(tableWidth);
    return cell_;
}

std::shared_ptr<ContactInfoItem> makeContactInfoItem(const std::string& name, const std::string& value, int type)
{
    auto item = std::make_shared<ContactInfoItem>();
    item->name = name;
    item->value = ContactTexts::trimmed(value);
    item->type = type;
    return item;
}
