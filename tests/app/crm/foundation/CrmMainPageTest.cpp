/*
 * Runs the CRM home screen in a simulated window and checks its tile order, dragging, edge
 * scrolling, opened areas, card scanning, customer counts and page code. The fixture registers the
 * screens and stubs the requests; a test adds an answer for the tile order, opens the home with
 * showHome() and lets the requests settle before it looks at the tiles. Order saves are read back
 * from the requests the stub server received. Screen factories, cache and defaults belong to the
 * process, so the fixture prepares them and clears away factories and cache afterwards.
 */
#include "crm/foundation/views/CrmMainPageViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmContactController.h"
#include "crm/customers/CrmCustomerCheckViewController.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/customers/CrmOpenseaListController.h"
#include "crm/customers/CrmSalesLeadsListController.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmIndexPageDic.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "crm/foundation/views/CrmCardScanning.h"
#include "crm/foundation/views/CrmMainPageCell.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/sales/CrmContractViewController.h"
#include "crm/sales/CrmOpportunityListViewController.h"
#include "crm/sales/CrmSalesScreens.h"
#include "crm/statistics/dashboard/CrmDashboardViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

using testsupport::CrmRoutes;

// A screen the home keeps: counts the refreshes it is sent.
class KeptScreen : public platform::ViewController, public CrmCachedViewController {
public:
    // Expected only when the home shows a screen it has kept; the first opening of a new screen
    // sends none.
    void refreshData() override { ++refreshes; }
    int refreshes = 0;
};

// The contact list that scans for the card tile.
class ScanningList : public platform::ViewController, public CrmCardScanning {
public:
    void CamCardExec() override { ++scans; }
    // Counts the card app's answers passed on to this list, so a test can tell which of several
    // lists received them.
    void didReceiveResponseFromCamCardOpenAPI(const platform::Notification&) override { ++answers; }
    int scans = 0;
    int answers = 0;
};

Json savedOrder(const Json& items)
{
    // The order is JSON text inside the answer, hence the dump(); the not JSON case below puts a
    // broken text in the same place.
    return { { "platformItems", items.dump() } };
}

// Numbers the ids by their place: orderOf({ 3, 1 }) gives id 3 with order 0 and id 1 with order 1.
// The same form serves for saved orders and for the updates expected back.
Json orderOf(std::initializer_list<int> ids)
{
    Json items = Json::array();
    int order = 0;
    for (int id : ids)
        items.push_back({ { "id", id }, { "order", order++ } });
    return items;
}

class CrmMainPageTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        CrmCache::shared().removeAllMemoryObjects();
        // The feature card was seen: it would cover the grid.
        platform::UserDefaults::standard().setBool(true, CrmMainPageViewController::kFeatureCardKey);
        // showHome() asks for the home by name, so its factory has to be registered first.
        registerCrmHomeScreens();
        registerCrmCustomerScreens();
        // Two counts come as texts and one as a number, since the labels have to cope with both
        // forms.
        crm.route("GET", "customer/statics/amount", CrmRoutes::success(
            { { "ownedCustomerCount", "12" }, { "jointCustomerCount", 3 }, { "subCustomerCount", "7" } }));
        // Accepts order saves by default, so that only a test that wants a refused save has to say
        // so.
        crm.route("POST", CrmIndexPageDic::kUpdatePath, CrmRoutes::success(Json::object()));
    }
    void TearDown() override
    {
        CrmScreenTest::TearDown();
        // Tests register factories under some of these names that refer to their own locals, such
        // as the counter of built screens. Left in place, they would be called by a later test
        // after those locals are gone.
        for (const char* name : { "CrmContactController", "CrmOpenseaListController", "CrmCommentDetailController",
                 "CrmOpportunityListViewController", "CrmOpportunityController", "CrmChooseOpportunityController",
                 "CrmOpportunityInfoController", "CrmOpportunityDetailController", "CrmContractViewController",
                 "CrmContractDetailViewController", "CrmContractInfoViewController", "CrmContractPaymentPlanInfoController",
                 "CrmContractPaymentRecordInfoController" })
            ScreenFactoryRegistry::unregisterFactory(name);
        CrmCache::shared().removeAllMemoryObjects();
    }

    std::shared_ptr<CrmMainPageViewController> showHome()
    {
        // Goes through the registry as the app does. If the name gives a placeholder or another
        // screen, the cast yields null.
        auto home = std::dynamic_pointer_cast<CrmMainPageViewController>(
            QZPlaceholderViewController::screenOrPlaceholder(CrmMainPageViewController::kInterfaceName, std::monostate {}));
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(home);
        navigation->pushViewController(home, false);
        driver.settle();
        return home;
    }
    static std::vector<std::string> types(const CrmMainPageViewController& home)
    {
        std::vector<std::string> out;
        for (const auto& tile : home.items())
            out.push_back(tile.value("type", std::string()));
        return out;
    }
    // Tile ids start at 1 and are places in the default table plus one: id 3 is found at index 2.
    // An id outside the table makes at() throw.
    static std::vector<std::string> typesOf(std::initializer_list<int> ids)
    {
        std::vector<std::string> out;
        for (int id : ids)
            out.push_back(CrmMainPageViewController::tileTable().at(static_cast<std::size_t>(id - 1)).value("type", std::string()));
        return out;
    }
    // Holds the saves since the start of the test, not just the latest, so callers compare sizes
    // or take the last one.
    std::vector<Json> updates() const { return crm.bodiesSentTo("POST", CrmIndexPageDic::kUpdatePath); }
    std::shared_ptr<platform::CollectionViewCell> tile(CrmMainPageViewController& home, int item)
    {
        return home.collectionView()->cellForItem(platform::IndexPath::forItem(item, 0));
    }

};

TEST_F(CrmMainPageTest, TheSavedOrderIsShownWhenItMakesTheTwelveTilesElseTheDefaultIsShownAndSaved)
{
    // The blanks have the ids 11 and 12 and are left out of what is saved; only the ten real tiles
    // are sent, numbered from 0.
    const Json defaultSaved = { { "itemList", orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }) } };
    Json shuffled = orderOf({ 2, 1, 3, 4, 5, 6, 7, 8, 9, 10 });
    // Swaps the places but not the order numbers: id 6 with order 5 now comes first and id 2 with
    // order 0 sixth. Sorting by order must give 2, 1, 3 and so on again.
    std::swap(shuffled[0], shuffled[5]);
    Json textIds = orderOf({ 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 });
    for (auto& item : textIds)
        item["id"] = std::to_string(item["id"].get<int>());
    struct Case {
        const char* name;
        Json data;
        std::vector<std::string> shown;  // without the blanks
        bool saved;
    };
    // An order counts only as a whole. One unknown id, or a repeated one that leaves out tile 10,
    // discards it: the default is shown and saved in its place. Ten tiles without blanks are
    // enough, as the blanks are filled in to make twelve.
    const Case cases[] = {
        { "saved order", savedOrder(orderOf({ 3, 1, 2, 4, 5, 6, 7, 8, 9, 10 })), typesOf({ 3, 1, 2, 4, 5, 6, 7, 8, 9, 10 }), false },
        { "sorted by order, not by place", savedOrder(shuffled), typesOf({ 2, 1, 3, 4, 5, 6, 7, 8, 9, 10 }), false },
        { "ids as texts", savedOrder(textIds), typesOf({ 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }), false },
        { "blanks saved among the tiles", savedOrder(orderOf({ 1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12 })),
            typesOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), false },
        { "empty list", savedOrder(Json::array()), typesOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), true },
        { "missing", Json::object(), typesOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), true },
        { "not JSON", { { "platformItems", "[{\"id\":" } }, typesOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), true },
        { "an unknown id", savedOrder(orderOf({ 3, 1, 2, 4, 5, 6, 7, 8, 9, 13 })), typesOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), true },
        { "a repeated id", savedOrder(orderOf({ 1, 1, 2, 3, 4, 5, 6, 7, 8, 9 })), typesOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(c.data));
        // The updates add up over the cases, so each case compares with the number from before its
        // home opened.
        const auto before = updates().size();
        auto home = showHome();
        settleRequests();
        auto shown = types(*home);
        ASSERT_EQ(shown.size(), 12u);
        // Drops the blanks before comparing, so the check is about the order of the real tiles.
        // The size check above has already shown that blanks and tiles make twelve.
        std::erase(shown, std::string(CrmMainPageViewController::kBlankType));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(home->collectionView()->numberOfItems(0), 12);
        ASSERT_EQ(updates().size(), before + (c.saved ? 1 : 0));
        // When nothing was saved there may be no update at all, and back() on an empty list is
        // undefined.
        if (c.saved) {
            EXPECT_EQ(updates().back(), defaultSaved);
        }
        navigation->popViewController(false);
        driver.settle();
    }
}

