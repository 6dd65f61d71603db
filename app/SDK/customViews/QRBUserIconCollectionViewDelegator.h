#pragma once
#include "platform/ui/CollectionView.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Image;
}

// Feeds a collection view of user icons: one cell per user id (avatar and
// name from the directory), then, when wanted, an add-member icon. The rows
// and the height follow from the item size and the view's width, so the
// owner can size a non-scrolling list to its content. A tap on a user opens
// that user's profile; a tap on the add-member icon runs the add-member
// action. Main thread only.
class QRBUserIconCollectionViewDelegator : public platform::CollectionViewDataSource, public platform::CollectionViewDelegate {
public:
    using UserAction = std::function<void(const std::string& userId)>;
    using BadgeProvider = std::function<std::shared_ptr<platform::Image>(const std::string& userId)>;

    QRBUserIconCollectionViewDelegator();

    // The view fed; it keeps the delegator, so the delegator does not keep it.
    void setCollectionView(platform::CollectionView* view);
    platform::CollectionView* collectionView() const { return collectionView_; }

    const std::vector<std::string>& userIds() const { return userIds_; }
    // Reloads the view.
    void setUserIds(std::vector<std::string> userIds);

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
    void setAddIconImage(std::shared_ptr<platform::Image> image);
    void setAddMemberAction(std::function<void()> action) { addMemberAction_ = std::move(action); }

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
    // The users that carry badgeImage in the corner-badge style.
    const std::set<std::string>& metaData() const { return metaData_; }
    void setMetaData(std::set<std::string> userIds);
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

    static constexpr const char* kCellIdentifier = "QRBUserIconCollectionViewCell";
    static constexpr const char* kStyledCellIdentifier = "QRBUserIconCollectionViewCell.styled";

private:
    bool isAddItem(int item) const { return hasAddIcon() && item == rowForAddIcon(); }
    // The user shown at the item, -1 for none.
    int userIndexForItem(int item) const;
    double interitemSpacing() const;
    double lineSpacing() const;
    void registerCells();
    void reload();

    platform::CollectionView* collectionView_ = nullptr;
    std::vector<std::string> userIds_;
    platform::CollectionView::CellFactory cellFactory_;
    int addIconMode_ = kAddIconNone;
    int style_ = 0;
    std::set<std::string> metaData_;
    std::shared_ptr<platform::Image> badgeImage_;
    std::shared_ptr<platform::Image> addIconImage_;
    std::function<void()> addMemberAction_;
    BadgeProvider badgeProvider_;
    UserAction userTapAction_;
    platform::Size itemSize_ { 100, 100 };
};
