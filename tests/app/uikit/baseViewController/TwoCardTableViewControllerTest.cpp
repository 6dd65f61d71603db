/*
 * Drives a two-card paged list against a fake server, a virtual clock and the local store, and
 * checks what it shows, asks for and keeps. A small subclass supplies request paths, parameters
 * and rows, and records the calls the base makes into it. The fixture ties server, image cache,
 * list and window together; open() shows the screen and moves the clock over the pause before the
 * first request. Tests then wait on the request count and the loading flag before they read rows,
 * page counts and stored ids.
 */
#include "baseViewController/TwoCardTableViewController.h"
#include "SDK/customViews/Avatars/QRBCircleImageView.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "store/ImageCache.h"

#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/FakeServer.h"
#include "app/store/SignedInStoreTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using platform::Color;
using platform::IndexPath;
using platform::Rect;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Serves both as the request path behind "/api/" and, with the parameters' text, as the key of the
// stored rows.
constexpr const char* kTwoCardApi = "approval/mine";

// A row of a paged list: a round avatar, a title and a line under it.
class TwoCardRow : public platform::TableViewCell {
public:
    // The identifier has to equal the one cellForObject dequeues with, or no row would ever be
    // reused.
    TwoCardRow() : TableViewCell(platform::TableViewCellStyle::Default, "TwoCardRow")
    {
        avatar = std::make_shared<QRBCircleImageView>(Rect(15, 10, 40, 40));
        title = std::make_shared<platform::Label>();
        title->setFont(platform::Font::systemFont(16));
        title->setTextColor(Color::hex(0x333333));
        detail = std::make_shared<platform::Label>();
        detail->setFont(platform::Font::systemFont(13));
        detail->setTextColor(Color::hex(0x999999));
        contentView()->addSubview(avatar);
        contentView()->addSubview(title);
        contentView()->addSubview(detail);
    }
    void layoutSubviews() override
    {
        TableViewCell::layoutSubviews();
        // For a cell 375 wide the texts get 375 - 80 = 295, running from x 66 to 361 and leaving
        // 14 free at the right.
        const double w = bounds().width();
        title->setFrame(Rect(66, 10, w - 80, 22));
        detail->setFrame(Rect(66, 33, w - 80, 18));
    }
    std::shared_ptr<QRBCircleImageView> avatar;
    std::shared_ptr<platform::Label> title;
    std::shared_ptr<platform::Label> detail;
};

// The list under test. Its overrides answer the base's questions with fixed values or note that
// they were called, so a test can compare the notes afterwards.
class ApprovalList : public TwoCardTableViewController {
public:
    std::string firstRequestAPI() const override { return kTwoCardApi; }
    std::string secondRequestAPI() const override { return "approval/mine/done"; }
    Json firstRequestParam() const override
    {
        // While no filter type is chosen the request carries param; a chosen type takes the place
        // of all of param, not just of its "type" entry.
        if (activityType.empty())
            return param;
        return Json { { "type", activityType } };
    }
    std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) override
    {
        auto cell = std::dynamic_pointer_cast<TwoCardRow>(table.dequeueReusableCell("TwoCardRow"));
        if (!cell)
            cell = std::make_shared<TwoCardRow>();
        // Counts calls, not cells built, so a reload shows up here even when the table hands back
        // used cells.
        ++rowsMade;
        // value() gives "" for a missing key but throws for an item that is no object, so this
        // relies on the base passing objects only.
        cell->title->setText(item.value("title", ""));
        cell->detail->setText(item.value("detail", ""));
        // ImageScaleSmall asks for the address with "/small" behind it, which is where the avatar
        // test serves its pictures.
        qrb::setImageWithURL(cell->avatar, item.value("avatar", ""), ImageScaleSmall, placeholder);
        return cell;
    }
    void didTapCellForObject(const Json& item) override { tapped.push_back(item.value("id", "")); }
    double firstCellHeight(const IndexPath&) override { return 60; }
    void afterDataLoad(int tab) override { loadedTabs.push_back(tab); }
    void secondButtonClick() override { hooks.push_back("secondButtonClick"); }
    void searchClick() override
    {
        hooks.push_back("searchClick");
        // This list's search starts on the board with its empty picture.
        searchBoard()->setFrame(firstCardView()->frame());
        view()->addSubview(searchBoard());
    }
    void showHistory() override { hooks.push_back("showHistory"); }
    void showCompose() override { hooks.push_back("showCompose"); }

    // The text of this object is part of the key of the stored rows, so a test that changes it
    // looks at another stored list from then on.
    Json param = Json { { "type", "all" } };
    std::shared_ptr<platform::Image> placeholder = platform::Image::solid({ 8, 8 }, Color::hex(0xDDDDDD));
    std::vector<std::string> tapped;
    std::vector<int> loadedTabs;
    std::vector<std::string> hooks;
    int rowsMade = 0;
};

// Builds items with running ids: from 25 and count 10 give a25 to a34. They have no detail and no
// avatar, so rows fall back to empty text for both.
Json twoCardItems(int from, int count, const std::string& prefix = "审批")
{
    Json items = Json::array();
    for (int i = from; i < from + count; ++i)
        items.push_back({ { "id", "a" + std::to_string(i) }, { "title", prefix + std::to_string(i) } });
    return items;
}

// Wraps items the way the list expects them. The status is text: "0" is success, while tests pass
// "1" for a refusal and "30621" for a client that is too old.
FakeRestReply twoCardPage(const Json& items, const std::string& status = "0")
{
    return FakeRestReply::json({ { "status", status }, { "data", { { "items", items } } } });
}

