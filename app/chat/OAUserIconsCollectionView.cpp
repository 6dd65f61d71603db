/*
 * Lays out avatar tiles for a list of users and passes taps on them to a weakly held source.
 * reloadData drives the work: makeTiles turns the source's answers into tile records, the lookup
 * lists are derived from those, the frame takes the height needed, and makeTileView builds new
 * subviews where tileFrame puts them. The two delete actions tell the source first and then
 * reload, so that its new answers show. Setting the source or the type draws nothing, so both
 * belong before the reloadData call.
 */
#include "chat/OAUserIconsCollectionView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/QRBUserThumbnailUserId.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Taking the longer side gives the same answer whichever way round the screen reports its sides.
double longerScreenSide()
{
    const auto& screen = platform::Screen::main();
    return std::max(screen.width(), screen.height());
}

} // namespace

OAUserIconsCollectionView::OAUserIconsCollectionView(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
}

std::shared_ptr<OAUserIconsCollectionView> OAUserIconsCollectionView::create(int settingType)
{
    // The height stays 0 until the first reloadData, which keeps the width given here.
    auto grid = std::make_shared<OAUserIconsCollectionView>(platform::Rect(0, 0, platform::Screen::main().width(), 0));
    grid->setSettingType(settingType);
    return grid;
}

int OAUserIconsCollectionView::tilesPerRow()
{
    // This is an exact match: a longer side of 736 points gives five tiles, any other size, larger
    // or smaller, gives four.
    return longerScreenSide() == 736 ? 5 : 4;
}

// Counts tiles, not just members. With 6 members, both buttons wanted and four tiles per row, a
// department gets 6 + 1 + 1 = 8, while a chat gets min(7, 4) = 4: the add tile and three members.
// A chat's count leaves out the delete button, since that grid has no such tile.
int OAUserIconsCollectionView::numberOfItems() const
{
    auto src = source();
    if (!src)
        return 0;
    // The source's callbacks take a non-const grid, so this const method has to cast to pass
    // itself along.
    auto& self = const_cast<OAUserIconsCollectionView&>(*this);
    const auto members = static_cast<int>(src->userIconsCollectionViewGetUserIdArr(self).size());
    const bool add = src->userIconsCollectionViewNeedAddButton(self);
    if (settingType_ == kSettingTypeDepartment)
        return members + (add ? 1 : 0) + (src->userIconsCollectionViewNeedDeleteButton(self) ? 1 : 0);
    // A chat's grid is one row: what does not fit is in the full member list.
    return std::min(members + (add ? 1 : 0), tilesPerRow());
}

// Works from the tiles of the last reload, not from the source, so tiles_ must be up to date
// first. Rows are rounded up: 9 tiles at four per row make (9 + 3) / 4 = 3 rows, or 3 * 90 + 8 =
// 278 points. With no tiles only the top inset of 8 remains.
double OAUserIconsCollectionView::contentHeight() const
{
    const std::size_t perRow = static_cast<std::size_t>(tilesPerRow());
    const std::size_t rows = (tiles_.size() + perRow - 1) / perRow;
    return double(rows) * kTileHeight + kTopInset;
}

// Decides what each place in the grid shows. The count comes from numberOfItems, which asks the
// source again, so the source must give the same answers throughout one reload: the member indexes
// below rely on the list and the count agreeing.
std::vector<OAUserIconsCollectionView::Tile> OAUserIconsCollectionView::makeTiles() const
{
    std::vector<Tile> tiles;
    auto src = source();
    if (!src)
        return tiles;
    auto& self = const_cast<OAUserIconsCollectionView&>(*this);
    const auto ids = src->userIconsCollectionViewGetUserIdArr(self);
    const bool add = src->userIconsCollectionViewNeedAddButton(self);
    const bool remove = src->userIconsCollectionViewNeedDeleteButton(self);
    auto plain = [](TileKind kind) {
        Tile tile;
        tile.kind = kind;
        return tile;
    };
    auto member = [&](std::size_t index) {
        Tile tile;
        tile.kind = TileKind::Member;
        tile.userId = ids[index];
        tile.memberIndex = index;
        tile.ownerType = src->userIconsCollectionViewGetOwnerTypeOfUserAt(self, index);
        // The source is asked about a user's badge only while it wants the delete button;
        // otherwise no member gets one.
        tile.deleteBadge = remove && src->userIconsCollectionViewNeedDeleteBadgeForUser(self, tile.userId);
        return tile;
    };
    const int count = numberOfItems();
    for (int item = 0; item < count; ++item) {
        const auto i = static_cast<std::size_t>(item);
        if (settingType_ != kSettingTypeDepartment) {
            // The add tile takes place 0 and shifts the members by one, so item 1 shows ids[0].
            // Without it, item and member index are the same.
            if (add && item == 0)
                tiles.push_back(plain(TileKind::Add));
            else
                tiles.push_back(member(add ? i - 1 : i));
        } else if (i < ids.size()) {
            tiles.push_back(member(i));
        } else if (i == ids.size()) {
            // The first place after the members goes to the add tile, or to the delete tile if
            // there is no add tile. With 5 members and both buttons, item 5 is add and item 6 is
            // delete; with only delete wanted, item 5 is delete.
            tiles.push_back(plain(add ? TileKind::Add : (remove ? TileKind::Delete : TileKind::Blank)));
        } else if (i == ids.size() + 1 && add && remove) {
            tiles.push_back(plain(TileKind::Delete));
        } else {
            tiles.push_back(plain(TileKind::Blank));
        }
    }
    return tiles;
}