TEST_F(CrmMainPageTest, AFailedOrderShowsTheDefaultAndAnOldAppIsCovered)
{
    crm.fail("GET", CrmIndexPageDic::kOrderPath, "1", "服务器错误");
    auto home = showHome();
    settleRequests();
    EXPECT_EQ(home->items(), CrmMainPageViewController::tileTable());
    // The default is only shown here, not saved. A failed request does not tell what order the
    // server holds, and a save would overwrite it.
    EXPECT_TRUE(updates().empty());
    EXPECT_FALSE(driver.find<QRBLowVersionView>());
    navigation->popViewController(false);
    driver.settle();

    // The same request fails again, but the status is what decides: this one covers the home with
    // the old version view, while "1" above did not.
    crm.fail("GET", CrmIndexPageDic::kOrderPath, CrmMainPageViewController::kLowVersionStatus, "版本过低");
    home = showHome();
    settleRequests();
    EXPECT_TRUE(driver.find<QRBLowVersionView>());
    EXPECT_TRUE(home->navigationItem().rightBarButtonItems().empty());
    // The overlay took the home's own bar: the standard one is there to leave.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(CrmMainPageTest, TheDefaultShowsAfterASecondAndALateAnswerStillReplacesIt)
{
    crm.route("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }))));
    // Keeps the order's answer back, so the test decides by the clock whether the default or the
    // answer comes first.
    auto gate = crm.hold("GET", CrmIndexPageDic::kOrderPath);
    auto home = showHome();
    clock.advance(0.5);
    EXPECT_TRUE(home->items().empty());
    // Makes 1.1 seconds in all, just past the one second after which the home stops waiting. At
    // 0.5 the grid was still empty.
    clock.advance(0.6);
    driver.settle();
    EXPECT_EQ(home->items(), CrmMainPageViewController::tileTable());
    EXPECT_TRUE(driver.isShown("我的客户"));

    gate->release();
    settleRequests();
    auto shown = types(*home);
    std::erase(shown, std::string(CrmMainPageViewController::kBlankType));
    EXPECT_EQ(shown, typesOf({ 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }));
    // Neither the default shown meanwhile nor the late order is saved. Saving that default would
    // have replaced the user's own order on the server.
    EXPECT_TRUE(updates().empty());
}

TEST_F(CrmMainPageTest, TilesMoveAroundTheBlanksAndEachDragSavesTheOrder)
{
    crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }))));
    auto home = showHome();
    settleRequests();
    auto grid = home->collectionView();
    // Worked out at each call from the cell now at that place, so the points stay right after the
    // tiles have moved.
    const auto centre = [&](int item) {
        auto cell = tile(*home, item);
        return cell->convertPointToWindow({ cell->bounds().width() / 2, cell->bounds().height() / 2 });
    };

    // A blank never lifts.
    EXPECT_FALSE(home->canMoveItem(*grid, platform::IndexPath::forItem(10, 0)));
    // The gesture itself succeeds, hence the true. That nothing was lifted shows in the unchanged
    // tiles and the missing save.
    EXPECT_TRUE(driver.longPressAndMove(centre(10), { centre(0) }));
    driver.settle();
    EXPECT_EQ(home->items(), CrmMainPageViewController::tileTable());
    EXPECT_TRUE(updates().empty());

    // The first tile to the third place: the others close up.
    EXPECT_TRUE(driver.longPressAndMove(centre(0), { centre(2) }));
    settleRequests();
    auto shown = types(*home);
    // Moving the first tile to the third place turns 1, 2, 3 into 2, 3, 1. It is an insertion, not
    // a swap of the two, which would give 3, 2, 1.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), typesOf({ 2, 3, 1 }));
    ASSERT_EQ(updates().size(), 1u);
    EXPECT_EQ(updates().back(), (Json { { "itemList", orderOf({ 2, 3, 1, 4, 5, 6, 7, 8, 9, 10 }) } }));

    // Dropped over a blank, a tile stays at the last place it could take.
    EXPECT_TRUE(driver.longPressAndMove(centre(9), { centre(10), centre(11) }));
    settleRequests();
    EXPECT_EQ(home->items()[10], CrmMainPageViewController::blankTile());
    EXPECT_EQ(home->items()[11], CrmMainPageViewController::blankTile());
    // A drop that ends where it began still sends a save, with the same order as the one before.
    ASSERT_EQ(updates().size(), 2u);
    EXPECT_EQ(updates().back(), (Json { { "itemList", orderOf({ 2, 3, 1, 4, 5, 6, 7, 8, 9, 10 }) } }));

    // A refused save says so; the order on screen stays.
    crm.fail("POST", CrmIndexPageDic::kUpdatePath, "1", "失败");
    // Exchanges the first two of 2, 3, 1, so 3, 2, 1 must stay on screen although the server
    // refuses to save it.
    EXPECT_TRUE(driver.longPressAndMove(centre(1), { centre(0) }));
    settleRequests();
    EXPECT_TRUE(driver.isShown("保存位置失败"));
    shown = types(*home);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), typesOf({ 3, 2, 1 }));
}