// Gives each test a signed-in store, a fake server and a fresh list. Tests that loop over cases
// call TearDown and SetUp themselves, because the framework runs them once per test and not once
// per case.
class TwoCardTableViewControllerTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
        useFakeServer(service);
        // A new cache for each run keeps pictures loaded by one test from answering for another.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        list = std::make_shared<ApprovalList>();
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // The fixture lets go of the list and the window before the base class takes down the
        // store they work with.
        list.reset();
        window.reset();
        SignedInStoreTest::TearDown();
    }

    // Shows the screen; its first load starts 0.2 s later.
    // In a navigation stack when asked, as the app shows it.
    void open(bool inStack = false)
    {
        // Remembers the count so far, so that requests() leaves out whatever was asked before the
        // screen opened.
        base = service.requestCount();
        if (inStack)
            window->setRootViewController(wrapInNavigationController(list));
        else
            window->setRootViewController(list);
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        clock.advance(0.2);
    }

    // Serves the first tab by offset: pages[offset / 25].
    void servePages(std::vector<FakeRestReply> pages)
    {
        // The pages are captured by value because the handler outlives this call. Registering
        // again for the same path swaps the answers in the middle of a test.
        service.on("GET", std::string("/api/") + kTwoCardApi, [pages](const FakeRestRequest& request) {
            // Offset 0 picks the first page and 25 / 25 = 1 the second; an offset behind the last
            // page gets a successful but empty one.
            const std::size_t page = std::size_t(std::stoi(request.queryValue("offset"))) / 25;
            return page < pages.size() ? pages[page] : twoCardPage(Json::array());
        });
    }

    platform::TableView& table() { return *list->firstTableView(); }
    int rows() { return table().numberOfRows(0); }
    // Requests since the screen opened.
    std::size_t requests() const { return service.requestCount() - base; }
    bool waitForRequests(std::size_t n)
    {
        // Both conditions matter: the count goes up when the server is asked, while the rows
        // change only once the reply has been handled. More than n requests also pass, so tests
        // that care about the exact number check it themselves.
        return runUntil([&] { return requests() >= n && !list->isLoading(0); });
    }
    std::vector<std::string> cachedIds()
    {
        std::vector<std::string> ids;
        // Reads with the text of param, which matches the list's own key only while activityType
        // is empty. The limit of 1000 is far above the few pages most tests store.
        for (const auto& item : store.queryMyListItems(kTwoCardApi, list->param.dump(), 0, 1000))
            ids.push_back(item.value("id", ""));
        return ids;
    }
    // Every row shows what the list holds for it: the load-more cell only
    // in the last row while more is to come, else the item's title.
    void expectRowsMatchItems()
    {
        const auto& items = list->activities(0);
        // The load-more cell replaces the last item's row instead of adding one: 25 items with
        // more to come make 25 rows, and row 24 shows the load-more cell. An empty list has one
        // row for its empty cell, so this helper suits only lists with items.
        ASSERT_EQ(rows(), int(items.size()));
        for (int row = 0; row < rows(); ++row) {
            SCOPED_TRACE(row);
            // A cell exists only for a row on screen, hence the scrolling. Reaching the last row
            // can itself start the load of the next page.
            ASSERT_TRUE(driver->scrollTableToRow(table(), IndexPath::forRow(row, 0)));
            auto cell = table().cellForRow(IndexPath::forRow(row, 0));
            if (row + 1 == rows() && list->hasMoreData(0)) {
                EXPECT_NE(std::dynamic_pointer_cast<LoadMoreCell>(cell), nullptr);
            } else {
                auto item = std::dynamic_pointer_cast<TwoCardRow>(cell);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->title->text(), items[std::size_t(row)].value("title", ""));
            }
        }
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<ApprovalList> list;
    std::shared_ptr<platform::Window> window;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    std::size_t base = 0;
};

} // namespace

TEST_F(TwoCardTableViewControllerTest, CachedPageShowsFirstThenTheServerPageReplacesIt)
{
    // Stored under the same path and parameter text that the list will look up; any difference
    // would leave the screen without a cached page.
    store.insertMyListItems(kTwoCardApi, list->param.dump(), twoCardItems(0, 3, "缓存"));
    service.on("GET", std::string("/api/") + kTwoCardApi, [](const FakeRestRequest&) {
        auto reply = twoCardPage(twoCardItems(100, 25));
        // The delay keeps the reply away while the checks on the stored page run.
        reply.delaySeconds = 0.3;
        return reply;
    });
    open();
    // Before any reply: the stored page.
    ASSERT_TRUE(runUntil([&] { return requests() == 1; }));
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(list->activities(0)[0].value("title", ""), "缓存0");
    // With stored rows to look at, no spinner covers the table during the request.
    EXPECT_EQ(platform::ProgressHUD::HUDForView(&table()), nullptr);

    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(rows(), 25);
    // A page as long as the limit of 25 means that more may follow; the page of 10 in the paging
    // test below ends the list.
    EXPECT_TRUE(list->hasMoreData(0));
    EXPECT_EQ(list->pageCount(0), 1);
    EXPECT_EQ(list->activities(0)[0].value("id", ""), "a100");
    // 25 and not 28: the server's page replaces the three stored rows instead of joining them.
    EXPECT_EQ(cachedIds().size(), 25u);
    EXPECT_EQ(cachedIds().front(), "a100");
    // The mark is text, not a boolean, under the request path plus a suffix, and the suffix has to
    // be spelled exactly like this.
    EXPECT_EQ(store.getValueForKey("approval/mine_alread_fetched"), "true");
    // One entry for two pages shown: the hook runs for the server's reply and not for the stored
    // page.
    EXPECT_EQ(list->loadedTabs, std::vector<int> { 0 });
    const auto request = service.lastRequest();
    EXPECT_EQ(request->queryValue("limit"), "25");
    EXPECT_EQ(request->queryValue("offset"), "0");
    EXPECT_EQ(request->queryValue("type"), "all");
    expectRowsMatchItems();
}

