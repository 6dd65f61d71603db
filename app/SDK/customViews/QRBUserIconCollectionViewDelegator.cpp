/*
 * Feeds a collection view with users and an optional add cell, and answers taps on both. The
 * setters store what they are given and reload the view, so cellForItem reads the current state
 * each time. When the add cell comes first, item numbers run one ahead of user indexes, and
 * userIndexForItem translates between them. A tap on the add cell by default opens a contact
 * picker, whose answer comes back through setUsers. Row counts and heights are worked out in two
 * ways: from the bare cell size for a given width, or from the attached view with its spacing and
 * insets.
 */
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "baseViewController/ScreenFactoryRegistry.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace user_icon_delegator {

// A department without a picture of its own shows the first letter of its
// name, at the size the contact lists draw it.
constexpr int kLetterPictureSide = 40;

// The bundle picture a contact falls back on, by the names contacts carry.
std::shared_ptr<platform::Image> defaultIconOf(const Contact& contact)
{
    // Names are compared whole, extension included; an empty or unknown name ends at the last
    // picture.
    const auto& name = contact.defaultIcon();
    if (name == "contacts_icon_p.png")
        return bundleImage("contacts_icon_p.png");
    if (name == "contacts_icon_group.png")
        return bundleImage("contacts_icon_group.png");
    if (name == "quan.png")
        return bundleImage("quan.png");
    return bundleImage("man100.png");
}

// The contact's avatar at its smallest size, over its default picture; a
// contact without an avatar address keeps a picture of its own kind.
void showContact(const std::shared_ptr<platform::ImageView>& icon, const Contact& contact)
{
    if (!contact.imageUrl().empty()) {
        QZImageCollectionViewLoader::loadImage(icon, contact.imageUrl() + "/mini", defaultIconOf(contact));
        return;
    }
    // Stays null for the other kinds of contact, which then get their default picture below.
    std::shared_ptr<platform::Image> picture;
    if (contact.contactType() == Contact::kTypeDepartment)
        picture = letterAvatarImage(contact.displayName(), kLetterPictureSide, kLetterPictureSide);
    else if (contact.contactType() == Contact::kTypeCompany)
        picture = bundleImage("quan.png");
    // Goes through the loader even though there is nothing to fetch: the empty address ends a load
    // the icon may still have from an earlier user, which could otherwise replace this picture
    // later.
    QZImageCollectionViewLoader::loadImage(icon, "", picture ? picture : defaultIconOf(contact));
}

} // namespace user_icon_delegator

QRBUserIconCollectionViewDelegator::QRBUserIconCollectionViewDelegator()
    // The action stays inside the delegator (there is no getter), so it may
    // hold it plainly; the picker's answer holds it weakly.
    : addMemberAction_([this] { openContactPicker(); })
    , userTapAction_([](const std::string& userId) { openProfileForId(userId); })
{
}

// The pointer is not owned. The view passes null when it is destroyed, and registerCells and
// reload then do nothing.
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
    // One identifier for every style: a style's cell that is no user-icon
    // cell gives way to the plain one, so every cell can show a user.
    collectionView_->registerCell(kCellIdentifier, [factory = cellFactory_]() -> std::shared_ptr<platform::CollectionViewCell> {
        // The factory was copied into this closure, so a change to cellFactory_ has no effect
        // until registerCells runs again. A factory that returns null also ends at the plain cell,
        // because the cast of null fails.
        if (factory) {
            auto cell = factory();
            if (dynamic_cast<QRBUserIconCell*>(cell.get()))
                return cell;
        }
        return std::make_shared<QRBUserIconCollectionViewCell>();
    });
}

// Without a view this does nothing, so the setters may be used before one is attached.
void QRBUserIconCollectionViewDelegator::reload()
{
    if (collectionView_)
        collectionView_->reloadData();
}

void QRBUserIconCollectionViewDelegator::setUsers(Contact::List users)
{
    // Null entries go here, so the rest of the class can dereference each user without a check.
    std::erase(users, nullptr);
    users_ = std::move(users);
    reload();
}

std::vector<std::string> QRBUserIconCollectionViewDelegator::userIds() const
{
    std::vector<std::string> ids;
    ids.reserve(users_.size());
    for (const auto& user : users_)
        ids.push_back(user->cid());
    return ids;
}

// An id with no known contact still gets a place, as a contact that carries only the id, so the
// list keeps the length and order of the ids.
void QRBUserIconCollectionViewDelegator::setUserIds(const std::vector<std::string>& userIds)
{
    Contact::List users;
    users.reserve(userIds.size());
    for (const auto& id : userIds) {
        auto contact = profileContactForId(id);
        if (!contact) {
            contact = std::make_shared<Contact>();
            contact->setCid(id);
        }
        users.push_back(std::move(contact));
    }
    setUsers(std::move(users));
}