TEST_F(CrmMainPageTest, ATileDraggedToTheGridsTopOrBottomEdgeScrollsItToTheEndAndNoFurther)
{
    // A phone 480 points high: the grid shows three of its four rows.
    struct ShortScreen {
        // The destructor puts the usual size back even when an ASSERT leaves the test early, so
        // later tests do not run on the short screen.
        ShortScreen() { platform::Screen::main().setSize(375, 480); }
        ~ShortScreen() { platform::Screen::main().setSize(375, 667); }
    } shortScreen;
    // The window has to take the new size before the home is laid out in it, or the grid would
    // still show its four rows and have nothing to scroll.
    window->setFrame(platform::MainScreen::bounds());
    crm.route("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }))));
    auto home = showHome();
    settleRequests();
    auto grid = home->collectionView();
    // The largest offset the grid can have. It must be above zero, because otherwise the cases
    // could not tell scrolling from standing still.
    const double end = grid->contentSize().height - grid->bounds().height();
    ASSERT_GT(end, 0) << driver.dump();
    // A point of the grid as it shows, in the window.
    const auto shown = [&](double y) { return grid->convertPointToWindow({ 60, grid->contentOffset().y + y }); };
    const auto centre = [&](int item) {
        auto cell = tile(*home, item);
        return cell->convertPointToWindow({ cell->bounds().width() / 2, cell->bounds().height() / 2 });
    };
    // The finger rests for two seconds, long enough for the scrolling to reach its end, and stays
    // down, so that the offset can be read while the drag is still going on.
    platform::testing::ScreenDriver::PressAndMove resting;
    resting.restSeconds = 2;
    resting.lift = false;
    const double height = grid->bounds().height();

    // The cases depend on their order, as each starts at the offset the one before left behind: 0,
    // 0, then to the end, still at the end, and back to 0. The points just outside the bands lie 5
    // points away from the edge of the band and must not scroll.
    struct Case {
        const char* where;
        double y;  // where the finger rests, in the grid as it shows
        double offset;
    } cases[] = {
        { "the middle", height / 2, 0 },
        { "just above the bottom band", height - CrmMainPageViewController::kAutoScrollEdge - 5, 0 },
        { "the bottom band", height - 20, end },
        { "just below the top band", CrmMainPageViewController::kAutoScrollTopMargin + CrmMainPageViewController::kAutoScrollEdge + 5, end },
        { "the top band", CrmMainPageViewController::kAutoScrollTopMargin + 10, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The first tile that shows whole, dragged to the point and held there.
        const int item = grid->contentOffset().y > 0 ? 6 : 0;
        // The target is given relative to the visible part of the grid, and shown() adds the
        // present offset. The same y therefore means the same place on screen however far the grid
        // has scrolled.
        ASSERT_TRUE(driver.longPressAndMove(centre(item), { shown(c.y) }, resting));
        // Compared exactly with the end or the top: after two seconds in a band the grid must have
        // stopped right there, not a little past it.
        EXPECT_DOUBLE_EQ(grid->contentOffset().y, c.offset);
        driver.liftHeldFinger();
        // Lifted, the grid stays where the drag left it.
        clock.advance(1);
        driver.settle();
        EXPECT_DOUBLE_EQ(grid->contentOffset().y, c.offset);
        // Scrolling caused by a drag must not stretch the header as a pull by hand does.
        EXPECT_DOUBLE_EQ(home->headerHeight(), CrmMainPageViewController::kHeaderHeight);
    }
    settleRequests();
    // Each drop still saves the order, with the blanks kept last.
    EXPECT_EQ(updates().size(), std::size(cases));
    EXPECT_EQ(home->items()[10], CrmMainPageViewController::blankTile());
    EXPECT_EQ(home->items()[11], CrmMainPageViewController::blankTile());
}

TEST_F(CrmMainPageTest, AKeptScreenIsRefreshedWhenOpenedAgainAndAnotherUserGetsANewOne)
{
    int built = 0;
    // Takes the place of the real list under its name, so the test can count how many screens are
    // built and how often one is refreshed.
    ScreenFactoryRegistry::registerFactory<std::string>("CrmOpenseaListController", [&](const std::string&) {
        ++built;
        return std::make_shared<KeptScreen>();
    });
    crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 9, 1, 2, 3, 4, 5, 6, 7, 8, 10 }))));
    auto home = showHome();
    settleRequests();

    ASSERT_TRUE(driver.tap("公海"));
    driver.settle();
    auto first = std::dynamic_pointer_cast<KeptScreen>(driver.topController());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->refreshes, 0);
    // The home hides the standard bar and draws its own. The opened screen needs the standard bar
    // back, and returning must hide it again.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    navigation->popViewController(false);
    driver.settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    ASSERT_TRUE(driver.tap("公海"));
    driver.settle();
    // The same object comes back and is refreshed once, with no second call of the factory. What
    // the user left on the screen is kept and its data is brought up to date.
    EXPECT_EQ(driver.topController(), first);
    EXPECT_EQ(first->refreshes, 1);
    EXPECT_EQ(built, 1);
    navigation->popViewController(false);
    driver.settle();

    // From here another user is signed in. The home is still the same object, so it must not hand
    // out the screen it kept for the user before.
    QZUser::currentUser().setUserId(std::string("502"));
    CrmCache::shared().removeAllMemoryObjects();
    ASSERT_TRUE(driver.tap("公海"));
    driver.settle();
    // The test still holds the first screen, so its memory cannot be used again and different
    // pointers do mean different screens.
    EXPECT_NE(driver.topController(), first);
    EXPECT_EQ(built, 2);
}