TEST_F(TwoCardTableViewControllerTest, StoredPageIsInTheFirstFrameBeforeThePauseAheadOfTheRequest)
{
    store.insertMyListItems(kTwoCardApi, list->param.dump(), twoCardItems(0, 3, "缓存"));
    servePages({ twoCardPage(twoCardItems(100, 2)) });
    // These steps repeat open() without its last one, since moving the clock there would already
    // let the request go.
    base = service.requestCount();
    window->setRootViewController(list);
    driver = std::make_unique<platform::testing::ScreenDriver>(window);
    driver->settle();
    // The clock has not moved: the stored rows are shown and nothing was asked.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(list->activities(0)[0].value("title", ""), "缓存0");
    EXPECT_EQ(requests(), 0u);
    expectRowsMatchItems();

    // After the pause, one request, whose page replaces the stored one.
    clock.advance(TwoCardTableViewController::kPullToRefreshDelay);
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(list->activities(0)[0].value("id", ""), "a100");
    expectRowsMatchItems();
}

TEST_F(TwoCardTableViewControllerTest, ReplyThatChangesNothingMakesNoRowAgain)
{
    store.insertMyListItems(kTwoCardApi, list->param.dump(), twoCardItems(0, 3, "缓存"));
    service.on("GET", std::string("/api/") + kTwoCardApi, [](const FakeRestRequest&) {
        auto reply = twoCardPage(Json::array(), "1");
        reply.delaySeconds = 0.3;
        return reply;
    });
    open();
    ASSERT_TRUE(runUntil([&] { return requests() == 1; }));
    ASSERT_EQ(rows(), 3);
    // Taken while the reply is still held back, after the stored rows were drawn. Any reload
    // caused by the reply would call cellForObject again and raise the count.
    const int made = list->rowsMade;
    EXPECT_GT(made, 0);
    // The failed reply leaves the stored page as it is shown.
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(list->rowsMade, made);
    EXPECT_EQ(rows(), 3);
    expectRowsMatchItems();
}

TEST_F(TwoCardTableViewControllerTest, ReachingTheEndLoadsTheNextPageInPlaceOfTheLoadMoreRow)
{
    // A full page followed by a short one, so the list has to ask twice and then know that it has
    // reached the end.
    servePages({ twoCardPage(twoCardItems(0, 25)), twoCardPage(twoCardItems(25, 10)) });
    open();
    ASSERT_TRUE(waitForRequests(1));
    ASSERT_EQ(rows(), 25);
    // The last row waits for the next page; showing it asks for that page.
    ASSERT_TRUE(driver->scrollTableToRow(table(), IndexPath::forRow(24, 0)));
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "25");
    EXPECT_EQ(rows(), 35);
    EXPECT_FALSE(list->hasMoreData(0));
    EXPECT_EQ(list->pageCount(0), 2);
    // Item a24 had no row of its own while the load-more cell stood in its place; with the next
    // page it comes into view at the same index.
    EXPECT_EQ(list->activities(0)[24].value("id", ""), "a24");
    EXPECT_EQ(list->activities(0)[34].value("id", ""), "a34");
    // A later page is added to the stored rows, 25 + 10 = 35, unlike a first page, which replaces
    // them.
    EXPECT_EQ(cachedIds().size(), 35u);
    expectRowsMatchItems();
    // A tap goes to the item of its row.
    list->didSelectRow(table(), IndexPath::forRow(24, 0));
    EXPECT_EQ(list->tapped, std::vector<std::string> { "a24" });
    // Nothing more is asked for at the end.
    driver->scrollTableToRow(table(), IndexPath::forRow(34, 0));
    driver->settle();
    EXPECT_EQ(requests(), 2u);
}

TEST_F(TwoCardTableViewControllerTest, EntriesThatAreNoObjectsGetNoRow)
{
    // The rows read their item's members, which only an object has.
    Json page = twoCardItems(0, 1);
    // A string, a number, a null and an array go between two proper items. The items stand at
    // places 0 and 5 of the page and must end up at 0 and 1 of the list, so that row and item
    // numbers still agree.
    for (const Json& junk : { Json("审批"), Json(7), Json(nullptr), Json::array({ 1 }) })
        page.push_back(junk);
    page.push_back(twoCardItems(1, 1)[0]);
    servePages({ twoCardPage(page) });
    open();
    ASSERT_TRUE(waitForRequests(1));
    ASSERT_EQ(list->activities(0).size(), 2u);
    EXPECT_EQ(list->activities(0)[0].value("id", ""), "a0");
    EXPECT_EQ(list->activities(0)[1].value("id", ""), "a1");
    expectRowsMatchItems();
}

