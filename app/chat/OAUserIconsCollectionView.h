#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class OAUserIconsCollectionView;
class QPAddressBookUser;

// What the member grid asks of its screen. All optional but the ids.
class OAUserIconsCollectionViewDataSource {
public:
    virtual ~OAUserIconsCollectionViewDataSource() = default;
    virtual std::vector<std::string> userIconsCollectionViewGetUserIdArr(OAUserIconsCollectionView&) = 0;
    virtual bool userIconsCollectionViewNeedAddButton(OAUserIconsCollectionView&) { return false; }
    virtual bool userIconsCollectionViewNeedDeleteButton(OAUserIconsCollectionView&) { return false; }
    virtual bool userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& /*userId*/) { return false; }
    // 0 none, 1 group owner, 2 department leader.
    virtual int userIconsCollectionViewGetOwnerTypeOfUserAt(OAUserIconsCollectionView&, std::size_t /*index*/) { return 0; }
    virtual void userIconsCollectionViewOnClickOfUser(OAUserIconsCollectionView&, const std::string& /*userId*/) { }
    virtual void userIconsCollectionViewOnDeleteClickOfUser(OAUserIconsCollectionView&, const std::shared_ptr<QPAddressBookUser>&) { }
    virtual void userIconsCollectionViewAddUser(OAUserIconsCollectionView&) { }
    virtual void userIconsCollectionViewDeleteUserBegin(OAUserIconsCollectionView&) { }
    virtual void userIconsCollectionViewDeleteUserEnd(OAUserIconsCollectionView&) { }
};

// Told the grid's new height after a reload.
class OAUserIconsCollectionViewRefreshDelegate {
public:
    virtual ~OAUserIconsCollectionViewRefreshDelegate() = default;
    virtual void refreshParentViewFrameWithHeight(double height) = 0;
};

// The member avatar grid of the group and department settings: the members
// of the data source's list in order, then an add and a delete tile when
// the source wants them. Tiles are 77 × 90 points, four a row (five on the
// widest phones); the grid does not scroll. Main thread.
class OAUserIconsCollectionView : public platform::View {
public:
    static constexpr double kTileWidth = 77;
    static constexpr double kTileHeight = 90;
    static constexpr int kSettingTypeDepartment = 2;

    explicit OAUserIconsCollectionView(platform::Rect frame = {});

    int settingType() const { return settingType_; }
    void setSettingType(int type) { settingType_ = type; }
    void setUserSource(std::weak_ptr<OAUserIconsCollectionViewDataSource> source) { source_ = std::move(source); }
    void setRefreshDelegate(std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate> delegate) { refresh_ = std::move(delegate); }

    // Rebuilds the tiles and takes contentHeight.
    void reloadData();
    double contentHeight() const;
    static int tilesPerRow();

    // What the tiles and the background do.
    void tapUser(const std::string& userId);
    void tapDeleteBadge(const std::string& userId);
    void tapAdd();
    void tapDelete();
    void tapBackground();

    // The ids shown, the tiles with a delete badge and the owner marks,
    // as of the last reload.
    const std::vector<std::string>& shownIds() const { return shownIds_; }
    const std::vector<std::string>& badgedIds() const { return badgedIds_; }
    const std::vector<int>& ownerTypes() const { return ownerTypes_; }
    bool showsAddTile() const { return showsAdd_; }
    bool showsDeleteTile() const { return showsDelete_; }

private:
    std::shared_ptr<OAUserIconsCollectionViewDataSource> source() const { return source_.lock(); }

    int settingType_ = 0;
    std::weak_ptr<OAUserIconsCollectionViewDataSource> source_;
    std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate> refresh_;
    std::vector<std::string> shownIds_;
    std::vector<std::string> badgedIds_;
    std::vector<int> ownerTypes_;
    bool showsAdd_ = false;
    bool showsDelete_ = false;
};