TEST_F(CrmMainPageTest, EveryTileOpensItsArea)
{
    // The areas registered as the app registers them.
    CrmContactController::registerScreen();
    CrmOpenseaListController::registerScreen();
    registerCrmSalesScreens();
    registerCrmContractScreens();
    // In this order a tile's place is its id minus one, which the item numbers in the cases rely
    // on.
    crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }))));
    crm.route("POST", "customer/search/my", CrmRoutes::success({ { "items", Json::array() } }));
    crm.route("POST", "clue", CrmRoutes::success({ { "items", Json::array() } }));
    CrmCustomerCheckViewController::registerScreen();
    // Registered here as the app registers it: another test of the process
    // may have done so already.
    registerCrmDashboardScreens();
    auto home = showHome();
    settleRequests();
    struct Case {
        int item;
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> opened;
    };
    // The pointer handed in is null and only names the type to cast to; its value is never read.
    // The returned check is true when the opened screen has that type.
    const auto is = [](auto* kind) {
        return [](const std::shared_ptr<platform::ViewController>& screen) {
            return bool(std::dynamic_pointer_cast<std::remove_pointer_t<decltype(kind)>>(screen));
        };
    };
    // Items 0 and 4 open the same class and differ only in isMyCustomer(), so the type alone would
    // not tell them apart. Item 2 is the card tile, which opens no screen and has a test of its
    // own.
    const Case cases[] = {
        { 0, [](const auto& s) { auto c = std::dynamic_pointer_cast<CrmCustomerViewController>(s); return c && c->isMyCustomer(); } },
        { 1, is(static_cast<CrmContactController*>(nullptr)) },
        { 3, [](const auto& s) { return bool(std::dynamic_pointer_cast<CrmCustomerCheckViewController>(s)); } },
        { 4, [](const auto& s) { auto c = std::dynamic_pointer_cast<CrmCustomerViewController>(s); return c && !c->isMyCustomer(); } },
        { 5, is(static_cast<CrmOpportunityListViewController*>(nullptr)) },
        { 6, [](const auto& s) { auto c = std::dynamic_pointer_cast<CrmContractViewController>(s); return c && c->mode() == 1; } },
        { 7, [](const auto& s) { return bool(std::dynamic_pointer_cast<CrmDashboardViewController>(s)); } },
        { 8, is(static_cast<CrmOpenseaListController*>(nullptr)) },
        { 9, [](const auto& s) { return bool(std::dynamic_pointer_cast<CrmSalesLeadsListController>(s)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(driver.tap(tile(*home, c.item)));
        driver.settle();
        EXPECT_TRUE(c.opened(driver.topController()));
        // An opened screen may have put up a box, which would stay over the home and be in the way
        // of the next tap.
        AlertBox::removeBoxes();
        // Goes back to the home itself and not just one screen, however many the tile has pushed.
        navigation->popToViewController(home.get(), false);
        driver.settle();
    }
    // A blank opens nothing.
    ASSERT_TRUE(driver.tap(tile(*home, 11)));
    driver.settle();
    EXPECT_EQ(driver.topController(), home);
}

TEST_F(CrmMainPageTest, TheCardTileScansOnAFreshHiddenListThatAloneGetsTheCardAppsAnswer)
{
    // Keeps the lists alive that the factory builds, so the first one can still be asked for its
    // counts after the home has turned to the second.
    std::vector<std::shared_ptr<ScanningList>> lists;
    ScreenFactoryRegistry::registerFactory<std::string>("CrmContactController", [&](const std::string&) {
        lists.push_back(std::make_shared<ScanningList>());
        return lists.back();
    });
    crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 3, 1, 2, 4, 5, 6, 7, 8, 9, 10 }))));
    auto home = showHome();
    settleRequests();
    auto& center = platform::NotificationCenter::defaultCenter();

    // No scan started: an answer goes nowhere.
    center.post(CrmCardScanning::kCamCardResponseNotification);
    ASSERT_TRUE(driver.tap("拍名片"));
    driver.settle();
    // The list is made and starts its scan without being pushed, so the home stays on top and can
    // be tapped again at once.
    EXPECT_EQ(driver.topController(), home);
    ASSERT_TRUE(driver.tap("拍名片"));
    driver.settle();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->scans, 1);
    EXPECT_EQ(lists[1]->scans, 1);
    // The second tap built a second list, and the home now points to that one; the answer below
    // must reach it and not the older list, which is still alive.
    EXPECT_EQ(home->viewCtrlContact(), lists[1]);

    center.post(CrmCardScanning::kCamCardResponseNotification);
    EXPECT_EQ(lists[0]->answers, 0);
    EXPECT_EQ(lists[1]->answers, 1);

    // Under another screen the home does not act on the answer.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    center.post(CrmCardScanning::kCamCardResponseNotification);
    EXPECT_EQ(lists[1]->answers, 1);
    navigation->popViewController(false);
    driver.settle();
    center.post(CrmCardScanning::kCamCardResponseNotification);
    // One answer from before and this one make two. The answer that came while the home was
    // covered is not made up for later.
    EXPECT_EQ(lists[1]->answers, 2);
}

