/*
 * Drives a three-column grid of app tiles with simulated touches and checks what the user sees,
 * what the store holds and what the service receives. A test puts a grid into the host screen with
 * showGrid, sends taps, long presses or drags, lets settle pass time, then compares the visible
 * codes with the stored layout and the saved PUT bodies. Time comes from a virtual clock, so
 * delays and flights happen when a test advances it. Code 13 is the More tile, which is shown with
 * the apps but left out of the lists that are stored and sent.
 */
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "WorkbenchFixture.h"
#include "platform/foundation/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/QZPlaceholderViewController.h"
#include "workbench/AppLayout.h"
#include "workbench/QZAppsView.h"
#include "workbench/QZLoadAppsMoreViewController.h"
#include "workbench/QZWorkConsoleCell_apps.h"

namespace {

using testsupport::FakeRestReply;

// Gives the codes in display order, with the More tile's 13 included when the grid shows it, so
// expected orders for a main grid end in 13.
std::vector<int> codesOf(const QZAppsView& grid)
{
    std::vector<int> codes;
    for (const auto& entry : grid.visibleApps())
        codes.push_back(entry->type);
    return codes;
}

// A grid on a screen of its own in a window, as the apps card and the More
// screen hold it.
class AppGridTest : public wbtest::WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the reply registered next needs its service ready.
        WorkbenchStoreTest::SetUp();
        // Status "0" is the success answer; with it a changed layout counts as saved.
        service.on("PUT", "/api/workbench/update", FakeRestReply::json({ { "status", "0" } }));
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        host = std::make_shared<platform::ViewController>();
        // The navigation controller lets a tapped app open on top of host and lets goBack return
        // to the grid.
        window->setRootViewController(wrapInNavigationController(host));
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override
    {
        // The override sits in a shared object that outlives the test, so leaving it set would
        // carry an offline state into the next one.
        platform::Reachability::shared().setOverride(std::nullopt);
        // The driver and the views go before the window they work in, and the base fixture is torn
        // down last.
        driver.reset();
        grid.reset();
        host.reset();
        window.reset();
        WorkbenchStoreTest::TearDown();
    }
    // Here apps is the list this grid shows and another the list of its counterpart: under
    // kMainCellName apps is the main list, under kMoreCellName it is the More list. Only the grid
    // pointer is replaced, so a test that shows several grids must first take the old one off the
    // host view.
    void showGrid(const std::string& cellName, Json apps, Json another)
    {
        grid = QZAppsView::create(3, cellName);
        // The height of 400 is provisional, because cellHeight depends on the number of rows and
        // those are known only after the reload.
        grid->setFrame({ 0, 0, host->view()->bounds().width(), 400 });
        grid->apps = std::move(apps);
        grid->anotherApps = std::move(another);
        grid->reloadData(true);
        grid->setFrame({ 0, 0, host->view()->bounds().width(), grid->cellHeight() });
        host->view()->addSubview(grid);
        driver->settle();
    }
    // The point is in window coordinates, the ones touches are sent in. An index past the last
    // tile throws through at, so positions beyond the grid have to be worked out by the caller.
    platform::Point centreOf(std::size_t index) const
    {
        const auto& tile = grid->tiles().at(index);
        const auto frame = tile->convertRect(tile->bounds(), nullptr);
        return { frame.midX(), frame.midY() };
    }
    // Collects the layout updates sent since the mark in since, oldest first. A body that isn't
    // JSON is kept as null, so it still counts as a request.
    std::vector<Json> savedBodies() const
    {
        std::vector<Json> bodies;
        const auto all = service.requests();
        for (std::size_t i = since; i < all.size(); ++i)
            if (const auto& request = all[i]; request.method == "PUT" && request.path == "/api/workbench/update")
                bodies.push_back(request.json().value_or(nullptr));
        return bodies;
    }
    // Moves the virtual clock so that due timers fire, lets the screen come to rest, then spends
    // 0.05 s in runUntil. Its condition is never true, so the full time is used and a request sent
    // by mistake gets a chance to show up before a test counts.
    void settle(double seconds = 1)
    {
        clock.advance(seconds);
        driver->settle();
        testsupport::runUntil([] { return false; }, 0.05);
    }