TEST_F(TwoCardTableViewControllerTest, PageThatFailsLeavesRowsItemsAndStoreAsTheyWere)
{
    struct Case {
        const char* name;
        FakeRestReply second;
    } cases[] = {
        { "refused by the server", twoCardPage(Json::array(), "1") },
        { "server error", FakeRestReply::text("<html>500</html>", 500, "text/html") },
        { "connection dropped", FakeRestReply::drop() },
        { "not JSON", FakeRestReply::text("{\"status\":\"0\",\"data\":{\"items\":[", 200, "application/json") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a fresh screen and store, or rows stored by the case before would be
        // shown first.
        TearDown();
        SetUp();
        servePages({ twoCardPage(twoCardItems(0, 25)), c.second });
        open();
        ASSERT_TRUE(waitForRequests(1));
        ASSERT_TRUE(driver->scrollTableToRow(table(), IndexPath::forRow(24, 0)));
        ASSERT_TRUE(waitForRequests(2));
        EXPECT_EQ(rows(), 25);
        // The count moves only with a page that arrived, so the next try asks for the same offset
        // 25 again.
        EXPECT_EQ(list->pageCount(0), 1);
        EXPECT_TRUE(list->hasMoreData(0));
        // The load-more row stays but stops spinning, ready for another try.
        EXPECT_FALSE(list->loadMoreCell(0)->spinner()->isAnimating());
        EXPECT_EQ(cachedIds().size(), 25u);
        // The failed page is not asked for again by itself (the transport may
        // have retried a dropped connection before giving up).
        const std::size_t asked = requests();
        driver->wait(0.5);
        EXPECT_EQ(requests(), asked);
        // Scrolling over every row finds each one backed by its item (and
        // asks for the page once more at the end, which fails again).
        expectRowsMatchItems();
        ASSERT_TRUE(runUntil([&] { return !list->isLoading(0); }));
        EXPECT_EQ(rows(), 25);

        // The page arrives once the server sends it.
        servePages({ twoCardPage(twoCardItems(0, 25)), twoCardPage(twoCardItems(25, 5)) });
        // The last row is already in view and would not be shown anew, so the table goes to the
        // top first and then back down to ask for the page.
        ASSERT_TRUE(driver->scrollTableToRow(table(), IndexPath::forRow(0, 0)));
        ASSERT_TRUE(driver->scrollTableToRow(table(), IndexPath::forRow(24, 0)));
        // 25 rows from the first page and 5 from the second; the short page also ends the list.
        ASSERT_TRUE(runUntil([&] { return rows() == 30; }));
        EXPECT_FALSE(list->hasMoreData(0));
        expectRowsMatchItems();
    }
}

TEST_F(TwoCardTableViewControllerTest, RefreshWhileAPageIsComingDropsThatPage)
{
    servePages({ twoCardPage(twoCardItems(0, 25)) });
    open();
    ASSERT_TRUE(waitForRequests(1));
    // The next page is slow; a refresh overtakes it.
    service.on("GET", std::string("/api/") + kTwoCardApi, [](const FakeRestRequest& request) {
        if (request.queryValue("offset") == "25") {
            auto reply = twoCardPage(twoCardItems(25, 25));
            reply.delaySeconds = 0.5;
            return reply;
        }
        return twoCardPage(twoCardItems(200, 25, "新"));
    });
    list->loadMoreData(0);
    // The slow request has to be on its way before the refresh starts, or there would be nothing
    // to overtake.
    ASSERT_TRUE(runUntil([&] { return requests() == 2; }));
    list->refreshTab(0);
    ASSERT_TRUE(runUntil([&] { return requests() >= 3 && !list->isLoading(0); }));
    // The late page arrives and is dropped.
    driver->wait(0.8);
    EXPECT_EQ(rows(), 25);
    EXPECT_EQ(list->pageCount(0), 1);
    EXPECT_EQ(list->activities(0).front().value("id", ""), "a200");
    EXPECT_EQ(cachedIds().size(), 25u);
    EXPECT_EQ(cachedIds().front(), "a200");
}

TEST_F(TwoCardTableViewControllerTest, EmptyListsShowNothingUntilKnownThenTheEmptyCell)
{
    // Never fetched and nothing stored: no rows and a spinner until the reply.
    service.on("GET", std::string("/api/") + kTwoCardApi, [](const FakeRestRequest&) {
        auto reply = twoCardPage(Json::array());
        reply.delaySeconds = 0.3;
        return reply;
    });
    open();
    ASSERT_TRUE(runUntil([&] { return requests() == 1; }));
    EXPECT_TRUE(list->isFirstTimeRunning());
    // No row at all, not even the empty cell: until the reply comes nobody knows that the list is
    // empty.
    EXPECT_EQ(rows(), 0);
    EXPECT_NE(platform::ProgressHUD::HUDForView(&table()), nullptr);
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_FALSE(list->isFirstTimeRunning());
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(table().cellForRow(IndexPath::forRow(0, 0)), list->emptyCell());
    // The empty cell nearly fills the table: in one 600 high it would be 500.
    EXPECT_EQ(list->heightForRow(table(), IndexPath::forRow(0, 0)), table().bounds().height() - 100);
    EXPECT_FALSE(list->shouldHighlightRow(table(), IndexPath::forRow(0, 0)));
    // Row 0 is there but no item stands behind it, so the tap must end before any item is looked
    // up.
    list->didSelectRow(table(), IndexPath::forRow(0, 0));
    EXPECT_TRUE(list->tapped.empty());
    EXPECT_EQ(list->pageCount(0), 0);

    // Fetched once before: the empty cell at once, no spinner.
    store.insertMyListItems(kTwoCardApi, list->param.dump(), twoCardItems(0, 2));
    servePages({ twoCardPage(Json::array()) });
    list->refreshTab(0);
    EXPECT_FALSE(list->isFirstTimeRunning());
    // refreshTab puts the stored rows on screen before it returns; the empty reply comes only with
    // the wait after this.
    EXPECT_EQ(rows(), 2);
    ASSERT_TRUE(waitForRequests(2));
    // An empty first page empties the list and what is stored.
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(list->activities(0).empty());
    EXPECT_TRUE(cachedIds().empty());
}

TEST_F(TwoCardTableViewControllerTest, TooOldClientShowsTheOverlayAndKeepsTheList)
{
    servePages({ twoCardPage(twoCardItems(0, 25)) });
    open();
    ASSERT_TRUE(waitForRequests(1));

    // Gives the bar a button, so that its removal by the overlay can be seen.
    list->navigationItem().setRightBarButtonItems({ std::make_shared<platform::BarButtonItem>("新建", platform::BarButtonItemStyle::Plain) });

    // Everything loaded so far, in one request.
    service.on("GET", std::string("/api/") + kTwoCardApi, twoCardPage(twoCardItems(0, 3), "30621"));
    list->refreshNotFirst();
    ASSERT_TRUE(waitForRequests(2));
    // One loaded page makes a limit of 1 × 25; with two pages, as in a later test, it becomes 50.
    EXPECT_EQ(service.lastRequest()->queryValue("limit"), "25");
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "0");
    EXPECT_TRUE(list->isShowingLowVersion());
    // The overlay takes the whole screen; the list's data stays behind it.
    driver->settle();
    // The cards leave the view altogether instead of lying under the overlay, while the items and
    // the stored rows stay.
    ASSERT_EQ(list->view()->subviews().size(), 1u);
    EXPECT_EQ(list->view()->subviews()[0], list->lowVersionView());
    EXPECT_EQ(list->lowVersionView()->frame(), list->view()->bounds());
    EXPECT_TRUE(driver->isShown(QRBLowVersionView::kDefaultContent));
    EXPECT_TRUE(driver->isShown(QRBLowVersionView::kUpdateButtonTitle));
    EXPECT_TRUE(list->navigationItem().rightBarButtonItems().empty());
    EXPECT_TRUE(driver->screenshot("two_card_low_version.png"));
    EXPECT_EQ(list->activities(0).size(), 25u);
    EXPECT_EQ(cachedIds().size(), 25u);
    // The page count falls back to 0 with the 25 items still there, so it cannot be used to tell
    // how many items the list holds.
    EXPECT_EQ(list->pageCount(0), 0);
    // A later refusal keeps the one overlay.
    const auto overlay = list->lowVersionView();
    list->refreshNotFirst();
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_EQ(list->lowVersionView(), overlay);
    ASSERT_EQ(list->view()->subviews().size(), 1u);

    // True means the screen may go on. A blank behind the code still counts as the code, while the
    // shorter number 3062 and a missing status do not.
    struct Case {
        const char* status;
        bool usable;
    } cases[] = { { "30621", false }, { "30621 ", false }, { "0", true }, { "3062", true }, { nullptr, true } };
    for (const auto& c : cases)
        EXPECT_EQ(list->handleLowVersionIfNeeded(c.status ? std::optional<std::string>(c.status) : std::nullopt),
                  c.usable)
            << (c.status ? c.status : "none");
}