TEST_F(CrmMainPageTest, TheCountsFollowEveryCustomerChange)
{
    crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }))));
    auto home = showHome();
    settleRequests();
    EXPECT_EQ(home->ownerCustomerLabel()->text(), "12");
    EXPECT_EQ(home->jointCustomerLabel()->text(), "3");
    EXPECT_EQ(home->subCusotmerLabel()->text(), "7");

    // Changes only what the server would say next. The labels must not follow until the
    // notification makes the home ask again.
    crm.route("GET", "customer/statics/amount", CrmRoutes::success(
        { { "ownedCustomerCount", "13" }, { "jointCustomerCount", 3 }, { "subCustomerCount", "7" } }));
    platform::NotificationCenter::defaultCenter().post(CrmMainPageViewController::kCustomerChanged);
    settleRequests();
    EXPECT_EQ(home->ownerCustomerLabel()->text(), "13");

    // A failed count leaves the labels.
    crm.fail("GET", "customer/statics/amount", "1", "失败");
    platform::NotificationCenter::defaultCenter().post(CrmMainPageViewController::kCustomerChanged);
    settleRequests();
    // The last good number stays; a failed request must not turn it into an empty text or a zero.
    EXPECT_EQ(home->ownerCustomerLabel()->text(), "13");
}

