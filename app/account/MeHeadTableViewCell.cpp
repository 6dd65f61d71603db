/*
 * Builds the Me page's header row in code and fills it from a user. registerInterface puts the
 * builder under the cell's nib name; the builder creates the cell with its three views, and
 * setUser then writes the user's data into them.
 */
#include "account/MeHeadTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

namespace {

std::shared_ptr<platform::Responder> buildMeHeadCell(platform::Responder*)
{
    auto cell = std::make_shared<MeHeadTableViewCell>();
    const double width = platform::MainScreen::bounds().size.width;
    cell->setFrame({ 0, 0, width, 80 });
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->iconView = std::make_shared<platform::ImageView>(platform::Rect { 15, 10, 60, 60 });
    cell->contentView()->addSubview(cell->iconView);
    // The text starts at 90, which is 15 points right of the avatar's edge at 75. Taking 130 off
    // the width leaves 40 points at the right, beside the disclosure arrow: at 320 the label runs
    // from 90 to 280.
    cell->nameLabel = std::make_shared<platform::Label>(platform::Rect { 90, 16, width - 130, 24 });
    cell->nameLabel->setFont(platform::Font::systemFont(17));
    cell->contentView()->addSubview(cell->nameLabel);
    cell->positionLabel = std::make_shared<platform::Label>(platform::Rect { 90, 44, width - 130, 20 });
    cell->positionLabel->setFont(platform::Font::systemFont(13));
    cell->positionLabel->setTextColor(platform::Color::rgb(153, 153, 153));
    cell->contentView()->addSubview(cell->positionLabel);
    return cell;
}

} // namespace

MeHeadTableViewCell::MeHeadTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kNibName)
{
}

void MeHeadTableViewCell::registerInterface()
{
    // The check makes repeated calls harmless.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildMeHeadCell);
}

void MeHeadTableViewCell::setUser(const QZUser& user)
{
    // A cell made by its constructor alone has no views, so each one is checked before use.
    if (iconView) {
        iconView->setContentMode(platform::ContentMode::ScaleAspectFill);
        iconView->setClipsToBounds(true);
        // Half the height makes a square view round: 30 for the 60-point avatar. It needs the
        // clipping set above, or the picture's corners would still show.
        iconView->setCornerRadius(iconView->frame().size.height / 2);
        qrb::setImageWithURL(iconView, user.thumbnail(), ImageScaleSmall, bundleImage("man100.png"));
    }
    if (nameLabel)
        nameLabel->setText(user.fullname());
    if (positionLabel)
        positionLabel->setText(user.position());
}