platform::Rect OAUserIconsCollectionView::tileFrame(std::size_t item) const
{
    // The flow layout's insets: narrower on the 667-point phones' sides.
    const bool middle = longerScreenSide() == 667;
    const double left = middle ? 10 : 2;
    const double right = middle ? 10 : 8;
    const std::size_t perRow = static_cast<std::size_t>(tilesPerRow());
    // A full row spreads its tiles over the width, as a flow layout does.
    const double room = frame().width() - left - right - double(perRow) * kTileWidth;
    // In a grid too narrow for a full row, room is negative; the gap then stays at 0, so tiles run
    // past the right edge rather than overlap.
    const double gap = perRow > 1 ? std::max(0.0, room / double(perRow - 1)) : 0;
    return platform::Rect(left + double(item % perRow) * (kTileWidth + gap), kTopInset + double(item / perRow) * kTileHeight,
        kTileWidth, kTileHeight);
}

// Stacks the parts of one tile. The button covers the whole tile and takes its tap, so it is added
// after the avatar and name; the owner mark and delete badge follow it so that they lie on top and
// the badge gets its own taps.
std::shared_ptr<platform::View> OAUserIconsCollectionView::makeTileView(const Tile& tile, platform::Rect frame)
{
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(platform::Color::clear());
    view->setClipsToBounds(false);
    // A blank tile holds its place but has no picture and no tap action.
    if (tile.kind == TileKind::Blank)
        return view;
    auto avatar = std::make_shared<platform::ImageView>(platform::Rect(13, 8, 51, 51));
    // Half of the 51-point side, which makes the avatar a circle.
    avatar->setCornerRadius(25.5);
    avatar->setClipsToBounds(true);
    view->addSubview(avatar);
    auto name = std::make_shared<platform::Label>(platform::Rect(0, 62, kTileWidth, 20));
    name->setFont(platform::Font::systemFont(12));
    name->setTextAlignment(platform::TextAlignment::Center);
    view->addSubview(name);
    auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, kTileWidth, kTileHeight));
    view->addSubview(button);
    // The tiles go with the grid; the raw captures never outlive it.
    switch (tile.kind) {
    case TileKind::Member: {
        const auto id = tile.userId;
        qrb::sd_setUserId(avatar, id, 3);
        name->setText(QPAddressBookUser::getUserWithId(id)->fullName());
        button->setAccessibilityIdentifier("OAUserIconsCollectionView.user." + id);
        // The id is captured by value because the tile is a reference into tiles_, which the next
        // reload replaces.
        button->addTarget(platform::ControlEvent::TouchUpInside, [this, id](platform::Control&) { tapUser(id); });
        // Any other owner type leaves the avatar unmarked. The leader mark is wider and flatter
        // than the owner mark, hence the separate frames.
        if (tile.ownerType == 1 || tile.ownerType == 2) {
            auto mark = std::make_shared<platform::ImageView>(
                tile.ownerType == 1 ? platform::Rect(50, 4, 17, 17) : platform::Rect(44, 4, 32, 11));
            mark->setImage(tile.ownerType == 1 ? bundleImage("im_chat_manager_word_bg.png") : bundleImage("call_department_leader_word_bg.png"));
            mark->setAccessibilityIdentifier("OAUserIconsCollectionView.owner." + id);
            view->addSubview(mark);
        }
        if (tile.deleteBadge) {
            auto badge = std::make_shared<platform::Button>(platform::Rect(4, 2, 22, 22));
            badge->setImage(bundleImage("im_delete_member"));
            badge->setAccessibilityIdentifier("OAUserIconsCollectionView.delete." + id);
            badge->addTarget(platform::ControlEvent::TouchUpInside, [this, id](platform::Control&) { tapDeleteBadge(id); });
            view->addSubview(badge);
        }
        break;
    }
    case TileKind::Add:
        // Only the chat type uses its own add picture; types 1 and 2 share the plain one.
        avatar->setImage(settingType_ == kSettingTypeChat ? bundleImage("im_add_picture_setting") : bundleImage("im_add_picture"));
        button->setAccessibilityIdentifier("OAUserIconsCollectionView.add");
        button->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { tapAdd(); });
        break;
    case TileKind::Delete:
        avatar->setImage(bundleImage("im_delete_picture"));
        button->setAccessibilityIdentifier("OAUserIconsCollectionView.remove");
        button->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { tapDelete(); });
        break;
    case TileKind::Blank:
        break;
    }
    return view;
}