// The current users go in as the picker's selection, and its answer replaces the whole list rather
// than adding to it.
void QRBUserIconCollectionViewDelegator::openContactPicker()
{
    ContactPickerRequest request;
    request.selectedContacts = users_;
    // The picker may answer after the delegator is gone, so the answer holds it weakly. This needs
    // the delegator to be owned by a shared_ptr.
    request.selectContactMetaBlock = [weak = weak_from_this()](const Contact::List& users, const Contact::List& departments,
                                         const Contact::List& groups) {
        auto self = weak.lock();
        if (!self)
            return;
        // The order of the cells is set here: users first, then departments, then groups. Three
        // empty lists leave no users.
        Contact::List chosen = users;
        chosen.insert(chosen.end(), departments.begin(), departments.end());
        chosen.insert(chosen.end(), groups.begin(), groups.end());
        self->setUsers(std::move(chosen));
    };
    // When the registry makes no screen for this request, nothing opens and the users stay as they
    // were.
    if (auto picker = ScreenFactoryRegistry::make(kContactBookViewController, request))
        openViewController(picker);
}

// Registers before reloading, so that the cells made for the reload come from the new factory.
void QRBUserIconCollectionViewDelegator::setCellFactory(platform::CollectionView::CellFactory factory)
{
    cellFactory_ = std::move(factory);
    registerCells();
    reload();
}

// A mode other than before or after is stored as none, so the other methods meet only known
// values.
void QRBUserIconCollectionViewDelegator::setAddIconMode(int mode)
{
    addIconMode_ = mode == kAddIconBefore || mode == kAddIconAfter ? mode : kAddIconNone;
    reload();
}

// With 3 users the add cell is item 0 in the before mode and item 3, just past the last user, in
// the after mode; -1 means there is none.
int QRBUserIconCollectionViewDelegator::rowForAddIcon() const
{
    switch (addIconMode_) {
    case kAddIconBefore:
        return 0;
    case kAddIconAfter:
        return int(users_.size());
    default:
        return -1;
    }
}

bool QRBUserIconCollectionViewDelegator::indexPathIsAddIcon(const platform::IndexPath& indexPath) const
{
    return isAddItem(indexPath.item());
}

// Gives -1 for the add cell and for items out of range. With 3 users and the add cell first, item
// 0 gives -1 and items 1 to 3 give 0 to 2; with the add cell last, item 3 gives -1.
int QRBUserIconCollectionViewDelegator::userIndexForItem(int item) const
{
    const int index = addIconMode_ == kAddIconBefore ? item - 1 : item;
    return index >= 0 && index < int(users_.size()) ? index : -1;
}

void QRBUserIconCollectionViewDelegator::registerStyleInterfaces()
{
    // The builders are registered once per process and shared by all delegators.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    auto cellWithName = [](bool name) {
        return [name](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            auto cell = std::make_shared<QRBUserIconCollectionViewCell>();
            // The cell's constructor always makes a name label, so a style without one takes it
            // out again. cellForItem has to expect a null name for this reason.
            if (!name)
                cell->setNameLabel(nullptr);
            return cell;
        };
    };
    platform::InterfaceRegistry::registerBuilder(kHeadOnlyInterface, cellWithName(false));
    platform::InterfaceRegistry::registerBuilder(kHeadAndNameInterface, cellWithName(true));
    platform::InterfaceRegistry::registerBuilder(kHeadNameCornerBadgeInterface, cellWithName(true));
}

// A known style picks a builder name and goes through setCellFactory, which registers and reloads.
// An unknown number is stored, but the cells keep the factory they had.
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

void QRBUserIconCollectionViewDelegator::setMetaData(Contact::List contacts)
{
    // isBadged dereferences every entry, so nulls must not get in.
    std::erase(contacts, nullptr);
    metaData_ = std::move(contacts);
    reload();
}

// Wraps each id in a contact that carries nothing else and hands the list to the other overload,
// which stores it and reloads.
void QRBUserIconCollectionViewDelegator::setMetaData(const std::set<std::string>& userIds)
{
    Contact::List contacts;
    for (const auto& id : userIds) {
        auto contact = std::make_shared<Contact>();
        contact->setCid(id);
        contacts.push_back(std::move(contact));
    }
    setMetaData(std::move(contacts));
}

// Compares with the contacts' own equality and not by pointer, so a separately made contact can
// match. The scan is linear and runs for a cell each time it is filled.
bool QRBUserIconCollectionViewDelegator::isBadged(const Contact& contact) const
{
    return std::any_of(metaData_.begin(), metaData_.end(), [&](const auto& chosen) { return *chosen == contact; });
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
    return int(users_.size()) + (hasAddIcon() ? 1 : 0);
}

