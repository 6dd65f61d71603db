/*
 * Fills a view with rows of avatar tiles for a list of user ids and opens a profile on a tap.
 * setProfiles drops the old tiles, sizes the view, builds the new tiles row by row into allCells_
 * and ends in updateAllCells, which alone sets their frames and also runs at each layout pass. The
 * column count comes from the main screen's width, not the view's, so the static height function
 * and the filled grid count rows alike.
 */
#include "SDK/customViews/Avatars/ProfileIconListView.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "contacts/QPAddressBookUser.h"
#include "store/ImageCache.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// One time for every grid of the app, so that two quick taps on two grids
// open one profile.
std::optional<double> gIconListLastTap;

// Rounds up, so a part-filled row counts: 11 icons at 5 per row give (11 + 4) / 5 = 3. The early
// return also keeps a zero perRow out of the division.
int iconListRows(int count, int perRow)
{
    if (perRow <= 0 || count <= 0)
        return 0;
    return (count + perRow - 1) / perRow;
}

std::shared_ptr<platform::Image> iconListDefaultAvatar()
{
    // Looked up once it can be found, then kept.
    static std::shared_ptr<platform::Image> avatar;
    if (!avatar)
        avatar = ImageCache::sharedCache().imageForURL("bundle://man100");
    return avatar;
}

void iconListOpenProfile(const std::string& userId)
{
    const double now = platform::RunLoop::main().now();
    // Only a tap after the last one within the interval is dropped: a clock
    // set back does not shut the grids for good.
    if (gIconListLastTap && now >= *gIconListLastTap && now - *gIconListLastTap < ProfileIconListView::kTapInterval)
        return;
    // Only taps that go through are recorded, so a run of dropped taps does not prolong the wait.
    gIconListLastTap = now;
    openProfileForId(userId);
}

} // namespace

int ProfileIconListView::iconsPerRow()
{
    const double usable = platform::Screen::main().width() - 2 * kMargin;
    // A screen no wider than its margins gives 0 columns, and from that 0 rows and no tiles.
    return usable > 0 ? int(std::floor(usable / kTileSide)) : 0;
}

double ProfileIconListView::getHeightForIconNum(int count, double)
{
    // Rows and margins only, without the kMinimumHeight floor that setProfiles applies; the second
    // argument is not used.
    return iconListRows(count, iconsPerRow()) * kTileSide + 2 * kMargin;
}

ProfileIconListView::ProfileIconListView(platform::Rect frame) : View(frame) { }

void ProfileIconListView::setProfiles(const std::vector<std::string>& userIds, int width)
{
    setClipsToBounds(true);
    // Loops over a copy, because each removal changes the view's own list.
    for (const auto& sub : std::vector(subviews()))
        sub->removeFromSuperview();
    // The rows share ownership of their tiles, so without this the old ones would stay alive and
    // still be given frames.
    allCells_.clear();

    const int perRow = iconsPerRow();
    const int rows = iconListRows(int(userIds.size()), perRow);
    platform::Rect box = frame();
    box.size.width = width;
    box.size.height = std::max(rows * kTileSide + 2 * kMargin, kMinimumHeight);
    setFrame(box);

    OAProfileIconRectView::registerInterface();
    const auto placeholder = iconListDefaultAvatar();
    for (int r = 0; r < rows; ++r) {
        Row row;
        for (int c = 0; c < perRow; ++c) {
            const std::size_t index = std::size_t(c + r * perRow);
            // Ends the last row early: 11 ids at 5 per row leave one tile in the third.
            if (index >= userIds.size())
                break;
            auto tile = platform::InterfaceRegistry::instantiateAs<OAProfileIconRectView>(OAProfileIconRectView::kInterfaceName);
            if (!tile)
                continue;
            const std::string& userId = userIds[index];
            // An id with no known user still gets a tile, and a tap on it still passes that id on.
            const auto user = QPAddressBookUser::getUserWithId(userId);
            tile->setClipsToBounds(true);
            tile->nameLabel()->setText(user ? user->fullName() : "");
            qrb::setImageWithURL(tile->avatarView(), user ? user->thumbnail() : "", ImageScaleSmall, placeholder);
            tile->setUserData(userId);
            tile->setShowDeleteBadge(false);
            tile->setOwnerType(0);
            // The id is captured by value, since the caller's list may be gone by the time of a
            // tap.
            tile->setOnClick([userId] { iconListOpenProfile(userId); });
            addSubview(tile);
            // Comes last because the move leaves tile empty.
            row.push_back(std::move(tile));
        }
        allCells_.push_back(std::move(row));
    }
    updateAllCells();
}

void ProfileIconListView::updateAllCells()
{
    const int perRow = iconsPerRow();
    // The width the columns leave over, spread between them in whole points.
    const int spare = int(std::floor(platform::Screen::main().width() - 2 * kMargin)) % int(kTileSide);
    // Whole-number division leaves any remainder at the right: 23 spare points over 5 columns give
    // 4 gaps of 5, with 3 left over. A single column has no gap to divide by.
    const int gap = perRow > 1 ? spare / (perRow - 1) : 0;
    for (std::size_t i = 0; i < allCells_.size(); ++i) {
        for (std::size_t j = 0; j < allCells_[i].size(); ++j)
            allCells_[i][j]->setFrame({ double(j) * (kTileSide + gap) + kMargin, double(i) * kTileSide + kMargin, kTileSide, kTileSide });
    }
}

void ProfileIconListView::layoutSubviews()
{
    View::layoutSubviews();
    // Only the frames are worked out anew; which tile sits in which row stays as setProfiles left
    // it.
    updateAllCells();
}
