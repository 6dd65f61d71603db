/*
 * Arranges an avatar, a name and a badge inside a collection cell. The constructor makes the three
 * parts and passes each through its setter, which swaps it in by way of replaceSubview. A part may
 * be null, and prepareForReuse and layoutSubviews skip it then. prepareForReuse blanks the parts
 * before the cell serves another user.
 */
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"

#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <utility>

QRBUserIconCollectionViewCell::QRBUserIconCollectionViewCell(platform::Rect frame)
    : platform::CollectionViewCell(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto icon = std::make_shared<platform::ImageView>();
    icon->setContentMode(platform::ContentMode::ScaleAspectFill);
    setUserIcon(icon);
    auto name = std::make_shared<platform::Label>();
    name->setFont(platform::Font::systemFont(13));
    name->setTextColor(platform::Color::rgb(51, 51, 51));
    name->setTextAlignment(platform::TextAlignment::Center);
    setNameLabel(name);
    setBadgeImageView(std::make_shared<platform::ImageView>());
}

// The setters store the new part before calling this, so badgeImageView_ is already the current
// badge. A null view just removes the old one.
void QRBUserIconCollectionViewCell::replaceSubview(const std::shared_ptr<platform::View>& old, const std::shared_ptr<platform::View>& view)
{
    if (old)
        old->removeFromSuperview();
    if (view)
        contentView()->addSubview(view);
    // The badge lies over the avatar whatever was replaced.
    if (badgeImageView_ && badgeImageView_->superview())
        contentView()->bringSubviewToFront(badgeImageView_.get());
    setNeedsLayout();
}

void QRBUserIconCollectionViewCell::setUserIcon(std::shared_ptr<platform::ImageView> icon)
{
    auto old = std::exchange(userIcon_, std::move(icon));
    replaceSubview(old, userIcon_);
}

void QRBUserIconCollectionViewCell::setNameLabel(std::shared_ptr<platform::Label> label)
{
    auto old = std::exchange(nameLabel_, std::move(label));
    replaceSubview(old, nameLabel_);
}

void QRBUserIconCollectionViewCell::setBadgeImageView(std::shared_ptr<platform::ImageView> badge)
{
    auto old = std::exchange(badgeImageView_, std::move(badge));
    replaceSubview(old, badgeImageView_);
}

void QRBUserIconCollectionViewCell::prepareForReuse()
{
    platform::CollectionViewCell::prepareForReuse();
    if (userIcon_)
        // An empty address stops a load still under way for the last user.
        QZImageCollectionViewLoader::loadImage(userIcon_, "", nullptr);
    if (nameLabel_)
        nameLabel_->setText("");
    if (badgeImageView_)
        badgeImageView_->setImage(nullptr);
}

void QRBUserIconCollectionViewCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // Worked out for a content view of 80 by 100: the side is min(80, 100 - 20) * 0.7 = 56, the
    // top (100 - 56 - 20 - 6) / 2 = 9, and the name starts at 9 + 56 + 6 = 71. The name's height
    // is reserved even when there is no label.
    const double side = std::max(0.0, std::min(bounds.size.width, bounds.size.height - kNameHeight) * 0.7);
    const double top = std::max(0.0, (bounds.size.height - side - kNameHeight - 6) / 2);
    if (userIcon_) {
        userIcon_->setFrame({ (bounds.size.width - side) / 2, top, side, side });
        userIcon_->setCornerRadius(side / 2);
        // The picture fills the square and may reach past it, so it must be clipped to the circle.
        userIcon_->setClipsToBounds(true);
    }
    if (nameLabel_)
        nameLabel_->setFrame({ 2, top + side + 6, std::max(0.0, bounds.size.width - 4), kNameHeight });
    // The small phones get a smaller badge.
    layerBageViewWidth_ = isFourInchScreen() ? 18 : 20;
    if (badgeImageView_) {
        // The badge hangs a quarter of its width past the avatar's right and top edges: in the
        // example, with a badge of 20, right is 68 and the badge lies at x 53, y 4.
        const double right = (bounds.size.width + side) / 2;
        badgeImageView_->setFrame({ right - layerBageViewWidth_ * 0.75, top - layerBageViewWidth_ * 0.25, layerBageViewWidth_, layerBageViewWidth_ });
    }
}