// Divides by the bare cell width and takes no account of spacing or insets: a width of 320 with
// cells of 60 gives 5. A cell width of zero or less gives 1, which avoids the division.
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
    // Rounds up in whole numbers: 11 cells at 5 per row give (11 + 4) / 5 = 3 rows. itemsPerRow is
    // at least 1, so the divisor is never 0.
    return (numberOfCells() + perRow - 1) / perRow;
}

// Rows times the cell height, with no spacing, header or insets; collectionViewContentHeight
// counts those. A negative cell height counts as 0.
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
    // Asked only when the delegate gave no value; a layout that is not a flow layout counts as no
    // spacing.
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

// n cells need n widths and n - 1 gaps, so one gap is added to the usable width before dividing by
// width plus gap. With 320 usable, cells of 60 and gaps of 10 this is 330 / 70, so 4; a fifth cell
// would need 340. Unlike itemsPerRow it can return 0, when not even one cell fits.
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

// Rounds up like numberOfRows, but takes the row length from the attached view. Without users it
// is 0 whatever the add icon mode.
int QRBUserIconCollectionViewDelegator::calculateCountforRows() const
{
    const int perRow = countOfItemPerRow();
    if (users_.empty() || perRow <= 0)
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
    // Each row is counted with a gap and one gap is taken off again, since gaps lie only between
    // rows: 2 rows of 60 with a line spacing of 10 take 2 * 70 - 10 = 130, to which header, footer
    // and insets are added.
    return header + footer + calculateCountforRows() * (line + heigtForRowAtCollectionView()) - line + insets.top + insets.bottom;
}

int QRBUserIconCollectionViewDelegator::numberOfItems(platform::CollectionView&, int)
{
    return numberOfCells();
}

// Fills the cell through the QRBUserIconCell interface, so it works for any style. Each of the
// three parts may be null, depending on the style, and is checked before use.
std::shared_ptr<platform::CollectionViewCell> QRBUserIconCollectionViewDelegator::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& indexPath)
{
    auto cell = view.dequeueReusableCell(kCellIdentifier, indexPath);
    auto* iconCell = dynamic_cast<QRBUserIconCell*>(cell.get());
    if (!iconCell)
        return cell;

    const auto icon = iconCell->userIcon();
    const auto name = iconCell->nameLabel();
    const auto badge = iconCell->badgeImageView();
    // The add cell is told apart first, because it has no user behind it.
    if (isAddItem(indexPath.item())) {
        // The empty address makes the loader show the given picture and drop any load left from a
        // user this cell showed before. Name and badge are cleared for the same reason: the cell
        // may be a reused one.
        if (icon)
            QZImageCollectionViewLoader::loadImage(icon, "", addIconImage_ ? addIconImage_ : bundleImage("addMember"));
        if (name)
            name->setText("");
        if (badge)
            badge->setImage(nullptr);
        return cell;
    }

    // An item with no user behind it returns the cell unfilled instead of reading past the end of
    // the list.
    const int index = userIndexForItem(indexPath.item());
    if (index < 0)
        return cell;
    const auto& contact = *users_[std::size_t(index)];
    if (icon)
        user_icon_delegator::showContact(icon, contact);
    if (name)
        name->setText(contact.displayName());
    if (badge) {
        // The badge for chosen contacts wins; otherwise the provider is asked by id. Without a
        // provider the image is set to null, which also removes a badge left by the cell's earlier
        // user.
        if (hasbadgeImage() && isBadged(contact))
            badge->setImage(badgeImage_ ? badgeImage_ : bundleImage("report_delayed"));
        else
            badge->setImage(badgeProvider_ ? badgeProvider_(contact.cid()) : nullptr);
    }
    cell->setNeedsLayout();
    return cell;
}

void QRBUserIconCollectionViewDelegator::didSelectItem(platform::CollectionView& view, const platform::IndexPath& indexPath)
{
    // Selection serves only as a tap here, so it is undone at once, before an action can change
    // the list and with it the meaning of this index path.
    view.deselectItem(indexPath, false);
    if (isAddItem(indexPath.item())) {
        if (addMemberAction_)
            addMemberAction_();
        return;
    }
    const int index = userIndexForItem(indexPath.item());
    // The item may be out of range for the current users, so the index is checked before the list
    // is read.
    if (index < 0)
        return;
    // The action may change the users; it gets its own copy of the id.
    const std::string userId = users_[std::size_t(index)]->cid();
    if (userTapAction_)
        userTapAction_(userId);
}