// Throws away all subviews and builds them again from the source's current answers. The order
// matters: tiles_ is replaced first, because the lists, the height and the tile views all derive
// from it.
void OAUserIconsCollectionView::reloadData()
{
    // The loop walks a copy of the list, since each removal changes the view's own list.
    for (auto& subview : std::vector<std::shared_ptr<platform::View>>(subviews()))
        subview->removeFromSuperview();
    tiles_ = makeTiles();
    shownIds_.clear();
    badgedIds_.clear();
    ownerTypes_.clear();
    showsAdd_ = false;
    showsDelete_ = false;
    for (const auto& tile : tiles_) {
        showsAdd_ = showsAdd_ || tile.kind == TileKind::Add;
        showsDelete_ = showsDelete_ || tile.kind == TileKind::Delete;
        if (tile.kind != TileKind::Member)
            continue;
        // These two lists grow together, so an index into shownIds_ fits ownerTypes_ too;
        // badgedIds_ may be shorter and has no such match.
        shownIds_.push_back(tile.userId);
        ownerTypes_.push_back(tile.ownerType);
        if (tile.deleteBadge)
            badgedIds_.push_back(tile.userId);
    }
    const auto f = frame();
    setFrame(platform::Rect(f.x(), f.y(), f.width(), contentHeight()));
    // Below the tiles, a tap on the background ends the delete mode.
    auto background = std::make_shared<platform::Button>(platform::Rect(0, 0, f.width(), contentHeight()));
    background->setAccessibilityIdentifier("OAUserIconsCollectionView.background");
    background->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { tapBackground(); });
    // Added before the tiles so that it lies beneath them and gets only the taps they don't cover.
    addSubview(background);
    for (std::size_t item = 0; item < tiles_.size(); ++item)
        addSubview(makeTileView(tiles_[item], tileFrame(item)));
    // Comes last, when frame and tiles are finished, and on every reload, even if the height is
    // unchanged.
    if (auto delegate = refresh_.lock())
        delegate->refreshParentViewFrameWithHeight(contentHeight());
}

void OAUserIconsCollectionView::tapUser(const std::string& userId)
{
    if (auto src = source())
        src->userIconsCollectionViewOnClickOfUser(*this, userId);
}

// The reload follows the source's callback at once, so a member disappears here only if the source
// has dropped it from its list by the time it returns. A source that removes it later has to call
// reloadData itself.
void OAUserIconsCollectionView::tapDeleteBadge(const std::string& userId)
{
    if (auto src = source())
        src->userIconsCollectionViewOnDeleteClickOfUser(*this, QPAddressBookUser::getUserWithId(userId));
    reloadData();
}

// Only passes the tap on; members added as a result show after the next reloadData.
void OAUserIconsCollectionView::tapAdd()
{
    if (auto src = source())
        src->userIconsCollectionViewAddUser(*this);
}

// The source should enter its delete mode inside this callback, because the reload right after it
// asks which users need a badge.
void OAUserIconsCollectionView::tapDelete()
{
    if (auto src = source())
        src->userIconsCollectionViewDeleteUserBegin(*this);
    reloadData();
}

// Unlike tapDelete, this does not reload: badges already drawn stay until reloadData is next
// called.
void OAUserIconsCollectionView::tapBackground()
{
    if (auto src = source())
        src->userIconsCollectionViewDeleteUserEnd(*this);
}
