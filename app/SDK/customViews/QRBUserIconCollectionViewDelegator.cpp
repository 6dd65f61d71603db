#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/QPAddressBookUser.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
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

void QRBUserIconCollectionViewDelegator::setAddIconMode(int mode)
{
    addIconMode_ = mode == kAddIconBefore || mode == kAddIconAfter ? mode : kAddIconNone;
    reload();
}

int QRBUserIconCollectionViewDelegator::rowForAddIcon() const
{
    switch (addIconMode_) {
    case kAddIconBefore:
        return 0;
    case kAddIconAfter:
        return int(userIds_.size());
    default:
        return -1;
    }
}

bool QRBUserIconCollectionViewDelegator::indexPathIsAddIcon(const platform::IndexPath& indexPath) const
{
    return isAddItem(indexPath.item());
}

int QRBUserIconCollectionViewDelegator::userIndexForItem(int item) const
{
    const int index = addIconMode_ == kAddIconBefore ? item - 1 : item;
    return index >= 0 && index < int(userIds_.size()) ? index : -1;
}

void QRBUserIconCollectionViewDelegator::registerStyleInterfaces()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    auto cellWithName = [](bool name) {
        return [name](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            auto cell = std::make_shared<QRBUserIconCollectionViewCell>();
            if (!name)
                cell->setNameLabel(nullptr);
            return cell;
        };
    };
    platform::InterfaceRegistry::registerBuilder(kHeadOnlyInterface, cellWithName(false));
    platform::InterfaceRegistry::registerBuilder(kHeadAndNameInterface, cellWithName(true));
    platform::InterfaceRegistry::registerBuilder(kHeadNameCornerBadgeInterface, cellWithName(true));
}

void QRBUserIconCollectionViewDelegator::setStyle(int style)
{
    style_ = style;
    const char* interface = style == kStyleHeadOnly ? kHeadOnlyInterface
        : style == kStyleHeadAndName              ? kHeadAndNameInterface
        : style == kStyleHeadNameCornerBadge      ? kHeadNameCornerBadgeInterface
                                                  : nullptr;
    if (!interface) {
        reload();
        return;
    }
    registerStyleInterfaces();
    setCellFactory([interface] { return platform::InterfaceRegistry::instantiateAs<platform::CollectionViewCell>(interface); });
}

void QRBUserIconCollectionViewDelegator::setMetaData(std::set<std::string> userIds)
{
    metaData_ = std::move(userIds);
    reload();
}

void QRBUserIconCollectionViewDelegator::setBadgeImage(std::shared_ptr<platform::Image> image)
{
    badgeImage_ = std::move(image);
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
    return int(userIds_.size()) + (hasAddIcon() ? 1 : 0);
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

double QRBUserIconCollectionViewDelegator::interitemSpacing() const
{
    if (!collectionView_)
        return 0;
    // What the layout puts between items: the view's delegate answers first.
    if (auto delegate = collectionView_->delegate())
        if (auto spacing = delegate->minimumInteritemSpacingForSection(*collectionView_, 0))
            return *spacing;
    auto flow = std::dynamic_pointer_cast<platform::CollectionViewFlowLayout>(collectionView_->layout());
    return flow ? flow->minimumInteritemSpacing : 0;
}

double QRBUserIconCollectionViewDelegator::lineSpacing() const
{
    if (!collectionView_)
        return 0;
    if (auto delegate = collectionView_->delegate())
        if (auto spacing = delegate->minimumLineSpacingForSection(*collectionView_, 0))
            return *spacing;
    auto flow = std::dynamic_pointer_cast<platform::CollectionViewFlowLayout>(collectionView_->layout());
    return flow ? flow->minimumLineSpacing : 0;
}

int QRBUserIconCollectionViewDelegator::countOfItemPerRow() const
{
    if (!collectionView_)
        return 0;
    const auto insets = collectionView_->contentInset();
    const double usable = collectionView_->frame().size.width - insets.left - insets.right;
    const double spacing = interitemSpacing();
    const double step = spacing + itemSize_.width;
    if (usable <= 0 || step <= 0)
        return 0;
    return int(std::floor((usable + spacing) / step));
}

int QRBUserIconCollectionViewDelegator::calculateCountforRows() const
{
    const int perRow = countOfItemPerRow();
    if (userIds_.empty() || perRow <= 0)
        return 0;
    return (numberOfCells() + perRow - 1) / perRow;
}

double QRBUserIconCollectionViewDelegator::collectionViewContentHeight() const
{
    if (!collectionView_)
        return 0;
    const auto insets = collectionView_->contentInset();
    auto flow = std::dynamic_pointer_cast<platform::CollectionViewFlowLayout>(collectionView_->layout());
    const double header = flow ? flow->headerReferenceSize.height : 0;
    const double footer = flow ? flow->footerReferenceSize.height : 0;
    const double line = lineSpacing();
    return header + footer + calculateCountforRows() * (line + heigtForRowAtCollectionView()) - line + insets.top + insets.bottom;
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

    const int index = userIndexForItem(indexPath.item());
    if (index < 0)
        return cell;
    const auto& userId = userIds_[std::size_t(index)];
    const auto user = QPAddressBookUser::getUserWithId(userId);
    // Unknown users keep the placeholder and show no name.
    if (icon)
        QZImageCollectionViewLoader::loadImage(icon, user ? user->thumbnail() : "", bundleImage("man100.png"));
    if (name)
        name->setText(user ? user->fullName() : "");
    if (badge) {
        if (hasbadgeImage() && metaData_.count(userId))
            badge->setImage(badgeImage_ ? badgeImage_ : bundleImage("report_delayed"));
        else
            badge->setImage(badgeProvider_ ? badgeProvider_(userId) : nullptr);
    }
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
    const int index = userIndexForItem(indexPath.item());
    if (index < 0)
        return;
    // The action may change the ids; it gets its own copy.
    const std::string userId = userIds_[std::size_t(index)];
    if (userTapAction_)
        userTapAction_(userId);
}
