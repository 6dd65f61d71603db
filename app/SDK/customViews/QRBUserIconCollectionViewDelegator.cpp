#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/QPAddressBookUser.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

QRBUserIconCollectionViewDelegator::QRBUserIconCollectionViewDelegator()
    : userTapAction_([](const std::string& userId) { openProfileForId(userId); })
{
}

void QRBUserIconCollectionViewDelegator::setCollectionView(platform::CollectionView* view)
{
    // Only registers: the view may still be under construction, and it
    // loads its data when first laid out.
    collectionView_ = view;
    registerCells();
}

void QRBUserIconCollectionViewDelegator::registerCells()
{
    if (!collectionView_)
        return;
    collectionView_->registerCell(kCellIdentifier, [] { return std::make_shared<QRBUserIconCollectionViewCell>(); });
    if (cellFactory_)
        collectionView_->registerCell(kStyledCellIdentifier, cellFactory_);
}

void QRBUserIconCollectionViewDelegator::reload()
{
    if (collectionView_)
        collectionView_->reloadData();
}

void QRBUserIconCollectionViewDelegator::setUserIds(std::vector<std::string> userIds)
{
    userIds_ = std::move(userIds);
    reload();
}

void QRBUserIconCollectionViewDelegator::setCellFactory(platform::CollectionView::CellFactory factory)
{
    cellFactory_ = std::move(factory);
    registerCells();
    reload();
}

void QRBUserIconCollectionViewDelegator::setShowsAddIcon(bool on)
{
    showsAddIcon_ = on;
    reload();
}

void QRBUserIconCollectionViewDelegator::setAddIconImage(std::shared_ptr<platform::Image> image)
{
    addIconImage_ = std::move(image);
    reload();
}

void QRBUserIconCollectionViewDelegator::setBadgeProvider(BadgeProvider provider)
{
    badgeProvider_ = std::move(provider);
    reload();
}

void QRBUserIconCollectionViewDelegator::setItemSize(platform::Size size)
{
    itemSize_ = size;
    reload();
}

int QRBUserIconCollectionViewDelegator::numberOfCells() const
{
    return int(userIds_.size()) + (showsAddIcon_ ? 1 : 0);
}

int QRBUserIconCollectionViewDelegator::itemsPerRow(double width) const
{
    // A row holds at least one cell, however narrow the view.
    if (itemSize_.width <= 0)
        return 1;
    return std::max(1, int(std::floor(width / itemSize_.width)));
}

int QRBUserIconCollectionViewDelegator::numberOfRows(double width) const
{
    const int perRow = itemsPerRow(width);
    return (numberOfCells() + perRow - 1) / perRow;
}

double QRBUserIconCollectionViewDelegator::contentHeight(double width) const
{
    return numberOfRows(width) * std::max(0.0, itemSize_.height);
}

int QRBUserIconCollectionViewDelegator::numberOfItems(platform::CollectionView&, int)
{
    return numberOfCells();
}

std::shared_ptr<platform::CollectionViewCell> QRBUserIconCollectionViewDelegator::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& indexPath)
{
    std::shared_ptr<platform::CollectionViewCell> cell;
    if (cellFactory_) {
        cell = view.dequeueReusableCell(kStyledCellIdentifier, indexPath);
        if (!dynamic_cast<QRBUserIconCell*>(cell.get()))
            cell = nullptr;
    }
    if (!cell)
        cell = view.dequeueReusableCell(kCellIdentifier, indexPath);
    auto* iconCell = dynamic_cast<QRBUserIconCell*>(cell.get());
    if (!iconCell)
        return cell;

    const auto icon = iconCell->userIcon();
    const auto name = iconCell->nameLabel();
    const auto badge = iconCell->badgeImageView();
    if (isAddItem(indexPath.item())) {
        if (icon)
            QZImageCollectionViewLoader::loadImage(icon, "", addIconImage_ ? addIconImage_ : bundleImage("icon_add.png"));
        if (name)
            name->setText("");
        if (badge)
            badge->setImage(nullptr);
        return cell;
    }

    const auto& userId = userIds_.at(std::size_t(indexPath.item()));
    const auto user = QPAddressBookUser::getUserWithId(userId);
    // Unknown users keep the placeholder and show no name.
    if (icon)
        QZImageCollectionViewLoader::loadImage(icon, user ? user->thumbnail() : "", bundleImage("man100.png"));
    if (name)
        name->setText(user ? user->fullName() : "");
    if (badge)
        badge->setImage(badgeProvider_ ? badgeProvider_(userId) : nullptr);
    cell->setNeedsLayout();
    return cell;
}

void QRBUserIconCollectionViewDelegator::didSelectItem(platform::CollectionView& view, const platform::IndexPath& indexPath)
{
    view.deselectItem(indexPath, false);
    if (isAddItem(indexPath.item())) {
        if (addMemberAction_)
            addMemberAction_();
        return;
    }
    if (indexPath.item() < 0 || std::size_t(indexPath.item()) >= userIds_.size())
        return;
    // The action may change the ids; it gets its own copy.
    const std::string userId = userIds_[std::size_t(indexPath.item())];
    if (userTapAction_)
        userTapAction_(userId);
}
