/*
 * Builds the avatar row's cell in code and hands it out through the interface registry:
 * loadFromNib registers the builder under kNibName if needed, then has the registry instantiate
 * the cell by that name.
 */
#include "account/QZProfileHeadTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/MainScreen.h"

namespace {

std::shared_ptr<platform::Responder> buildProfileHeadCell(platform::Responder*)
{
    auto cell = std::make_shared<QZProfileHeadTableViewCell>();
    const double width = platform::MainScreen::bounds().size.width;
    cell->setFrame({ 0, 0, width, 80 });
    // On a 375 pt wide screen the picture spans x 265 to 325 and the mark spans 317 to 327, so the
    // mark, added later, overlaps the picture's upper right edge.
    cell->iconView = std::make_shared<platform::ImageView>(platform::Rect { width - 110, 10, 60, 60 });
    cell->iconView->setAccessibilityIdentifier("QZProfileHeadTableViewCell.iconView");
    cell->contentView()->addSubview(cell->iconView);
    cell->noImagePrompt = std::make_shared<platform::ImageView>(platform::Rect { width - 58, 12, 10, 10 });
    cell->noImagePrompt->setImage(bundleImage("tabbar_badge_ios7.png"));
    cell->contentView()->addSubview(cell->noImagePrompt);
    return cell;
}

} // namespace

QZProfileHeadTableViewCell::QZProfileHeadTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kNibName)
{
}

void QZProfileHeadTableViewCell::registerInterface()
{
    // Repeated calls keep the first builder, so callers needn't track whether registration has
    // happened.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildProfileHeadCell);
}

std::shared_ptr<QZProfileHeadTableViewCell> QZProfileHeadTableViewCell::loadFromNib()
{
    registerInterface();
    return platform::InterfaceRegistry::instantiateAs<QZProfileHeadTableViewCell>(kNibName);
}
