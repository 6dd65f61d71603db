#include "app/FakeServer.h"
#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "SDK/customViews/Avatars/ProfileIconListView.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/Avatars/ReceiptIconListTableViewCell.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "contacts/QPAddressBookUser.h"
#include "store/ImageCache.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeRestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using platform::Color;
using platform::Rect;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// A face of one colour, as a user's avatar: the colour tells whose it is.
std::string pilFacePng(Color colour)
{
    platform::Canvas canvas({ 40, 40 }, 2);
    canvas.fillRect({ 0, 0, 40, 40 }, colour);
    canvas.fillEllipse({ 12, 8, 16, 16 }, Color::white(1, 0.85));
    canvas.fillEllipse({ 6, 26, 28, 24 }, Color::white(1, 0.85));
    return canvas.makeImage()->pngData();
}

class PilOpenedProfile : public QZViewController {
public:
    explicit PilOpenedProfile(const std::string& id) { setTitle("profile:" + id); }
};

class ProfileIconListViewTest : public BaseScreenFixture {
protected:
    ProfileIconListViewTest() : savedWidth_(platform::Screen::main().width()), savedHeight_(platform::Screen::main().height())
    {
        useFakeServer(service);
        platform::Screen::main().setSize(320, 568);
        window->setFrame({ 0, 0, 320, 568 });
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        ContactLookup::install({ [this](const std::string& id) {
                                    auto it = users.find(id);
                                    return it == users.end() ? nullptr : it->second;
                                },
            nullptr, nullptr });
        ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
            [](const std::shared_ptr<QPAddressBookUser>& user) { return std::make_shared<PilOpenedProfile>(user ? user->userID() : "?"); });
        root = namedScreen("阅读情况");
        root->view()->setBackgroundColor(Color::rgb(240, 240, 240));
        stack = wrapInNavigationController(root);
        show(stack);
    }
    ~ProfileIconListViewTest() override
    {
        runUntil([] { return qrb::pendingImageLoads() == 0; });
        ImageCache::setSharedCache(nullptr);
        platform::Screen::main().setSize(savedWidth_, savedHeight_);
    }

    // A user whose avatar the fake service keeps, its small size in the
    // colour given.
    void addUser(const std::string& id, const std::string& name, std::optional<Color> colour = std::nullopt)
    {
        const std::string avatar = colour ? service.url("/avatars/" + id) : "";
        users[id] = std::make_shared<QPAddressBookUser>(
            Json { { "id", id }, { "status", "1" }, { "fullname", name }, { "type", "0" }, { "avatar", avatar } });
        if (colour)
            service.on("GET", smallPath(id), FakeRestReply::text(pilFacePng(*colour), 200, "image/png"));
    }
    static std::string smallPath(const std::string& id) { return "/avatars/" + id + "/small"; }
    std::size_t requestsFor(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.path == path;
        return n;
    }
    std::shared_ptr<OAProfileIconRectView> tileOf(const ProfileIconListView& grid, const std::string& id) const
    {
        for (const auto& row : grid.allCells())
            for (const auto& tile : row)
                if (tile->userData() == id)
                    return tile;
        return nullptr;
    }
    static Color shownBy(const OAProfileIconRectView& tile)
    {
        auto image = tile.avatarView()->image();
        return image ? image->colorAt(image->pixelWidth() / 2, 2) : Color::clear();
    }
    void settleLoads() { ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; })); }
    std::string topTitle() const { return stack->viewControllers().back()->title(); }

    testsupport::FakeRestService service;
    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users;
    std::shared_ptr<QZViewController> root;
    std::shared_ptr<platform::NavigationController> stack;

private:
    double savedWidth_, savedHeight_;
};

std::vector<std::string> pilIds(int count)
{
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back("u" + std::to_string(i));
    return ids;
}

} // namespace