TEST_F(TwoCardTableViewControllerTest, RefreshOfEverythingLoadedReplacesTheListAndKeepsThePageCount)
{
    servePages({ twoCardPage(twoCardItems(0, 25)), twoCardPage(twoCardItems(25, 25)) });
    open();
    ASSERT_TRUE(waitForRequests(1));
    list->loadMoreData(0);
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_EQ(list->pageCount(0), 2);
    service.on("GET", std::string("/api/") + kTwoCardApi, twoCardPage(twoCardItems(300, 48)));
    list->refreshNotFirst();
    ASSERT_TRUE(waitForRequests(3));
    // Two pages of 25 are asked for in one request from offset 0, so the list keeps its length
    // without a request per page.
    EXPECT_EQ(service.lastRequest()->queryValue("limit"), "50");
    // Stays at 2 although the reply brought 48 rows, two fewer than asked for.
    EXPECT_EQ(list->pageCount(0), 2);
    EXPECT_EQ(rows(), 48);
    EXPECT_EQ(cachedIds().size(), 48u);
    EXPECT_EQ(cachedIds().front(), "a300");

    // A subclass's own "limit" wins over the base's.
    list->param = Json { { "limit", "5" } };
    list->refreshTab(0);
    ASSERT_TRUE(waitForRequests(4));
    EXPECT_EQ(service.lastRequest()->queryValue("limit"), "5");
}

TEST_F(TwoCardTableViewControllerTest, SecondCardSlidesOverTheFirstList)
{
    open();
    auto first = list->firstCardView(), second = list->secondCardView();
    // At rest the second card lies directly below the first, its top edge on the first one's
    // bottom.
    EXPECT_EQ(second->frame().y(), first->frame().maxY());
    list->statusChangeTo(1);
    EXPECT_EQ(list->displayStatus(), 1);
    // Only a strip as high as the first button stays free of the second card: with the first card
    // at y 100 and a button 44 high, the second would stop at 144.
    EXPECT_EQ(second->frame().y(), first->frame().y() + list->firstButton()->frame().height());
    // A status that does not exist is ignored, so the second card stays up.
    list->statusChangeTo(5);
    EXPECT_EQ(list->displayStatus(), 1);
    list->statusChangeTo(0);
    EXPECT_EQ(second->frame().y(), first->frame().maxY());
}

