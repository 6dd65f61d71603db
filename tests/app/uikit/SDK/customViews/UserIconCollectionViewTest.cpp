/*
 * Exercises a grid of user avatars from the ids it is given to the pixels it draws: layout, taps,
 * badges and avatar downloads. The fixture puts a list on a "members" screen inside a navigation
 * stack and answers contact lookups from a map, so a test first adds users and then shows their
 * ids. Showing them passes the ids to the list's delegator, asks it for the content height at the
 * current width and resizes the list to match. The screen size and the shared image cache outlive
 * a test, so the fixture restores the one and clears the other when it ends.
 */
#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewCell.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "contacts/QPAddressBookUser.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "store/ImageCache.h"
#include "support/FakeRestService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using platform::Color;
using platform::Rect;

namespace {

// A round face of one colour, as a user's avatar.
std::shared_ptr<platform::Image> uiFace(Color color)
{
    // At scale 2 the 60-point canvas becomes 120 by 120 pixels. The paler ellipse covers points 18
    // to 42 across and 14 to 38 down, so a pixel near a corner keeps the plain colour, which the
    // drawing test relies on.
    platform::Canvas canvas({ 60, 60 }, 2);
    canvas.fillRect({ 0, 0, 60, 60 }, color);
    canvas.fillEllipse({ 18, 14, 24, 24 }, Color::white(1, 0.8));
    return canvas.makeImage();
}

// Takes the place of the contact details screen. The id goes into the title so that a test can
// tell from the top of the navigation stack whose profile was opened.
class UiOpenedProfile : public QZViewController {
public:
    explicit UiOpenedProfile(const std::string& id) { setTitle("profile:" + id); }
};

class UserIconCollectionViewTest : public BaseScreenFixture {
protected:
    // The initialisers run before the body, so they record the screen size as it was before
    // setSize changes it.
    UserIconCollectionViewTest() : savedWidth_(platform::Screen::main().width()), savedHeight_(platform::Screen::main().height())
    {
        platform::Screen::main().setSize(320, 568);
        window->setFrame({ 0, 0, 320, 568 });
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        // The map is read when a lookup happens, not now, so users added later by a test are
        // found. An id missing from the map gives null.
        ContactLookup::install({ [this](const std::string& id) {
                                    auto it = users.find(id);
                                    return it == users.end() ? nullptr : it->second;
                                },
            nullptr, nullptr });
        auto root = namedScreen("members");
        root->view()->setBackgroundColor(Color::rgb(240, 240, 240));
        stack = wrapInNavigationController(root);
        show(stack);
        // The height of 10 is provisional: showUsers replaces it with the content height and keeps
        // the width.
        list = std::make_shared<QRBProfileIconCollectionView>(Rect(0, 80, 320, 10), nullptr);
        root->view()->addSubview(list);
    }
    ~UserIconCollectionViewTest() override
    {
        // Outstanding image loads must end while this test's cache is still in place; otherwise
        // one could finish after the cache has been removed.
        testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
        ImageCache::setSharedCache(nullptr);
        platform::Screen::main().setSize(savedWidth_, savedHeight_);
    }

    void addUser(const std::string& id, const std::string& name, const std::string& avatar = "")
    {
        users[id] = std::make_shared<QPAddressBookUser>(Json { { "id", id }, { "status", "1" }, { "fullname", name }, { "type", "0" }, { "avatar", avatar } });
    }
    // Sets the users and sizes the list to its content, as its owners do.
    void showUsers(std::vector<std::string> ids)
    {
        // The ids go in first because the height depends on the number of cells. The width must
        // already be right, since it decides how many cells share a row: at 320 points, four cells
        // need two rows, so the list becomes 200 high.
        list->delegator()->setUserIds(std::move(ids));
        auto frame = list->frame();
        frame.size.height = list->delegator()->contentHeight(frame.size.width);
        list->setFrame(frame);
        driver.settle();
    }
    std::string topTitle() const { return stack->viewControllers().back()->title(); }

    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users;
    std::shared_ptr<platform::NavigationController> stack;
    std::shared_ptr<QRBProfileIconCollectionView> list;

private:
    double savedWidth_, savedHeight_;
};

} // namespace

TEST_F(UserIconCollectionViewTest, IsAFixedWhiteListOfHundredPointCells)
{
    EXPECT_EQ(list->backgroundColor(), Color::whiteColor());
    EXPECT_FALSE(list->isScrollEnabled());
    EXPECT_FALSE(list->bounces());
    EXPECT_FALSE(list->alwaysBounceVertical());
    EXPECT_FALSE(list->alwaysBounceHorizontal());
    EXPECT_EQ(list->dataSource(), list->delegator());
    EXPECT_EQ(list->delegator()->itemSize(), (platform::Size { 100, 100 }));
}