// The grid's columns come from the screen's width, its height from the rows
// (never under 250 points for the view); the read-receipt row carries the
// grid and a user-icon collection, both sized from the same count.
TEST_F(ProfileIconListViewTest, RowsAndHeightsFollowTheUserCountOnTheScreensWidth)
{
    for (int i = 0; i < 30; ++i)
        addUser("u" + std::to_string(i), "同事" + std::to_string(i));
    ReceiptIconListTableViewCell::registerInterface();
    struct Case {
        double screenWidth;
        int users;
        int perRow;
        double neededHeight;  // getHeightForIconNum
        double viewHeight;
        double lastTileX, lastTileY;
        int collectionRows;  // the receipt row's collection of 100-point icons
    };
    const Case cases[] {
        { 320, 0, 5, 20, 250, -1, -1, 0 },
        { 320, 3, 5, 80, 250, 130, 10, 1 },
        { 320, 5, 5, 80, 250, 250, 10, 2 },
        { 320, 6, 5, 140, 250, 10, 70, 2 },
        { 320, 11, 5, 200, 250, 10, 130, 4 },
        { 320, 25, 5, 320, 320, 250, 250, 9 },
        // 355 points: five columns and 55 spare, 13 between each two.
        { 375, 12, 5, 200, 250, 10 + 73, 130, 4 },
        // 394 points: six columns and 34 spare, 6 between each two.
        { 414, 20, 6, 260, 260, 10 + 66, 190, 5 },
        { 414, 30, 6, 320, 320, 10 + 5 * 66, 250, 8 },
        // Narrower than one tile and its margins: no column, no tile.
        { 60, 4, 0, 20, 250, -1, -1, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.users << " users on a " << c.screenWidth << "-point screen");
        platform::Screen::main().setSize(c.screenWidth, 568);
        EXPECT_EQ(ProfileIconListView::iconsPerRow(), c.perRow);
        // The width argument is not what decides.
        EXPECT_DOUBLE_EQ(ProfileIconListView::getHeightForIconNum(c.users, 1000), c.neededHeight);

        auto cell = platform::InterfaceRegistry::instantiateAs<ReceiptIconListTableViewCell>(ReceiptIconListTableViewCell::kInterfaceName);
        ASSERT_TRUE(cell);
        auto grid = cell->listView();
        ASSERT_TRUE(grid);
        grid->setFrame({ 0, 7, 1, 1 });
        const auto ids = pilIds(c.users);
        grid->setProfiles(ids, int(c.screenWidth));
        EXPECT_EQ(grid->frame(), Rect(0, 7, c.screenWidth, c.viewHeight));
        EXPECT_TRUE(grid->clipsToBounds());
        std::size_t tiles = 0;
        for (const auto& row : grid->allCells()) {
            EXPECT_LE(int(row.size()), c.perRow);
            tiles += row.size();
        }
        EXPECT_EQ(int(tiles), c.perRow > 0 ? c.users : 0);
        EXPECT_EQ(grid->subviews().size(), tiles);
        if (c.lastTileX >= 0) {
            auto last = tileOf(*grid, ids.back());
            ASSERT_TRUE(last);
            grid->layoutIfNeeded();
            EXPECT_EQ(last->frame(), Rect(c.lastTileX, c.lastTileY, 60, 60));
            EXPECT_EQ(last->nameLabel()->text(), "同事" + std::to_string(c.users - 1));
            EXPECT_FALSE(last->showDeleteBadge());
            EXPECT_EQ(last->ownerType(), 0);
        }

        // The row's collection, sized by its owner as the grid is.
        auto collection = cell->userIconCollectionView();
        auto delegator = cell->userIconDelegator();
        ASSERT_TRUE(collection && delegator);
        delegator->setUserIds(ids);
        EXPECT_EQ(delegator->numberOfRows(c.screenWidth), c.collectionRows);
        EXPECT_DOUBLE_EQ(delegator->contentHeight(c.screenWidth), c.collectionRows * 100.0);
        settleLoads();
    }
}

// Setting the users again replaces every tile; none of the old stays behind.
TEST_F(ProfileIconListViewTest, NewUsersReplaceTheOldTiles)
{
    addUser("a", "王芳");
    addUser("b", "李雷");
    ProfileIconListView grid({ 0, 0, 320, 10 });
    grid.setProfiles({ "a", "b", "a" }, 320);
    ASSERT_EQ(grid.allCells().size(), 1u);
    EXPECT_EQ(grid.allCells()[0].size(), 3u);
    grid.setProfiles({ "b" }, 300);
    ASSERT_EQ(grid.allCells().size(), 1u);
    ASSERT_EQ(grid.allCells()[0].size(), 1u);
    EXPECT_EQ(grid.allCells()[0][0]->userData(), "b");
    EXPECT_EQ(grid.subviews().size(), 1u);
    EXPECT_DOUBLE_EQ(grid.frame().width(), 300);
    grid.setProfiles({}, 320);
    EXPECT_TRUE(grid.allCells().empty());
    EXPECT_TRUE(grid.subviews().empty());
    settleLoads();
}