// The list as a person sees it: avatars of the people who asked, drawn from
// pictures the server sent.
TEST_F(TwoCardTableViewControllerTest, ListWithAvatarsPicture)
{
    // The three arrays run in step: item i takes entry i % 5 of each, so a person keeps the same
    // colour in every row.
    const Color colours[] = { Color::hex(0x2888E5), Color::hex(0xF5A623), Color::hex(0x7ED321), Color::hex(0xD0021B),
                              Color::hex(0x9013FE) };
    const char* names[] = { "王小明", "李娜", "张伟", "刘洋", "陈静" };
    const char* kinds[] = { "请假申请 · 3天", "报销申请 · ¥1,280.00", "出差申请 · 上海", "采购申请 · 显示器 2 台",
                            "加班申请 · 周六" };
    Json items = Json::array();
    for (int i = 0; i < 30; ++i) {
        const std::string avatar = "/avatars/p" + std::to_string(i % 5);
        service.on("GET", avatar + "/small",
                   FakeRestReply::text(platform::Image::solid({ 80, 80 }, colours[i % 5])->pngData(), 200, "image/png"));
        // The day runs from 14 down to 8 and the minutes from 10 to 39 over the 30 items, so every
        // text is a real date and time.
        items.push_back({ { "id", "p" + std::to_string(i) },
                          { "title", std::string(names[i % 5]) + " · " + kinds[i % 5] },
                          { "detail", "12月" + std::to_string(14 - i % 7) + "日 09:" + std::to_string(10 + i) + " 提交" },
                          { "avatar", service.url(avatar) } });
    }
    servePages({ twoCardPage(items) });
    list->setTitle("我的审批");
    open(true);
    list->activityNames = { "全部", "请假", "报销" };
    // Types belong to names by position. The empty type of the first entry leaves the request with
    // param as it is.
    list->activityTypes = { "", "leave", "expense" };
    list->activityName = "全部";
    list->prepareTopCenterDropList();
    ASSERT_TRUE(waitForRequests(1));
    // Pictures load apart from the list request, so the end of that request does not mean the
    // avatars are there.
    ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; }));
    driver->settle();
    auto cell = std::dynamic_pointer_cast<TwoCardRow>(table().cellForRow(IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->avatar->image(), nullptr);
    // Row 0 has the first colour; finding it shows that the served picture has taken the place of
    // the grey placeholder.
    EXPECT_EQ(cell->avatar->image()->colorAt(10, 10), colours[0]);
    EXPECT_TRUE(driver->screenshot("two_card_list_avatars.png"));
}

TEST_F(TwoCardTableViewControllerTest, TitleFilterTakesTheTypeOfTheFirstMatchingNameAndReloads)
{
    servePages({ twoCardPage(twoCardItems(0, 3)) });
    open();
    ASSERT_TRUE(waitForRequests(1));
    // One name stands here twice, at places 1 and 3, so picking it must give "leave" and never
    // "leave-old".
    list->activityNames = { "全部", "请假", "报销", "请假" };
    list->activityTypes = { "all", "leave", "expense", "leave-old" };
    list->activityName = "全部";
    list->activityType = "all";
    list->setIsHistory(true);
    list->prepareTopCenterDropList();
    // In history mode the label shows this fixed text instead of activityName, until a name is
    // picked.
    EXPECT_EQ(list->dropDownLabel()->text(), "已完成");
    EXPECT_EQ(list->navigationItem().titleView(), list->dropDownLabel()->superview());

    list->onTapButton("请假");
    EXPECT_EQ(list->activityName, "请假");
    EXPECT_EQ(list->activityType, "leave");
    EXPECT_EQ(list->dropDownLabel()->text(), "请假");
    // Right after the pick either state is fine: the old rows are gone, or the load that will
    // replace them is running.
    EXPECT_TRUE(list->activities(0).empty() || list->isLoading(0));
    clock.advance(0.2);
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(service.lastRequest()->queryValue("type"), "leave");

    // A name that is not in the list changes neither name nor type and loads nothing.
    list->onTapButton("加班");
    EXPECT_EQ(list->activityName, "请假");
    EXPECT_EQ(list->activityType, "leave");
    // Half a second is more than the 0.2 s pause before a load, so a request wrongly started would
    // have been counted by now.
    clock.advance(0.5);
    driver->settle();
    EXPECT_EQ(requests(), 2u);
}

TEST_F(TwoCardTableViewControllerTest, TitleFilterOpensUnderTheTitleAndClosesOnAPickOrATapOutside)
{
    servePages({ twoCardPage(twoCardItems(0, 3)) });
    list->setTitle("我的审批");
    // The title needs a navigation bar to sit on and be tapped, so this test shows the list inside
    // a stack.
    open(true);
    ASSERT_TRUE(waitForRequests(1));
    list->activityNames = { "全部", "请假", "报销" };
    list->activityTypes = { "all", "leave", "expense" };
    list->activityName = "全部";
    list->activityType = "all";
    list->prepareTopCenterDropList();
    driver->settle();

    // The name shows in white on the bar; a tap on it opens the names.
    EXPECT_EQ(list->dropDownLabel()->textColor(), Color::whiteColor());
    ASSERT_TRUE(driver->tap("全部"));
    clock.advance(0.3);
    driver->settle();
    auto cover = list->actionSheet();
    ASSERT_TRUE(cover);
    ASSERT_EQ(cover->subviews().size(), 1u);
    auto panel = cover->subviews().front();
    // The label's own frame is relative to the view around it, so it is converted before it is
    // compared with the panel.
    const Rect title = list->dropDownLabel()->convertRect(list->dropDownLabel()->bounds(), window.get());
    EXPECT_GE(panel->frame().minY(), title.maxY()) << "under the title";
    EXPECT_NEAR(panel->frame().midX(), window->bounds().width() / 2, 1);
    EXPECT_EQ(panel->subviews().size(), 3u);
    EXPECT_TRUE(driver->isShown("请假"));
    EXPECT_TRUE(driver->screenshot("two_card_title_filter.png"));

    // A tap outside the names closes it and changes nothing.
    ASSERT_TRUE(driver->tapAt({ 10, 600 }));
    EXPECT_FALSE(list->actionSheet());
    clock.advance(0.3);
    driver->settle();
    // The list forgets the sheet at once, but the cover leaves its parent only after the clock has
    // run on. The test's own pointer is what allows asking it here.
    EXPECT_FALSE(cover->superviewPtr());
    EXPECT_EQ(list->activityType, "all");
    EXPECT_EQ(requests(), 1u);

    // Picking a name closes it, shows the name and loads that type.
    ASSERT_TRUE(driver->tap("全部"));
    clock.advance(0.3);
    driver->settle();
    ASSERT_TRUE(driver->tap("报销"));
    EXPECT_FALSE(list->actionSheet());
    EXPECT_EQ(list->activityType, "expense");
    EXPECT_EQ(list->dropDownLabel()->text(), "报销");
    clock.advance(0.3);
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(service.lastRequest()->queryValue("type"), "expense");
}

