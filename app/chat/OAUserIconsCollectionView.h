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

// The member avatar grid of the chat and department settings. Type 0 (and
// 1, with the plain add picture) is one row for a chat: the add tile first,
// then as many members as fit (four, five on the widest phones). Type 2
// shows every member, then the add and the delete tile. Tiles are 77 × 90
// points; the grid does not scroll and takes the height its rows need. The
// grid keeps no member data: it asks its source at each reload. Main thread.
class OAUserIconsCollectionView : public platform::View {
public:
    static constexpr double kTileWidth = 77;
    static constexpr double kTileHeight = 90;
    static constexpr double kTopInset = 8;
    static constexpr int kSettingTypeChat = 0;
    static constexpr int kSettingTypePlainAdd = 1;
    static constexpr int kSettingTypeDepartment = 2;

    enum class TileKind { Member, Add, Delete, Blank };
    struct Tile {
        TileKind kind = TileKind::Blank;
        std::string userId;
        // The member's place in the source's list (member tiles only).
        std::size_t memberIndex = 0;
        int ownerType = 0;
        bool deleteBadge = false;
    };

    explicit OAUserIconsCollectionView(platform::Rect frame = {});
    // As wide as the screen, 0 high.
    static std::shared_ptr<OAUserIconsCollectionView> create(int settingType = kSettingTypeChat);

    int settingType() const { return settingType_; }
    void setSettingType(int type) { settingType_ = type; }
    void setUserSource(std::weak_ptr<OAUserIconsCollectionViewDataSource> source) { source_ = std::move(source); }
    void setRefreshDelegate(std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate> delegate) { refresh_ = std::move(delegate); }

    // Rebuilds the tiles, takes contentHeight and tells the delegate.
    void reloadData();
    // The height the tiles of the last reload need.
    double contentHeight() const;
    // What the source asks for now.
    int numberOfItems() const;
    static int tilesPerRow();

    // What the tiles and the background do.
    void tapUser(const std::string& userId);
    void tapDeleteBadge(const std::string& userId);
    void tapAdd();
    void tapDelete();
    void tapBackground();

    // As of the last reload: every tile in order, the member ids shown,
    // those with a delete badge and the members' owner marks.
    const std::vector<Tile>& tiles() const { return tiles_; }
    const std::vector<std::string>& shownIds() const { return shownIds_; }
    const std::vector<std::string>& badgedIds() const { return badgedIds_; }
    const std::vector<int>& ownerTypes() const { return ownerTypes_; }
    bool showsAddTile() const { return showsAdd_; }
    bool showsDeleteTile() const { return showsDelete_; }

private:
    std::shared_ptr<OAUserIconsCollectionViewDataSource> source() const { return source_.lock(); }
    std::vector<Tile> makeTiles() const;
    std::shared_ptr<platform::View> makeTileView(const Tile& tile, platform::Rect frame);
    platform::Rect tileFrame(std::size_t item) const;

    int settingType_ = kSettingTypeChat;
    std::weak_ptr<OAUserIconsCollectionViewDataSource> source_;
    std::weak_ptr<OAUserIconsCollectionViewRefreshDelegate> refresh_;
    std::vector<Tile> tiles_;
    std::vector<std::string> shownIds_;
    std::vector<std::string> badgedIds_;
    std::vector<int> ownerTypes_;
    bool showsAdd_ = false;
    bool showsDelete_ = false;
};