// The tile from its interface file: a round avatar over the name, and the
// delete badge on the avatar's corner only when asked for.
TEST_F(ProfileIconListViewTest, TileShowsItsDeleteBadgeOnTheAvatarsCornerWhenAsked)
{
    OAProfileIconRectView::registerInterface();
    auto tile = platform::InterfaceRegistry::instantiateAs<OAProfileIconRectView>(OAProfileIconRectView::kInterfaceName);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->frame().size, (platform::Size { 60, 60 }));
    tile->layoutIfNeeded();
    EXPECT_TRUE(tile->deleteBadge()->isHidden());
    tile->setShowDeleteBadge(true);
    tile->layoutIfNeeded();
    EXPECT_FALSE(tile->deleteBadge()->isHidden());
    ASSERT_TRUE(tile->deleteBadge()->image());
    const auto avatar = tile->imageButton()->frame();
    const auto badge = tile->deleteBadge()->frame();
    EXPECT_GT(badge.maxX(), avatar.maxX() - 2);
    EXPECT_LT(badge.origin.x, avatar.maxX());
    EXPECT_LE(badge.origin.y, avatar.origin.y);
    EXPECT_LE(tile->nameLabel()->frame().maxY(), 60);
    EXPECT_GE(tile->nameLabel()->frame().origin.y, avatar.maxY());
    EXPECT_DOUBLE_EQ(tile->avatarView()->cornerRadius(), tile->avatarView()->frame().width() / 2);
    tile->setShowDeleteBadge(false);
    EXPECT_TRUE(tile->deleteBadge()->isHidden());
}

// A tap on an avatar opens that user through the screen registry; a second
// tap on any grid within half a second is dropped.
TEST_F(ProfileIconListViewTest, TapOnAnAvatarOpensTheProfileOnceInHalfASecond)
{
    addUser("a", "王芳");
    addUser("b", "李雷");
    addUser("c", "韩梅梅");
    // The stand-in profile screen notes whom it was made for; it stays off
    // the stack until the last tap, so that no push animation moves the clock.
    std::vector<std::string> opened;
    bool push = false;
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [&](const std::shared_ptr<QPAddressBookUser>& user) -> std::shared_ptr<platform::ViewController> {
            opened.push_back(user ? user->userID() : "?");
            return push ? std::make_shared<PilOpenedProfile>(opened.back()) : nullptr;
        });
    auto grid = std::make_shared<ProfileIconListView>(Rect(0, 20, 320, 10));
    auto other = std::make_shared<ProfileIconListView>(Rect(0, 280, 320, 10));
    root->view()->addSubview(grid);
    root->view()->addSubview(other);
    grid->setProfiles({ "a", "b" }, 320);
    other->setProfiles({ "c" }, 320);
    driver.settle();
    clock.advance(1);

    ASSERT_TRUE(driver.tap(tileOf(*grid, "b")->imageButton()));
    EXPECT_EQ(opened, std::vector<std::string> { "b" });
    // Too soon, on another grid as on this one.
    clock.advance(0.3);
    ASSERT_TRUE(driver.tap(tileOf(*other, "c")->imageButton()));
    ASSERT_TRUE(driver.tap(tileOf(*grid, "a")->imageButton()));
    EXPECT_EQ(opened, std::vector<std::string> { "b" });
    clock.advance(0.2);
    push = true;
    ASSERT_TRUE(driver.tap(tileOf(*other, "c")->imageButton()));
    driver.settle();
    EXPECT_EQ(opened, (std::vector<std::string> { "b", "c" }));
    EXPECT_EQ(topTitle(), "profile:c");
    settleLoads();
}

