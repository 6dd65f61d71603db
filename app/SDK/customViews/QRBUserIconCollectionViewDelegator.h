#pragma once
#include "platform/ui/CollectionView.h"

#include <functional>
#include <memory>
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

    // The add-member icon after the users; hidden by default.
    bool showsAddIcon() const { return showsAddIcon_; }
    void setShowsAddIcon(bool on);
    void setAddIconImage(std::shared_ptr<platform::Image> image);
    void setAddMemberAction(std::function<void()> action) { addMemberAction_ = std::move(action); }

    // A corner badge per user; none by default.
    void setBadgeProvider(BadgeProvider provider);
    // Replaces opening the profile on a tap on a user.
    void setUserTapAction(UserAction action) { userTapAction_ = std::move(action); }

    platform::Size itemSize() const { return itemSize_; }
    void setItemSize(platform::Size size);

    int numberOfCells() const;
    int itemsPerRow(double width) const;
    int numberOfRows(double width) const;
    // The rows' height for the width; 0 without cells.
    double contentHeight(double width) const;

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
    bool isAddItem(int item) const { return showsAddIcon_ && item == int(userIds_.size()); }
    void registerCells();
    void reload();

    platform::CollectionView* collectionView_ = nullptr;
    std::vector<std::string> userIds_;
    platform::CollectionView::CellFactory cellFactory_;
    bool showsAddIcon_ = false;
    std::shared_ptr<platform::Image> addIconImage_;
    std::function<void()> addMemberAction_;
    BadgeProvider badgeProvider_;
    UserAction userTapAction_;
    platform::Size itemSize_ { 100, 100 };
};