// A finger pulling the first list down past its top and letting go.
TEST_F(TwoCardTableViewControllerTest, ADragPastTheTopRefreshesOnceWithTheSpinnerTurningUntilTheReply)
{
    // One drag and its outcome. At half pace a finger moved 100 pulls the rows about 50 and one
    // moved 200 about 100, and the point where a refresh starts lies between the two.
    struct Case {
        const char* name;
        double finger;  // the rows follow at half the finger's pace past the top
        FakeRestReply reply;
        bool refreshes;
        std::size_t rowsAfter;
    };
    // The list starts with three rows. Only a good reply changes that to four; a refusal or a
    // server error ends the spinner and leaves the three.
    const Case cases[] = {
        { "a short pull", 100, twoCardPage(twoCardItems(50, 4, "新")), false, 3 },
        { "a full pull", 200, twoCardPage(twoCardItems(50, 4, "新")), true, 4 },
        { "a refused reply", 200, twoCardPage(Json::array(), "1"), true, 3 },
        { "a server error", 200, FakeRestReply::text("<html>500</html>", 500, "text/html"), true, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        servePages({ twoCardPage(twoCardItems(0, 3)) });
        open();
        ASSERT_TRUE(waitForRequests(1));
        auto spinner = list->pullToRefreshIndicator();
        ASSERT_TRUE(spinner);
        // Between pulls the grey spinner waits above the rows, still.
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_FALSE(spinner->isHidden());
        EXPECT_EQ(list->pullToRefreshView()->superviewPtr(), &table());
        EXPECT_EQ(table().contentInset().top, 0);

        // The reply waits until the second pull below is over: on a busy
        // machine a timed delay can run out during that pull, which then
        // starts a refresh of its own.
        auto gate = testsupport::FakeRestGate::create();
        service.on("GET", std::string("/api/") + kTwoCardApi, [reply = c.reply, gate](const FakeRestRequest&) {
            return FakeRestReply::heldBy(gate, reply);
        });
        const platform::Rect list1 = table().convertRect(table().bounds(), window.get());
        // The drag starts 40 below the table's top edge in window coordinates, so that the finger
        // goes down inside the list.
        const platform::Point from { list1.midX(), list1.y() + 40 };
        driver->drag(from, { from.x, from.y + c.finger }, 20);
        EXPECT_EQ(list->isPullToRefreshLoading(), c.refreshes);
        EXPECT_EQ(spinner->isAnimating(), c.refreshes);
        if (!c.refreshes) {
            // A full second goes well past the pause, so a refresh wrongly started by the short
            // pull would show as a second request.
            clock.advance(1);
            driver->settle();
            EXPECT_EQ(requests(), 1u);
            EXPECT_EQ(rows(), 3);
            continue;
        }
        // The spinner shows, the rows held open under it, until the reply;
        // the request goes 0.2 s after the release (letting go settles the
        // list on the clock, which may already have come that far).
        EXPECT_EQ(table().contentInset().top, TwoCardTableViewController::kPullToRefreshHeight);
        EXPECT_LE(table().contentOffset().y, -TwoCardTableViewController::kPullToRefreshHeight + 0.5);
        if (std::string(c.name) == "a full pull") {
            EXPECT_TRUE(driver->screenshot("two_card_mid_pull.png"));
        }
        clock.advance(TwoCardTableViewController::kPullToRefreshDelay);
        ASSERT_TRUE(runUntil([&] { return requests() == 2; }));
        EXPECT_EQ(service.lastRequest()->queryValue("offset"), "0");
        // Pulling again while it runs asks nothing more.
        driver->drag(from, { from.x, from.y + c.finger }, 20);
        // Released only after the second pull, so that pull surely met a refresh still running.
        gate->release();
        ASSERT_TRUE(runUntil([&] { return !list->isLoading(0); }));
        driver->settle();
        EXPECT_FALSE(list->isPullToRefreshLoading());
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_FALSE(spinner->isHidden());
        // The gap above the rows closes over time, so inset and offset are read after the clock
        // has moved on.
        clock.advance(1);
        driver->settle();
        EXPECT_EQ(table().contentInset().top, 0);
        EXPECT_EQ(table().contentOffset().y, 0);
        // One request from opening and one from the first pull; the second pull added none.
        EXPECT_EQ(requests(), 2u);
        EXPECT_EQ(rows(), int(c.rowsAfter));
    }
}

TEST_F(TwoCardTableViewControllerTest, SearchHistoryComposeAndHeaderGoToTheSubclassHooks)
{
    servePages({ twoCardPage(twoCardItems(0, 3)) });
    list->setTitle("我的审批");
    open(true);
    ASSERT_TRUE(waitForRequests(1));
    driver->settle();

    auto search = list->searchBar();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->backgroundColor(), Color::rgb(244, 246, 248));
    EXPECT_EQ(search->placeholder(), "搜索");
    EXPECT_LE(search->frame().maxY(), list->firstCardView()->frame().y());
    // The bar runs into the search bar with no line under it.
    auto bar = list->navigationController()->navigationBar();
    // Each of the three has to be set and its corner pixel fully transparent.
    for (const auto& image : { bar->backgroundImage(), bar->shadowImage(), bar->backIndicatorTransitionMaskImage() }) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->colorAt(0, 0).a, 0);
    }
    EXPECT_TRUE(driver->screenshot("two_card_search_bar.png"));

    ASSERT_TRUE(driver->tap("历史"));
    ASSERT_TRUE(driver->tap("新建"));
    // The header button of the first card is the one that leads to secondButtonClick, whatever the
    // two names suggest.
    ASSERT_TRUE(driver->tap(list->firstButton()));
    ASSERT_TRUE(driver->tap(search));
    driver->settle();
    // Compared in order, so each tap has to reach its own hook exactly once.
    EXPECT_EQ(list->hooks, (std::vector<std::string> { "showHistory", "showCompose", "secondButtonClick", "searchClick" }));
    // The subclass searches on its own: the bar takes no keyboard.
    EXPECT_FALSE(search->isFirstResponder());
    ASSERT_TRUE(list->blankImage());
    ASSERT_TRUE(list->blankImage()->image());
    EXPECT_TRUE(driver->isVisible(*list->blankImage()));
    EXPECT_EQ(list->searchBoard()->backgroundColor(), Color::rgb(244, 246, 248));
    EXPECT_TRUE(driver->screenshot("two_card_search_board.png"));
    // Still the single request from opening: none of the four taps loads the list again.
    EXPECT_EQ(requests(), 1u);
}

