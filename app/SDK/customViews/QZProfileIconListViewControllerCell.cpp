/*
 * Draws one user as a round avatar with a name beneath and opens the profile on an avatar tap.
 * setUser stores a copy of the contact and fills both views from it, and a tap later reads the id
 * from that copy. The time of the last accepted tap is shared by all cells, while the picture goes
 * through a loader that prepareForReuse also uses to reset the image view.
 */
#include "SDK/customViews/QZProfileIconListViewControllerCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/Contact.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <optional>

namespace {
// One clock for every cell, so that a double tap across two cells opens one
// profile.
std::optional<double> gProfileCellLastTap;
}

QZProfileIconListViewControllerCell::QZProfileIconListViewControllerCell(platform::Rect frame)
    : platform::CollectionViewCell(frame)
    , userIcon_(std::make_shared<platform::ImageView>())
    , nameLabel_(std::make_shared<platform::Label>())
{
    setBackgroundColor(platform::Color::whiteColor());
    userIcon_->setContentMode(platform::ContentMode::ScaleAspectFill);
    userIcon_->setClipsToBounds(true);
    userIcon_->setUserInteractionEnabled(true);
    userIcon_->setImage(bundleImage("man100.png"));
    userIcon_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) { avatarTapped(); }));
    nameLabel_->setFont(platform::Font::systemFont(12));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    nameLabel_->setTextAlignment(platform::TextAlignment::Center);
    contentView()->addSubview(userIcon_);
    contentView()->addSubview(nameLabel_);
}

void QZProfileIconListViewControllerCell::setUser(const std::shared_ptr<const Contact>& user)
{
    // Copied, so later changes to the caller's contact don't reach this cell; a null user also
    // clears the former one.
    user_ = user ? std::make_shared<Contact>(*user) : nullptr;
    // The list shows small avatars: the server's smallest variant.
    const std::string url = user_ && !user_->imageUrl().empty() ? user_->imageUrl() + "/mini" : "";
    QZImageCollectionViewLoader::loadImage(userIcon_, url, bundleImage("man100.png"));
    nameLabel_->setText(user_ ? user_->fullname() : "");
}

void QZProfileIconListViewControllerCell::avatarTapped()
{
    if (!user_)
        return;
    const double now = platform::RunLoop::main().now();
    // After a tap accepted at 10.0, one at 10.3 is dropped and one at 10.5 passes. Dropped taps
    // don't move the clock, so steady tapping can't block the avatar for good.
    if (gProfileCellLastTap && now - *gProfileCellLastTap < kTapInterval)
        return;
    gProfileCellLastTap = now;
    const std::string id = user_->cid();
    openProfileForId(id);
}

void QZProfileIconListViewControllerCell::prepareForReuse()
{
    platform::CollectionViewCell::prepareForReuse();
    // An empty address stops a load still under way for the last user.
    QZImageCollectionViewLoader::loadImage(userIcon_, "", bundleImage("man100.png"));
}

void QZProfileIconListViewControllerCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // 20 points of height are kept for the name and 8 for margins: an 80 by 100 cell gives min(80,
    // 80) - 8 = 72, so the name starts at 78. The outer max keeps a tiny cell from getting a
    // negative side.
    const double side = std::max(0.0, std::min(bounds.size.width, bounds.size.height - 20) - 8);
    userIcon_->setFrame({ (bounds.size.width - side) / 2, 4, side, side });
    userIcon_->setCornerRadius(side / 2);
    nameLabel_->setFrame({ 0, 4 + side + 2, bounds.size.width, 16 });
}