TEST_F(CrmMainPageTest, TheFeatureCardShowsOnceAndTheHeaderStretchesWithAPull)
{
    // SetUp() marks the card as seen for the other tests, so the mark has to go before the home
    // opens.
    platform::UserDefaults::standard().removeObjectForKey(CrmMainPageViewController::kFeatureCardKey);
    crm.reply("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }))));
    auto home = showHome();
    settleRequests();
    EXPECT_TRUE(driver.findTextContaining("客户资源不流失"));
    ASSERT_TRUE(driver.tap("我知道了"));
    driver.settle();

    // A negative offset is the grid pulled down past its top. With a pull of 40 points the header
    // is 200 high, and scrolling up by 30 afterwards must leave it at that height.
    home->collectionView()->setContentOffset({ 0, -40 });
    EXPECT_DOUBLE_EQ(home->headerHeight(), 200);
    home->collectionView()->setContentOffset({ 0, 30 });
    EXPECT_DOUBLE_EQ(home->headerHeight(), 200);
}

TEST_F(CrmMainPageTest, TheHomeRecordsItsPageCodeEachTimeItIsOpened)
{
    // The hook holds the list by its own shared pointer and not by reference to a local, so a code
    // recorded late still has somewhere to go.
    auto codes = std::make_shared<std::vector<std::string>>();
    AppShellHook::shared().saveAmbushPointWithCode = [codes](const std::string& code) { codes->push_back(code); };
    // Both openings in the loop ask for the order and need an answer.
    crm.route("GET", CrmIndexPageDic::kOrderPath, CrmRoutes::success(savedOrder(orderOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }))));
    for (int opened = 1; opened <= 2; ++opened) {
        showHome();
        settleRequests();
        // Counts this one code, as other screens or actions may record codes of their own. Popping
        // to the root and opening a new home must add exactly one each time.
        EXPECT_EQ(std::count(codes->begin(), codes->end(), "M00041"), opened);
        navigation->popToRootViewController(false);
        driver.settle();
    }
    // The hook is shared by the whole process; left set, it would go on collecting codes during
    // later tests.
    AppShellHook::shared().saveAmbushPointWithCode = nullptr;
}

} // namespace