// Avatars come from the image cache or the server without holding up the
// main thread; a reply that is no picture leaves the default avatar, is not
// kept, and is asked for again once its pause is over.
TEST_F(ProfileIconListViewTest, AvatarsLoadOffTheMainThreadAndANonPictureIsAskedForAgain)
{
    testsupport::VirtualClock clock;
    const Color red = Color::rgb(220, 60, 60), blue = Color::rgb(40, 110, 220), green = Color::rgb(40, 170, 90);
    addUser("a", "王芳", red);
    addUser("b", "李雷", blue);
    addUser("n", "无头像");
    // a's small size answers with an error page for now; b's is cached.
    service.on("GET", smallPath("a"), FakeRestReply::text("<html><body>502 Bad Gateway</body></html>", 200, "text/html"));
    ImageCache::sharedCache().storeDataForURL(pilFacePng(blue), service.url(smallPath("b")));
    const auto defaultAvatar = ImageCache::sharedCache().imageForURL("bundle://man100");
    ASSERT_TRUE(defaultAvatar);

    ProfileIconListView grid({ 0, 0, 320, 10 });
    auto isDefault = [&](const std::string& id) {
        auto image = tileOf(grid, id)->avatarView()->image();
        return image && image->pngData() == defaultAvatar->pngData();
    };
    grid.setProfiles({ "a", "b", "n" }, 320);
    // Nothing was read or fetched while the grid was built: every tile shows
    // the default avatar and the loads run on.
    for (const char* id : { "a", "b", "n" })
        EXPECT_TRUE(isDefault(id)) << id;
    EXPECT_GT(qrb::pendingImageLoads(), 0);
    settleLoads();

    EXPECT_EQ(shownBy(*tileOf(grid, "b")), blue);
    EXPECT_TRUE(isDefault("a"));
    EXPECT_TRUE(isDefault("n"));
    EXPECT_EQ(requestsFor(smallPath("a")), 1u);
    EXPECT_EQ(requestsFor(smallPath("b")), 0u);
    EXPECT_FALSE(ImageCache::sharedCache().hasImageForURL(service.url(smallPath("a"))));

    // The server mends a's picture; the next showing after the pause asks
    // again and keeps it.
    service.on("GET", smallPath("a"), FakeRestReply::text(pilFacePng(green), 200, "image/png"));
    clock.advance(ImageCache::kLongestRetryDelay);
    grid.setProfiles({ "a", "b", "n" }, 320);
    settleLoads();
    EXPECT_EQ(shownBy(*tileOf(grid, "a")), green);
    EXPECT_EQ(requestsFor(smallPath("a")), 2u);
    EXPECT_TRUE(ImageCache::sharedCache().hasImageForURL(service.url(smallPath("a"))));
    EXPECT_EQ(requestsFor(smallPath("b")), 0u);
}

// The read-receipt row with its grid, drawn to look at.
TEST_F(ProfileIconListViewTest, ReceiptRowWithTheAvatarGridPicture)
{
    const std::vector<std::pair<std::string, std::optional<Color>>> people {
        { "王芳", Color::rgb(220, 90, 80) }, { "李雷", Color::rgb(60, 130, 220) }, { "韩梅梅", Color::rgb(240, 170, 60) },
        { "张伟", std::nullopt }, { "欧阳小明", Color::rgb(70, 170, 120) }, { "刘洋", Color::rgb(150, 100, 200) },
        { "陈静", std::nullopt }, { "赵敏", Color::rgb(40, 160, 180) },
    };
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < people.size(); ++i) {
        ids.push_back("p" + std::to_string(i));
        addUser(ids.back(), people[i].first, people[i].second);
    }
    ReceiptIconListTableViewCell::registerInterface();
    auto cell = platform::InterfaceRegistry::instantiateAs<ReceiptIconListTableViewCell>(ReceiptIconListTableViewCell::kInterfaceName);
    ASSERT_TRUE(cell);
    auto header = std::make_shared<platform::Label>(Rect(12, 8, 296, 24));
    header->setText("已读 8人");
    header->setFont(platform::Font::systemFont(15));
    header->setTextColor(Color::rgb(102, 102, 102));
    root->view()->addSubview(header);
    auto grid = cell->listView();
    grid->setProfiles(ids, 320);
    cell->setFrame({ 0, 40, 320, grid->frame().height() });
    cell->setBackgroundColor(Color::whiteColor());
    root->view()->addSubview(cell);
    driver.settle();
    settleLoads();
    driver.settle();
    EXPECT_TRUE(driver.isShown("欧阳小明"));
    EXPECT_DOUBLE_EQ(cell->frame().height(), 250);

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "receipt_avatar_grid.png").string()));
}