TEST_F(UserIconCollectionViewTest, CellsRowsAndHeightFollowTheUsersAndTheWidth)
{
    for (int i = 0; i < 8; ++i)
        addUser("u" + std::to_string(i), "同事" + std::to_string(i));
    // The cell count includes the add icon. A row takes as many whole 100-point cells as fit, and
    // one at the least: 3 at 320 or 375 points, 4 at 414. Seven users and the icon are therefore 8
    // cells, or 3 rows at 375, while eight users at 414 fill just 2.
    struct Case {
        int users;
        bool addIcon;
        double width;
        int cells, rows;
        double height;
    };
    const Case cases[] {
        { 0, false, 320, 0, 0, 0 },
        { 0, true, 320, 1, 1, 100 },
        { 1, false, 320, 1, 1, 100 },
        { 3, false, 320, 3, 1, 100 },
        { 3, true, 320, 4, 2, 200 },
        { 7, false, 320, 7, 3, 300 },
        { 7, true, 375, 8, 3, 300 },
        { 8, false, 414, 8, 2, 200 },
        { 2, false, 60, 2, 2, 200 },  // narrower than a cell: one per row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.users << " users, add icon " << c.addIcon << ", width " << c.width);
        // Width and icon are both set before showUsers, which computes the height from them.
        list->setFrame({ 0, 80, c.width, 10 });
        list->delegator()->setShowsAddIcon(c.addIcon);
        std::vector<std::string> ids;
        for (int i = 0; i < c.users; ++i)
            ids.push_back("u" + std::to_string(i));
        showUsers(ids);
        EXPECT_EQ(list->delegator()->numberOfCells(), c.cells);
        EXPECT_EQ(list->delegator()->numberOfRows(c.width), c.rows);
        EXPECT_DOUBLE_EQ(list->delegator()->contentHeight(c.width), c.height);
        // The view agrees: every cell is realised, 100 by 100, inside the height.
        const auto cells = list->visibleCells();
        // The visible cells can stand for all cells here because showUsers has made the list as
        // tall as its content.
        EXPECT_EQ(int(cells.size()), c.cells);
        for (auto& cell : cells) {
            EXPECT_EQ(cell->frame().size, (platform::Size { 100, 100 }));
            EXPECT_LE(cell->frame().maxY(), c.height + 0.001);
        }
        EXPECT_LE(list->contentSize().height, c.height + 0.001);
    }
}

TEST_F(UserIconCollectionViewTest, ATapOnAUserOpensItsProfileAndTheAddIconRunsTheAction)
{
    // A null user would give the title "profile:?", so a call without a user fails the title check
    // instead of crashing.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [](const std::shared_ptr<QPAddressBookUser>& user) { return std::make_shared<UiOpenedProfile>(user ? user->userID() : "?"); });
    addUser("a", "王芳");
    addUser("b", "李雷");
    int adds = 0;
    list->delegator()->setAddMemberAction([&] { ++adds; });
    list->delegator()->setShowsAddIcon(true);
    showUsers({ "a", "b" });

    ASSERT_TRUE(driver.tap("李雷"));
    driver.settle();
    EXPECT_EQ(topTitle(), "profile:b");
    EXPECT_EQ(adds, 0);

    stack->popViewController(false);
    driver.settle();
    // The two users take items 0 and 1, which leaves item 2 to the icon.
    auto addCell = list->cellForItem({ 0, 2 });
    ASSERT_TRUE(addCell);
    ASSERT_TRUE(driver.tap(addCell));
    driver.settle();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(topTitle(), "members") << "the add icon opens no profile";

    // A user the directory does not know opens nothing but the message box.
    showUsers({ "ghost" });
    // The icon is still switched on, so item 0 is the unknown user and item 1 the icon.
    ASSERT_TRUE(driver.tap(list->cellForItem({ 0, 0 })));
    driver.settle();
    EXPECT_EQ(topTitle(), "members");
    EXPECT_TRUE(driver.isShown("账户不存在"));
}