    testsupport::VirtualClock clock;
    // Tests that loop over cases set this to the current request count before each case, as the
    // service keeps its requests for the whole test.
    std::size_t since = 0; // requests before this one are not counted
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> host;
    std::shared_ptr<QZAppsView> grid;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

// At a width of 320, a third is 106.67: the first two columns round down to 106 and the last takes
// the remaining 320 - 212 = 108, so no gap is left at the right. Thirteen tiles need five rows,
// and tile 12 opens the fifth at y = 4 * 84 = 336.
TEST_F(AppGridTest, TilesHaveTheGridsGeometry)
{
    showGrid(QZAppsView::kMainCellName, Json { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, Json::array());
    // showGrid uses the host's width, so the width under test is set here, and the layout is
    // forced before tile frames are read.
    grid->setFrame({ 0, 0, 320, 400 });
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->tileWidth(0), 106);
    EXPECT_EQ(grid->tileWidth(1), 106);
    EXPECT_EQ(grid->tileWidth(2), 108);
    EXPECT_EQ(grid->tileHeight(), 84);
    EXPECT_EQ(grid->rows(), 5);
    EXPECT_EQ(grid->cellHeight(), 5 * 84 + 0.5);
    EXPECT_EQ(grid->tiles()[2]->frame(), platform::Rect(212, 0, 108, 84));
    EXPECT_EQ(grid->tiles()[12]->frame(), platform::Rect(0, 4 * 84, 106, 84));
}

// Taps tiles by their titles and checks which screen opens, then checks that a tap during edit
// mode is used up by ending that mode.
TEST_F(AppGridTest, ATapOpensTheAppByItsLauncherAndATapWhileAMarkShowsOpensNothing)
{
    struct Case {
        const char* title;
        const char* screen;
    };
    const std::vector<Case> cases = {
        { "外勤", "QZMyAttendanceViewController" }, { "汇报", "QZMyReportViewController" }, { "任务", "QZMyTaskViewController" },
        { "客户管理", "CrmMainPageViewController" }, { "审批", "QZMyAllReviewViewController" },
        { "公告", "QZAnnouncementCenterViewController" }, { "邮箱", "QRBH5MailViewController" },
        { "投票", "QZWebVoteViewController" }, { "考勤", "QRBKaoqinViewController" }, { "项目", "KVDNavigatorController" },
        { "更多", "QZLoadAppsMoreViewController" },
    };
    showGrid(QZAppsView::kMainCellName, Json { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, Json::array());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(driver->tap(c.title)) << driver->dump();
        EXPECT_EQ(driver->topController(), host) << "opened 0.1 s later, not at once";
        // Long enough to pass the 0.1 s opening delay.
        settle(0.2);
        auto top = driver->topController();
        ASSERT_NE(top, host);
        // A screen without a class of its own is represented by a placeholder that carries the
        // wanted name. For the others the class name is searched for inside typeid's name, since
        // that text is compiler-dependent and may carry extra characters.
        if (auto stand = std::dynamic_pointer_cast<QZPlaceholderViewController>(top)) {
            EXPECT_EQ(stand->missingScreen(), c.screen);
        } else {
            // Through a reference to the object, typeid reports the class of the actual screen and
            // not of the base pointer.
            const auto& shown = *top;
            EXPECT_NE(std::string(typeid(shown).name()).find(c.screen), std::string::npos);
        }
        if (std::string(c.title) == "更多") {
            EXPECT_EQ(top->title(), "更多");
        }
        // The next case needs the grid in front again to find its title.
        ASSERT_TRUE(driver->goBack());
        settle();
    }
    // A long press puts 任务 in edit mode; the next tap only ends it.
    ASSERT_TRUE(driver->longPress(grid->tiles()[2]));
    settle();
    ASSERT_TRUE(grid->tiles()[2]->appEdit());
    // A different tile from the marked one is tapped, so the test shows that a tap elsewhere also
    // clears the mark.
    ASSERT_TRUE(driver->tap("外勤"));
    settle();
    EXPECT_EQ(driver->topController(), host) << "the tap opened nothing";
    EXPECT_FALSE(grid->tiles()[2]->appEdit());
    EXPECT_FALSE(grid->mockCell());
}

// Each case drags one tile along a path and compares three results: the order on screen, the
// stored lists and the update sent. Every drop is stored, but only a changed order is sent.
TEST_F(AppGridTest, DraggingReordersStoresAndSendsNeverPassingTheMoreTile)
{
    struct Case {
        const char* name;
        std::size_t from;
        std::vector<std::size_t> path; // tile positions the finger passes
        std::vector<int> order;
        bool sent;
    };
    // In the third case app 5 already stands last before More, so dropping it on More changes
    // nothing. In the fourth, app 1 goes beyond More and still lands in front of it.
    const std::vector<Case> cases = {
        { "to the third place", 0, { 1, 2 }, { 2, 3, 1, 4, 5, 13 }, true },
        { "back to where it began", 1, { 2, 1 }, { 1, 2, 3, 4, 5, 13 }, false },
        { "onto the More tile", 4, { 5 }, { 1, 2, 3, 4, 5, 13 }, false },
        { "past the last tile", 0, { 5, 8 }, { 2, 3, 4, 5, 1, 13 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        since = service.requestCount();
        showGrid(QZAppsView::kMainCellName, Json { 1, 2, 3, 4, 5, 13 }, Json { 7 });
        // The points are worked out before the finger goes down, while the tiles are still in
        // their starting places.
        std::vector<platform::Point> path;
        for (auto index : c.path) {
            if (index < grid->tiles().size()) {
                path.push_back(centreOf(index));
            } else {
                // A position without a tile is placed below the last one. For index 8 in a grid of
                // six, 8 / 3 - 1 = 1, so the point lies one tile height under tile 5, in the empty
                // third row.
                const auto last = centreOf(grid->tiles().size() - 1);
                path.push_back({ last.x, last.y + grid->tileHeight() * double(index / 3 - 1) });
            }
        }
        ASSERT_TRUE(driver->longPressAndMove(centreOf(c.from), path));
        settle();
        EXPECT_EQ(codesOf(*grid), c.order);
        EXPECT_FALSE(grid->mockCell()) << "the lifted picture is gone";
        Json expectedMain = Json::array();
        for (int code : c.order)
            if (code != 13)
                expectedMain.push_back(code);
        // The second case restores the order 1 to 5 after the first stored 2, 3, 1, 4, 5, so it
        // passes only if an unchanged drop is written too.
        const Json stored = Json::parse(store.getValueForKey(AppLayout::kAppsViewKey, "{}").value_or("{}"));
        EXPECT_EQ(stored["mainComponentIdList"], expectedMain) << "stored after every drop";
        EXPECT_EQ(stored["moreComponentIdList"], Json({ 7 }));
        // When nothing should be sent this returns at once; the settle above has already given a
        // stray request time to arrive.
        ASSERT_TRUE(testsupport::runUntil([&] { return !c.sent || !savedBodies().empty(); }));
        EXPECT_EQ(savedBodies().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(savedBodies()[0]["mainComponentIdList"], expectedMain);
        }
        // Otherwise the next case's grid would be added on top of this one in the same host view.
        grid->removeFromSuperview();
    }
}

TEST_F(AppGridTest, ACancelledPressDropsTheLiftedTile)
{
    showGrid(QZAppsView::kMainCellName, Json { 1, 2, 3, 13 }, Json::array());
    platform::testing::ScreenDriver::PressAndMove how;
    // The gesture is cancelled instead of ending in a drop. Only the clean-up is checked
    // afterwards, not the order.
    how.cancel = true;
    ASSERT_TRUE(driver->longPressAndMove(centreOf(0), { centreOf(1) }, how));
    settle();
    EXPECT_FALSE(grid->mockCell()) << "no lifted picture left on the grid";
    // A tile left hidden would show as a hole in the grid once the lifted picture is gone.
    for (const auto& tile : grid->tiles())
        EXPECT_FALSE(tile->isHidden());
}

// Marks an app in the More grid, which moves it to the main list if that holds fewer than twelve
// apps besides More. Eleven leaves room for one, twelve is full, and thirteen shows that a list
// already over the limit is refused as well.
TEST_F(AppGridTest, MarksMoveAppsBetweenTheListsWithinTheMainGridsLimit)
{
    struct Case {
        const char* name;
        int mainApps; // besides the More tile
        bool added;
        const char* message;
    };
    for (const Case c : { Case { "eleven apps", 11, true, QZAppsView::kAddedKeepMoving }, Case { "twelve apps", 12, false, QZAppsView::kMainFull },
             Case { "thirteen apps", 13, false, QZAppsView::kMainFull } }) {
        SCOPED_TRACE(c.name);
        since = service.requestCount();
        Json main = Json::array();
        // The codes run from 1 to 12 and then start over, so the thirteenth app is a second 1.
        // This keeps 13, the More tile's code, out of the list.
        for (int i = 0; i < c.mainApps; ++i)
            main.push_back(1 + i % 12);
        showGrid(QZAppsView::kMoreCellName, Json { 9, 10 }, main);
        ASSERT_TRUE(driver->longPress(grid->tiles()[0]));
        settle();
        ASSERT_TRUE(grid->tiles()[0]->appEdit());
        ASSERT_TRUE(driver->tap(grid->tiles()[0]->editButton()));
        settle(1);
        EXPECT_TRUE(driver->isShown(c.message)) << driver->dump();
        const std::vector<int> left = c.added ? std::vector<int> { 10 } : std::vector<int> { 9, 10 };
        EXPECT_EQ(codesOf(*grid), left);
        ASSERT_TRUE(testsupport::runUntil([&] { return !c.added || !savedBodies().empty(); }));
        EXPECT_EQ(savedBodies().size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_EQ(savedBodies()[0]["moreComponentIdList"], Json({ 10 }));
            // With eleven apps the main list already contains a 9, so the last entry is checked to
            // prove that the moved app was appended.
            EXPECT_EQ(savedBodies()[0]["mainComponentIdList"].back(), 9);
            EXPECT_EQ(savedBodies()[0]["maxAppCode"], 12);
        }
        // The next case may expect the very same message, so more time passes before it looks for
        // it.
        settle(3);
        grid->removeFromSuperview();
    }
}

// The opposite direction: app 2 leaves the main grid and is appended to the More list after 7, and
// the update carries both lists.
TEST_F(AppGridTest, TheMainGridsMarkSendsTheAppToMore)
{
    showGrid(QZAppsView::kMainCellName, Json { 1, 2, 13 }, Json { 7 });
    ASSERT_TRUE(driver->longPress(grid->tiles()[1]));
    settle();
    ASSERT_TRUE(driver->tap(grid->tiles()[1]->editButton()));
    settle(1);
    EXPECT_TRUE(driver->isShown(QZAppsView::kMovedToMore));
    EXPECT_EQ(codesOf(*grid), (std::vector<int> { 1, 13 }));
    ASSERT_TRUE(testsupport::runUntil([&] { return !savedBodies().empty(); }));
    EXPECT_EQ(savedBodies()[0]["mainComponentIdList"], Json({ 1 }));
    EXPECT_EQ(savedBodies()[0]["moreComponentIdList"], Json({ 7, 2 }));
    // The More tile never takes a mark.
    ASSERT_TRUE(driver->longPress(grid->tiles()[1]));
    settle();
    EXPECT_FALSE(grid->tiles()[1]->appEdit());
    EXPECT_FALSE(grid->mockCell());
}

TEST_F(AppGridTest, AChangeMadeOfflineIsSentOnceWhenTheNetworkComesBack)
{
    // Set before the drag, so the change is made while the network counts as unreachable.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    showGrid(QZAppsView::kMainCellName, Json { 1, 2, 3, 13 }, Json::array());
    ASSERT_TRUE(driver->longPressAndMove(centreOf(0), { centreOf(1), centreOf(2) }));
    settle();
    ASSERT_EQ(codesOf(*grid), (std::vector<int> { 2, 3, 1, 13 }));
    EXPECT_TRUE(savedBodies().empty()) << "offline: nothing reached the service";
    // The return of the network alone has to trigger the sending; no further touch is made.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(testsupport::runUntil([&] { return !savedBodies().empty(); }));
    // Waits on after the first update, so that a repeated one would be counted below.
    settle();
    ASSERT_EQ(savedBodies().size(), 1u);
    EXPECT_EQ(savedBodies()[0]["mainComponentIdList"], Json({ 2, 3, 1 }));
}

// Takes the card and the More screen through a failed, a pending and a successful reply. On
// failure with nothing stored, the card falls back to its thirteen default tiles, while the More
// screen has no defaults and shows its empty state.
TEST_F(AppGridTest, TheAppsCardAndTheMoreScreenShowTheStoredLayout)
{
    service.on("GET", "/api/workbench", FakeRestReply::json({ { "status", "1" }, { "message", "失败" } }));
    auto card = QZWorkConsoleBaseCell::create<QZWorkConsoleCell_apps>();
    // The height of 10 is arbitrary, as cellHeight follows from the tiles: five rows give 420.5.
    card->setFrame({ 0, 0, 320, 10 });
    card->reloadData(false);
    ASSERT_TRUE(testsupport::runUntil([&] { return !card->appsView()->visibleApps().empty(); }));
    EXPECT_EQ(codesOf(*card->appsView()), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
    EXPECT_EQ(card->cellHeight(), 5 * 84 + 0.5);

    // Held, not dropped: a dropped connection is an answer too, and on a busy
    // machine it can come back before the screen settles.
    service.on("GET", "/api/workbench", FakeRestReply::never());
    auto more = std::make_shared<QZLoadAppsMoreViewController>();
    openViewController(more);
    driver->settle();
    EXPECT_FALSE(more->isEmptyShown()) << "nothing shown while the reply is awaited";
    EXPECT_TRUE(more->appsView()->visibleApps().empty());
    // The pending request gets no answer, so the new reply takes effect only through the fresh
    // loadData call.
    service.on("GET", "/api/workbench", FakeRestReply::json({ { "status", "1" }, { "message", "失败" } }));
    more->loadData();
    ASSERT_TRUE(testsupport::runUntil([&] { return more->isEmptyShown(); })) << "nothing stored: the More screen is empty";
    EXPECT_TRUE(more->appsView()->visibleApps().empty());

    // One code is a number and the other a string, and both must be read as app codes.
    service.on("GET", "/api/workbench", FakeRestReply::json({ { "status", "0" }, { "data", {
        { "mainConsoleComponentList", Json::array({ { { "code", 3 }, { "title", "任务" } } }) },
        { "moreConsoleComponentList", Json::array({ { { "code", "6" }, { "title", "审批" } } }) } } } }));
    card->reloadData(false);
    ASSERT_TRUE(testsupport::runUntil([&] { return card->appsView()->visibleApps().size() == 2; }));
    // The reply lists only app 3 for the main grid; the card adds the More tile itself.
    EXPECT_EQ(codesOf(*card->appsView()), (std::vector<int> { 3, 13 }));
    more->loadData();
    ASSERT_TRUE(testsupport::runUntil([&] { return more->appsView()->visibleApps().size() == 1; }));
    EXPECT_FALSE(more->isEmptyShown());
    const auto requests = requestsTo("/api/workbench");
    ASSERT_FALSE(requests.empty());
    // The newest request comes from the More screen's loadData, and it too states the highest app
    // code the client knows.
    EXPECT_EQ(requests.back().queryValue("maxAppCode"), "12");
}

// The expected rectangles are in the coordinates of the view's superview. Aspect fit scales by the
// smaller ratio, 36 / 40 = 0.9, giving 36 x 18 centred at y = 10 + 9 = 19. Aspect fill takes the
// larger, 36 / 20 = 1.8, giving 72 x 36 centred at x = 10 - 18 = -8. Without a picture there is no
// ratio to use, so the view's frame is the answer.
TEST(AppGridImageFrameTest, TheIconsImageCoversWhatItsContentModeShows)
{
    struct Case {
        const char* name;
        platform::ContentMode mode;
        bool withImage;
        platform::Rect covered;
    };
    // A 40 x 20 picture in a 36 x 36 view at (10, 10).
    const std::vector<Case> cases = {
        { "scale to fill", platform::ContentMode::ScaleToFill, true, { 10, 10, 36, 36 } },
        { "aspect fit: the width fills", platform::ContentMode::ScaleAspectFit, true, { 10, 19, 36, 18 } },
        { "aspect fill: the height fills", platform::ContentMode::ScaleAspectFill, true, { -8, 10, 72, 36 } },
        { "centred: the frame", platform::ContentMode::Center, true, { 10, 10, 36, 36 } },
        { "no picture: the frame", platform::ContentMode::ScaleAspectFit, false, { 10, 10, 36, 36 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ImageView view(c.withImage ? platform::Image::solid({ 40, 20 }, platform::Color::whiteColor()) : nullptr);
        view.setFrame({ 10, 10, 36, 36 });
        view.setContentMode(c.mode);
        EXPECT_EQ(qzappImageContentFrame(view), c.covered);
    }
}

// Follows the flying icon frame by frame after a mark is tapped, checking its start, its curve,
// its landing point and that the app leaves the grid.
TEST_F(AppGridTest, AMarkedAppFliesAlongACurveIntoTheMoreTileOrTheGridsCorner)
{
    struct Case {
        const char* name;
        const char* cellName;
        Json apps;
        std::size_t tile;
        bool risesFirst; // the target lies lower than the icon
    };
    // In the main grid the icon starts in the first row and More is in the third. The More grid
    // has no tile 13, and its icon starts in the second row, below the grid's corner.
    const std::vector<Case> cases = {
        { "main grid: down to the More tile", QZAppsView::kMainCellName, Json { 1, 2, 3, 4, 5, 6, 13 }, 1, true },
        { "More grid: up to the grid's corner", QZAppsView::kMoreCellName, Json { 1, 2, 3, 4, 5, 6, 8 }, 4, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showGrid(c.cellName, c.apps, Json { 7 });
        const auto tile = grid->tiles()[c.tile];
        ASSERT_TRUE(driver->longPress(tile));
        settle();
        ASSERT_TRUE(tile->appEdit());
        const auto icon = tile->iconView();
        // The content frame is relative to the icon's superview, so the conversion to window
        // coordinates has to start there.
        const auto start = icon->superview()->convertRect(qzappImageContentFrame(*icon), nullptr);
        // The grid's top left corner is the target unless a More tile is found, whose icon's
        // centre then replaces it.
        platform::Point target = grid->convertPoint({ 0, 0 }, nullptr);
        if (auto more = grid->cellForAppType(13)) {
            const auto moreIcon = more->iconView()->convertRect(more->iconView()->bounds(), nullptr);
            target = { moreIcon.midX(), moreIcon.midY() };
        }
        // Touched by hand: the clock stands still until the test moves it.
        const auto mark = tile->editButton()->convertRect(tile->editButton()->bounds(), nullptr);
        window->sendTouch(platform::Touch::Phase::Began, { mark.midX(), mark.midY() });
        window->sendTouch(platform::Touch::Phase::Ended, { mark.midX(), mark.midY() });
        // Holding the pointer keeps the view alive after the grid lets go of it, so its superview
        // can still be asked for.
        const auto flyer = grid->flyingImage();
        ASSERT_TRUE(flyer);
        EXPECT_EQ(flyer->superview().get(), window.get()) << "it flies over everything";
        EXPECT_EQ(flyer->frame(), start);
        double highest = start.y(), lowest = start.y();
        platform::Rect last = flyer->frame();
        // Forty steps of 1/60 s cover about 0.67 s, more than the half second the flight takes.
        // The frame is read before each advance, so last holds the final position seen while the
        // icon was still in the window.
        for (int step = 0; step < 40 && flyer->superview(); ++step) {
            last = flyer->frame();
            highest = std::min(highest, last.y());
            lowest = std::max(lowest, last.y());
            clock.advance(1.0 / 60);
        }
        EXPECT_FALSE(flyer->superview()) << "gone after half a second";
        EXPECT_FALSE(grid->flyingImage());
        // The target is met by the icon's top left corner, not its centre. The tolerance allows
        // for the last frame being read up to one step before the end.
        EXPECT_NEAR(last.x(), target.x, 0.5);
        EXPECT_NEAR(last.y(), target.y, 0.5);
        EXPECT_NEAR(last.width(), start.width() / 2, 0.5);
        if (c.risesFirst) {
            // y grows downwards, so the highest point is the smallest y.
            EXPECT_LT(highest, start.y() - 20) << "it first rises, then drops";
        } else {
            EXPECT_GE(highest, target.y - 0.5) << "never above where it lands";
            EXPECT_LE(lowest, start.y()) << "never below where it starts";
        }
        settle(3);
        EXPECT_EQ(grid->tiles().size(), 6u) << "the app left the grid when the flight ended";
        grid->removeFromSuperview();
    }
}

TEST_F(AppGridTest, AFingerOnATileHighlightsItUntilItLeavesWithoutATap)
{
    showGrid(QZAppsView::kMainCellName, Json { 1, 2, 3, 13 }, Json::array());
    const auto tile = grid->tiles()[2];
    const auto highlight = platform::Color::rgb(225, 227, 230);
    ASSERT_EQ(tile->backgroundColor(), platform::Color::whiteColor());

    // Down: highlighted at once. Dragged away and lifted: nothing opens and
    // the highlight fades.
    window->sendTouch(platform::Touch::Phase::Began, centreOf(2));
    EXPECT_TRUE(tile->isHighlighted());
    EXPECT_EQ(tile->backgroundColor(), highlight);
    // Tile 2 has its centre 42 below the grid's top and two rows are 168 high, so 200 further down
    // is outside the whole grid and not on another tile.
    window->sendTouch(platform::Touch::Phase::Moved, { centreOf(2).x, centreOf(2).y + 200 });
    window->sendTouch(platform::Touch::Phase::Ended, { centreOf(2).x, centreOf(2).y + 200 });
    settle();
    EXPECT_FALSE(tile->isHighlighted());
    EXPECT_EQ(tile->backgroundColor(), platform::Color::whiteColor());
    EXPECT_EQ(driver->topController(), host);

    // A tap keeps the highlight until half a second after it.
    window->sendTouch(platform::Touch::Phase::Began, centreOf(2));
    window->sendTouch(platform::Touch::Phase::Ended, centreOf(2));
    EXPECT_TRUE(tile->isHighlighted());
    // Checks 0.1 s before and 0.1 s after the delay, which pins down when the highlight goes
    // without relying on the exact instant.
    clock.advance(QZAppsView::kHighlightClearDelay - 0.1);
    EXPECT_TRUE(tile->isHighlighted());
    clock.advance(0.2);
    EXPECT_FALSE(tile->isHighlighted());
}
