#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class OAProfileIconRectView;
class QRBUserIconCollectionViewDelegator;
namespace platform {
class CollectionView;
}

// A fixed grid of avatar tiles with names (read receipts, invitees): one
// 60-point tile per user id, as many to a row as the screen's width holds
// beside 10-point margins, the spare width spread between the columns. The
// view is at least 250 points high. A tap on a tile opens that user, unless
// a tap on any grid was taken less than half a second before. Main thread
// only.
class ProfileIconListView : public platform::View {
public:
    using Row = std::vector<std::shared_ptr<OAProfileIconRectView>>;

    static constexpr double kTileSide = 60;
    static constexpr double kMargin = 10;
    static constexpr double kMinimumHeight = 250;
    static constexpr double kTapInterval = 0.5;

    // The height a grid of that many tiles needs on this screen (the width
    // is not used: the screen's width decides the columns).
    static double getHeightForIconNum(int count, double width);
    // Tiles to a row on this screen.
    static int iconsPerRow();

    explicit ProfileIconListView(platform::Rect frame = {});

    // Replaces the tiles: one per id, the view keeping its origin and taking
    // the width and the grid's height (at least 250 points).
    void setProfiles(const std::vector<std::string>& userIds, int width);
    // Places the tiles; also done on every layout pass.
    void updateAllCells();
    const std::vector<Row>& allCells() const { return allCells_; }

    // Slots for an owner's user-icon collection beside the grid; the grid
    // itself does not use them.
    std::shared_ptr<platform::CollectionView> userIconCollectionView() const { return userIconCollectionView_; }
    void setUserIconCollectionView(std::shared_ptr<platform::CollectionView> view) { userIconCollectionView_ = std::move(view); }
    std::shared_ptr<QRBUserIconCollectionViewDelegator> userIconCollectionViewModel() const { return userIconCollectionViewModel_; }
    void setUserIconCollectionViewModel(std::shared_ptr<QRBUserIconCollectionViewDelegator> model)
    {
        userIconCollectionViewModel_ = std::move(model);
    }

    void layoutSubviews() override;

private:
    std::vector<Row> allCells_;
    std::shared_ptr<platform::CollectionView> userIconCollectionView_;
    std::shared_ptr<QRBUserIconCollectionViewDelegator> userIconCollectionViewModel_;
};