TEST_F(UserIconCollectionViewTest, BadgesSitOnTheAvatarAndShrinkOnFourInchScreens)
{
    addUser("a", "王芳");
    addUser("b", "李雷");
    auto star = uiFace(Color::rgb(240, 60, 60));
    list->delegator()->setBadgeProvider([&](const std::string& id) { return id == "b" ? star : nullptr; });
    // Each pair is a screen height and the badge width expected there. The shorter 480-point
    // screen keeps the 20-point badge, so the 18-point one goes with the height 568 and not with
    // every small screen.
    for (const auto& [height, width] : std::vector<std::pair<double, double>> { { 568, 18 }, { 667, 20 }, { 480, 20 } }) {
        SCOPED_TRACE(height);
        platform::Screen::main().setSize(320, height);
        showUsers({ "a", "b" });
        auto a = std::dynamic_pointer_cast<QRBUserIconCollectionViewCell>(list->cellForItem({ 0, 0 }));
        auto b = std::dynamic_pointer_cast<QRBUserIconCollectionViewCell>(list->cellForItem({ 0, 1 }));
        ASSERT_TRUE(a && b);
        // The cells measure the same at each screen height, so layout is requested explicitly to
        // have the badge measured again.
        a->setNeedsLayout();
        b->setNeedsLayout();
        driver.settle();
        EXPECT_FALSE(a->badgeImageView()->image());
        EXPECT_EQ(b->badgeImageView()->image(), star);
        EXPECT_DOUBLE_EQ(b->layerBageViewWidth(), width);
        EXPECT_DOUBLE_EQ(b->badgeImageView()->frame().size.width, width);
        // On the avatar's top right corner, over it.
        const auto icon = b->userIcon()->frame();
        const auto badge = b->badgeImageView()->frame();
        // With the next check, this means the badge straddles the avatar's right edge: it starts
        // inside the edge and ends beyond it.
        EXPECT_GT(badge.maxX(), icon.maxX());
        EXPECT_LT(badge.origin.x, icon.maxX());
        EXPECT_LT(badge.origin.y, icon.origin.y + 5);
        EXPECT_DOUBLE_EQ(b->userIcon()->cornerRadius(), icon.size.width / 2);
    }
    // A reused cell forgets its user's name and badge.
    auto b = std::dynamic_pointer_cast<QRBUserIconCollectionViewCell>(list->cellForItem({ 0, 1 }));
    // This cell has just shown both a name and the star, so the empty values below can only come
    // from the reset.
    b->prepareForReuse();
    EXPECT_EQ(b->nameLabel()->text(), "");
    EXPECT_FALSE(b->badgeImageView()->image());
}

TEST_F(UserIconCollectionViewTest, DrawsMembersWithTheirAvatars)
{
    testsupport::FakeRestService service;
    // The routes end in "/mini" but the avatar addresses given to the users do not; the suffix has
    // to be added by the code under test.
    service.on("GET", "/avatars/1.png/mini", testsupport::FakeRestReply::text(uiFace(Color::rgb(40, 136, 229))->pngData(), 200, "image/png"));
    service.on("GET", "/avatars/2.png/mini", testsupport::FakeRestReply::text(uiFace(Color::rgb(230, 120, 40))->pngData(), 200, "image/png"));
    service.on("GET", "/avatars/3.png/mini", testsupport::FakeRestReply::text(uiFace(Color::rgb(60, 170, 90))->pngData(), 200, "image/png"));
    service.on("GET", "/avatars/broken.png", testsupport::FakeRestReply::text("<html>oops</html>", 200, "text/html"));
    addUser("a", "王芳", service.url("/avatars/1.png"));
    addUser("b", "李雷", service.url("/avatars/2.png"));
    addUser("c", "韩梅梅", service.url("/avatars/3.png"));
    addUser("d", "赵强", service.url("/avatars/broken.png"));
    addUser("e", "陈静");
    platform::Canvas dot({ 20, 20 }, 2);
    dot.fillEllipse({ 2, 2, 16, 16 }, Color::rgb(240, 60, 60));
    auto badge = dot.makeImage();
    list->delegator()->setBadgeProvider([&](const std::string& id) { return id == "c" ? badge : nullptr; });
    list->delegator()->setShowsAddIcon(true);
    showUsers({ "a", "b", "c", "d", "e" });
    testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
    driver.settle();

    // Gives null both for an item without a cell of the expected class and for a cell without a
    // picture, so one assertion covers both.
    auto icon = [&](int item) {
        auto cell = std::dynamic_pointer_cast<QRBUserIconCollectionViewCell>(list->cellForItem({ 0, item }));
        return cell ? cell->userIcon()->image() : nullptr;
    };
    ASSERT_TRUE(icon(0) && icon(3));
    // Pixel 2,2 lies outside the pale ellipse, so its blue should be 229 of 255, about 0.898. The
    // tolerance of 0.02 allows for roughly five colour levels.
    EXPECT_NEAR(icon(0)->colorAt(2, 2).b, 229 / 255.0, 0.02) << "the downloaded avatar";
    const auto placeholder = bundleImage("man100.png");
    ASSERT_TRUE(placeholder);
    for (int item : { 3, 4 }) {
        SCOPED_TRACE(item);  // a reply that is no picture; no avatar at all
        ASSERT_TRUE(icon(item));
        EXPECT_EQ(icon(item)->pixelWidth(), placeholder->pixelWidth());
        EXPECT_EQ(icon(item)->colorAt(30, 30), placeholder->colorAt(30, 30));
        EXPECT_EQ(icon(item)->colorAt(60, 100), placeholder->colorAt(60, 100));
    }

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "user_icon_list.png").string()));
}
