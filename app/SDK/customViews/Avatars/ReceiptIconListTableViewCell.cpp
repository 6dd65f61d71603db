/*
 * Builds the receipt row in code under its interface name: the avatar grid and a hidden user-icon
 * collection go into the content view, and the cell gets weak links to them.
 */
#include "SDK/customViews/Avatars/ReceiptIconListTableViewCell.h"

#include "SDK/customViews/Avatars/ProfileIconListView.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"

#include "platform/ui/InterfaceRegistry.h"

void ReceiptIconListTableViewCell::registerInterface()
{
    // Lasts for the whole process, so repeated calls leave the first builder in place.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        auto cell = std::make_shared<ReceiptIconListTableViewCell>(platform::TableViewCellStyle::Default, kInterfaceName);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // The content view keeps what the weak outlets point at.
        auto list = std::make_shared<ProfileIconListView>(platform::Rect(0, 0, 320, ProfileIconListView::kMinimumHeight));
        cell->contentView()->addSubview(list);
        cell->setListView(list);
        auto icons = std::make_shared<QRBProfileIconCollectionView>(platform::Rect(0, 0, 320, 0), nullptr);
        icons->setHidden(true);
        cell->contentView()->addSubview(icons);
        cell->setUserIconCollectionView(icons);
        // The cell holds the delegator weakly as well, so it lives only as long as something else
        // owns it.
        cell->setUserIconDelegator(icons->delegator());
        return cell;
    });
}
