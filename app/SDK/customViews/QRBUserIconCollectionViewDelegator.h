#pragma once
#include "baseViewController/ContactPickerRequest.h"
#include "contacts/Contact.h"
#include "platform/ui/CollectionView.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Image;
}

// Feeds a collection view of user icons: one cell per contact (a user, a
// department, a chat group or the whole company: its avatar, or a picture of
// its name's first letter, and its name), and, when wanted, an add-member
// icon before or after them. The rows and the height follow from the item
// size and the view's width, so the owner can size a non-scrolling list to
// its content. A tap on a contact opens it; a tap on the add-member icon
// opens the contact picker, whose choice becomes the new users. Main thread
// only.
class QRBUserIconCollectionViewDelegator : public platform::CollectionViewDataSource,
                                           public platform::CollectionViewDelegate,
                                           public std::enable_shared_from_this<QRBUserIconCollectionViewDelegator> {
public:
    using UserAction = std::function<void(const std::string& userId)>;
    using BadgeProvider = std::function<std::shared_ptr<platform::Image>(const std::string& userId)>;

    // What the add-member icon asks of the contact picker, registered with
    // ScreenFactoryRegistry under kContactBookViewController: the users
    // shown, preselected, and the block that receives the confirmed choice.
    using ContactPickerRequest = ::ContactPickerRequest;
    static constexpr const char* kContactBookViewController = "QZContactBookViewController";

    QRBUserIconCollectionViewDelegator();

    // The view fed; it keeps the delegator, so the delegator does not keep it.
    void setCollectionView(platform::CollectionView* view);
    platform::CollectionView* collectionView() const { return collectionView_; }

    const Contact::List& users() const { return users_; }
    // Reloads the view; missing contacts are left out.
    void setUsers(Contact::List users);
    // The users' ids, in order.
    std::vector<std::string> userIds() const;
    // The contacts of the ids as the directory knows them (a user, a
    // department, the whole company or a chat group). An id it does not know
    // (yet) stays as a contact of that id alone, so that the member is
    // neither hidden nor lost when the owner reads the ids back. Reloads.
    void setUserIds(const std::vector<std::string>& userIds);

    // The cell style: any cell that also is a QRBUserIconCell. An empty
    // factory, or one whose cells are no user-icon cells, keeps the plain one.
    void setCellFactory(platform::CollectionView::CellFactory factory);

    // Where the add-member icon stands: none (the default), before the
    // users or after them.
    enum AddIconMode { kAddIconNone = 0, kAddIconBefore = 1, kAddIconAfter = 2 };
    int addIconMode() const { return addIconMode_; }
    // Any other value is none.
    void setAddIconMode(int mode);
    bool hasAddIcon() const { return addIconMode_ != kAddIconNone; }
    // The add-member icon after the users, or none.
    bool showsAddIcon() const { return hasAddIcon(); }
    void setShowsAddIcon(bool on) { setAddIconMode(on ? kAddIconAfter : kAddIconNone); }
    // The add-member icon's item: 0 before the users, the users' count after
    // them, -1 without the icon.
    int rowForAddIcon() const;
    bool indexPathIsAddIcon(const platform::IndexPath& indexPath) const;
    // The add-member picture; the bundle's "addMember" unless set.
    void setAddIconImage(std::shared_ptr<platform::Image> image);
    // Replaces opening the contact picker; an empty action does nothing.
    void setAddMemberAction(std::function<void()> action) { addMemberAction_ = std::move(action); }
    // The default add-member action: the contact picker with the users
    // preselected; its confirmed users, departments and groups, in that
    // order, become the users. Nothing opens when no picker is registered.
    void openContactPicker();

    // A corner badge per user; none by default.
    void setBadgeProvider(BadgeProvider provider);

    // The cell styles, each from its interface file: the head only, the head
    // and the name, or these and a corner badge on the users of metaData.
    enum Style { kStyleHeadOnly = 1, kStyleHeadAndName = 2, kStyleHeadNameCornerBadge = 3 };
    static constexpr const char* kHeadOnlyInterface = "QRBUserIconCollectionViewCell_HeadOnly";
    static constexpr const char* kHeadAndNameInterface = "QRBUserIconCollectionViewCell_HeadAndName";
    static constexpr const char* kHeadNameCornerBadgeInterface = "QRBUserIconCollectionViewCell_HeadNameCornerBadge";
    // Registers the three styles' interface files (once).
    static void registerStyleInterfaces();
    int style() const { return style_; }
    // Styles 1 to 3 take their interface file's cells; other values keep the
    // cells as they are.
    void setStyle(int style);
    bool hasbadgeImage() const { return style_ == kStyleHeadNameCornerBadge; }
    // The contacts that carry badgeImage in the corner-badge style.
    const Contact::List& metaData() const { return metaData_; }
    void setMetaData(Contact::List contacts);
    // The same by ids.
    void setMetaData(const std::set<std::string>& userIds);
    void setBadgeImage(std::shared_ptr<platform::Image> image);
    // Replaces opening the profile on a tap on a user.
    void setUserTapAction(UserAction action) { userTapAction_ = std::move(action); }

    platform::Size itemSize() const { return itemSize_; }
    void setItemSize(platform::Size size);

    int numberOfCells() const;
    int itemsPerRow(double width) const;
    int numberOfRows(double width) const;
    // The rows' height for the width; 0 without cells.
    double contentHeight(double width) const;

    // The same measured on the collection view fed, for its owner to size
    // it: its width less its side insets, the spacing its layout puts between
    // items and lines, its header and footer and its top and bottom insets.
    // No item fits a row (0) when that width or an item with its spacing is
    // not above 0, and there are no rows without users.
    int countOfItemPerRow() const;
    int calculateCountforRows() const;
    double heigtForRowAtCollectionView() const { return itemSize_.height; }
    double collectionViewContentHeight() const;

    // Data source and delegate.
    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view, const platform::IndexPath& indexPath) override;
    void didSelectItem(platform::CollectionView& view, const platform::IndexPath& indexPath) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override { return itemSize_; }
    std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&, int) override { return platform::EdgeInsets {}; }
    std::optional<double> minimumLineSpacingForSection(platform::CollectionView&, int) override { return 0.0; }
    std::optional<double> minimumInteritemSpacingForSection(platform::CollectionView&, int) override { return 0.0; }

    // The reuse identifier of every cell, whatever its style.
    static constexpr const char* kCellIdentifier = "QRBUserIconCollectionViewDelegatorCellIdentifier";
    static const char* cellIdentifier() { return kCellIdentifier; }

private:
    bool isAddItem(int item) const { return hasAddIcon() && item == rowForAddIcon(); }
    // The user shown at the item, -1 for none.
    int userIndexForItem(int item) const;
    double interitemSpacing() const;
    double lineSpacing() const;
    bool isBadged(const Contact& contact) const;
    void registerCells();
    void reload();

    platform::CollectionView* collectionView_ = nullptr;
    Contact::List users_;
    platform::CollectionView::CellFactory cellFactory_;
    int addIconMode_ = kAddIconNone;
    int style_ = 0;
    Contact::List metaData_;
    std::shared_ptr<platform::Image> badgeImage_;
    std::shared_ptr<platform::Image> addIconImage_;
    std::function<void()> addMemberAction_;
    BadgeProvider badgeProvider_;
    UserAction userTapAction_;
    platform::Size itemSize_ { 100, 100 };
};