TEST_F(TwoCardTableViewControllerTest, LongPageShownBeforeItIsStoredReadsBackAndLaterChangesComeAfterIt)
{
    // The rows show the page while the store still makes its text; whatever
    // the screen or the store does next sees the page stored first.
    const Json page = twoCardItems(0, 2000);
    // Like cachedIds but with a limit of 3000, since that one stops at 1000 rows and this page has
    // 2000.
    auto storedIds = [&] {
        std::vector<std::string> ids;
        for (const auto& item : store.queryMyListItems(kTwoCardApi, list->param.dump(), 0, 3000))
            ids.push_back(item.value("id", ""));
        return ids;
    };
    auto idsOf = [](const Json& items) {
        std::vector<std::string> ids;
        for (const auto& item : items)
            ids.push_back(item.value("id", ""));
        return ids;
    };
    const auto all = idsOf(page);
    const auto allButFirst = idsOf(Json(page.begin() + 1, page.end()));
    // After the page is shown, next runs at once; stored and shown are the ids then expected in
    // the store and on the screen.
    struct Case {
        const char* name;
        std::function<void()> next;
        std::vector<std::string> stored;
        std::vector<std::string> shown;
    };
    // Removing the stored list empties the store but leaves the rows on screen, so those two are
    // compared apart. Closing the store right after the page is shown must not lose it.
    const std::vector<Case> cases = {
        { "read back", [] { }, all, all },
        { "list removed", [&] { store.removeMyListItems(kTwoCardApi, list->param.dump()); }, {}, all },
        { "row deleted",
            [&] {
                // Screen and store are changed by separate calls, and the second needs a0 to be
                // stored already or it would find nothing to remove.
                ASSERT_TRUE(list->removeActivityAt(0, 0));
                store.removeMyListItemByWorkId("a0", kTwoCardApi, list->param.dump());
            },
            allButFirst, allButFirst },
        { "store closed and opened",
            [&] {
                store.closeDB();
                ASSERT_TRUE(store.openCommonDB());
            },
            all, all },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Three older rows are stored first, so a read that ran ahead of the new page would return
        // these instead.
        store.insertMyListItems(kTwoCardApi, list->param.dump(), twoCardItems(5000, 3, "缓存"));
        servePages({ twoCardPage(page) });
        open();
        ASSERT_TRUE(waitForRequests(1));
        // The server sends 2000 items for a limit of 25, and the list takes them all.
        ASSERT_EQ(list->activities(0).size(), page.size());
        c.next();
        EXPECT_EQ(storedIds(), c.stored);
        // The rows read the items the store was handed, as the server sent them.
        std::vector<std::string> shown;
        for (const auto& item : list->activities(0))
            shown.push_back(item.value("id", ""));
        EXPECT_EQ(shown, c.shown);
    }

    // Shown again, the list starts from the stored page: the server's first
    // rows, not the ones stored before it.
    service.on("GET", std::string("/api/") + kTwoCardApi, [page](const FakeRestRequest&) {
        auto reply = twoCardPage(page);
        reply.delaySeconds = 0.3;
        return reply;
    });
    // Counted on from the last case of the loop, whose screen and store are still in use and hold
    // the whole page.
    const std::size_t asked = requests();
    list->refreshTab(0);
    ASSERT_TRUE(runUntil([&] { return requests() == asked + 1; }));
    // Only the first 25 of the 2000 stored items are read back for this first look, a0 to a24; the
    // reply then brings the full page again.
    ASSERT_EQ(list->activities(0).size(), std::size_t(TwoCardTableViewController::kPageSize));
    EXPECT_EQ(list->activities(0).front().value("id", ""), "a0");
    EXPECT_EQ(list->activities(0).back().value("id", ""), "a24");
    ASSERT_TRUE(runUntil([&] { return !list->isLoading(0); }));
    EXPECT_EQ(list->activities(0).size(), page.size());
}
