/*
 * Runs the customer list and the screens around it against canned routes: paging, name search,
 * moving a customer into an open sea, adding, the swipe view and the separate search screen. Most
 * tests begin with showList, which pushes the list and waits for its first page, then act on the
 * controller or tap by text and read the request log. A gate keeps one reply back while other
 * actions go on, which is how overlapping requests are put in a fixed order. Typing pauses and
 * delayed notices run on a virtual clock, so nothing of that kind happens until a test advances
 * it. The list and the swipe view work on one shared vector of customers.
 */
#include "crm/customers/CrmCustomerListViewController.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "CrmCustomerFixture.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCell.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSearchViewController.h"
#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/customers/CrmOpenSeaLists.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

using testsupport::CrmRoutes;

// The name follows from the id, 3 giving 客户3, so a test can look for a row on screen by its
// number. `mayMove` adds the right to put the customer into an open sea.
Json customerJson(int id, bool mayMove = true)
{
    Json c { { "id", id }, { "name", "客户" + std::to_string(id) }, { "updatedAt", 1772442000000LL } };
    c["operations"] = mayMove ? Json::array({ "CUSTOMER_ACCESS", "CUSTOMER_PUT_OPENSEA" }) : Json::array({ "CUSTOMER_ACCESS" });
    return c;
}

// Ids run on from `first`: page(21, 20) holds 21 to 40, and a count of 0 gives an empty page.
Json page(int first, int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(customerJson(first + i));
    return { { "items", items } };
}

// Puts the list into a real window, so that texts can be found and tapped, and adds the helpers
// for paging and for the move dialog.
class CrmCustomerListTest : public CrmCustomerFixture {
protected:
    void SetUp() override
    {
        // The fake server, the signed-in user and the empty cache come first, so that no screen
        // can send a request before they are in place.
        CrmCustomerFixture::SetUp();
        registerCrmCustomerScreens();
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        navigation->setNavigationBarHidden(true);
        driver.settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        // A test may end with its move dialog still open. It is closed while window and navigation
        // still exist.
        if (auto* dialog = openDialog())
            dialog->close();
        CrmCustomerFixture::TearDown();
    }

    // Sets the first page before the push, because the list asks for it as soon as it is shown. It
    // waits for a search count of exactly 1, so it has to be the first search of a test and can be
    // used once in it.
    std::shared_ptr<CrmCustomerListViewController> showList(Json firstPage)
    {
        crm.reply("POST", "customer/search/my", CrmRoutes::success(std::move(firstPage)));
        auto list = std::make_shared<CrmCustomerListViewController>();
        navigation->pushViewController(list, false);
        driver.settle();
        EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/my") == 1; }));
        settleRequests();
        return list;
    }
    // Runs the loop until no request is waiting for its answer.
    void settleRequests(std::size_t stillHeld = 0)
    {
        // The clock moves a little before the wait, for work that is due but has not sent its
        // request yet, and again after it, for what the replies have queued. `stillHeld` is the
        // number of requests kept behind a gate; with 0 the wait could not succeed while a gate is
        // closed.
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() <= stillHeld; }));
        clock.advance(0.01);
    }
    static std::vector<std::int64_t> ids(const CrmCustomerList& list)
    {
        std::vector<std::int64_t> out;
        // A customer without an id appears as -1, so it shows up in a comparison instead of ending
        // the test with an exception.
        for (const auto& c : list)
            out.push_back(c->customerId().value_or(-1));
        return out;
    }
    // The customers 1 to `count` as the detail pages read them.
    void routeCustomerReads(int count)
    {
        for (int i = 1; i <= count; ++i)
            crm.route("GET", "customer/" + std::to_string(i), CrmRoutes::success(customerJson(i)));
    }
    // Null when no dialog is on screen. The plain pointer does not keep the dialog alive, so it is
    // for immediate use.
    VorlixAlertView* openDialog() const
    {
        auto found = driver.find<VorlixAlertView>();
        return found.get();
    }

    // Members are built in this order and destroyed in reverse: the clock is there before any
    // screen and outlives them, and the driver needs the window above it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // The plain root controller stays at the bottom of the stack, so each screen under test can be
    // popped again.
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// Takes one list through first page, next page and refresh. The offset is the number of customers
// already shown, 0 and then 20. The refresh replaces all 40 by the three it receives.
TEST_F(CrmCustomerListTest, AFirstPageReplacesLaterPagesAppendAndTheBodyCarriesTheQuery)
{
    auto list = showList(page(1, 20));
    ASSERT_EQ(list->customers()->size(), 20u);
    auto first = sentBodies("customer/search/my").at(0).body();
    EXPECT_EQ(first["customerType"], 1);
    EXPECT_EQ(first["orderType"], 2);
    EXPECT_EQ(first["orderDirection"], 2);
    EXPECT_EQ(first["offset"], 0);
    EXPECT_EQ(first["limit"], 20);
    EXPECT_TRUE(driver.isShown("客户3"));

    crm.reply("POST", "customer/search/my", CrmRoutes::success(page(21, 20)));
    list->loadMore();
    settleRequests();
    EXPECT_EQ(sentBodies("customer/search/my").at(1).body()["offset"], 20);
    EXPECT_EQ(list->customers()->size(), 40u);

    crm.reply("POST", "customer/search/my", CrmRoutes::success(page(100, 3)));
    list->refreshData();
    settleRequests();
    EXPECT_EQ(ids(*list->customers()), (std::vector<std::int64_t> { 100, 101, 102 }));
}

// Covers two ways to get a customer twice: two requests for the same page, and a page that
// overlaps the rows shown.
TEST_F(CrmCustomerListTest, TwoOverlappingLoadMoresShowEachCustomerOnce)
{
    auto list = showList(page(1, 20));
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(21, 20)));
    auto gate = crm.hold("POST", "customer/search/my");
    list->loadMore();
    list->loadMore();  // the table and the swipe view both ask
    // Of the two calls above just one has sent a request. The count is 2 because showList made the
    // first.
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/my") == 2; }));
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo("customer/search/my"), 2u) << "one page at a time";
    EXPECT_EQ(list->customers()->size(), 40u);
    // A page that overlaps what is shown adds only the new customers.
    crm.reply("POST", "customer/search/my", CrmRoutes::success(page(35, 10)));
    // The reply holds 35 to 44, of which 35 to 40 are already shown. Four are new, so 40 grows to
    // 44.
    list->loadMore();
    settleRequests();
    const auto shown = ids(*list->customers());
    EXPECT_EQ(shown.size(), 44u);
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(std::set<std::int64_t>(shown.begin(), shown.end()).size(), shown.size());
}

// Page 21 to 40 is asked for and held, then a refresh brings 500 and 501. When the held page comes
// at last it belongs to a list that is gone, and appending it would mix the two.
TEST_F(CrmCustomerListTest, APageThatNoLongerFitsIsDroppedAndAStartOverWins)
{
    auto list = showList(page(1, 20));
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(21, 20)));
    auto gate = crm.hold("POST", "customer/search/my");
    list->loadMore();
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/my") == 2; }));
    // A refresh starts over before the held page comes.
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(500, 2)));
    list->refreshData();
    // A refresh sends at once although a page is still on its way, unlike a second loadMore, which
    // is ignored.
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/my") == 3; }));
    // Lets the refresh finish while the older page stays held, so the replies arrive in the
    // reverse order of their requests.
    settleRequests(1);
    gate->release();
    settleRequests();
    EXPECT_EQ(ids(*list->customers()), (std::vector<std::int64_t> { 500, 501 }));
}

// The cases run on one list and add up: 5 rows stay 5 after the first two replies and become 7
// after the last.
TEST_F(CrmCustomerListTest, BadPagesAddNothingAndKeepTheRowsShown)
{
    auto list = showList(page(1, 5));
    struct Case {
        const char* what;
        Json data;
        std::size_t expected;
    };
    // Two good rows, 6 and 7, followed by three bad ones: no id, an id that is not a number, and a
    // row that is not an object. Good rows count even when they share a page with bad ones.
    Json mixed = page(6, 2);
    mixed["items"].push_back({ { "name", "无编号" } });
    mixed["items"].push_back({ { "id", "abc" }, { "name", "坏编号" } });
    mixed["items"].push_back("not an object");
    const Case cases[] = {
        { "items is an object", Json { { "items", Json::object() } }, 5 },
        { "no items", Json::object(), 5 },
        { "rows without an integer id", mixed, 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        crm.reply("POST", "customer/search/my", CrmRoutes::success(c.data));
        // The first page had 5 rows, fewer than the limit of 20, and the list still asks for more.
        // Without that the last case could not reach 7.
        list->loadMore();
        settleRequests();
        EXPECT_EQ(list->customers()->size(), c.expected);
    }
    EXPECT_TRUE(driver.isShown("客户3"));
}

// The name search waits for a pause in typing, sends the text as `item` and keeps its results
// apart from the list. The answer to the first text is held until the second has been answered,
// and must not replace the newer result.
TEST_F(CrmCustomerListTest, ANameAnswerForAnOlderTextIsDroppedAndTheTextEndsWithTheSearch)
{
    auto list = showList(page(1, 3));
    auto display = list->searchDisplay();
    ASSERT_TRUE(display);
    display->setActive(true, false);
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(70, 1)));
    auto gate = crm.hold("POST", "customer/search/my");
    list->shouldReloadTableForSearchString(*display, "甲");
    // After 0.2 seconds nothing has been sent, after 0.6 in all the request is out. The two steps
    // enclose the pause without fixing its exact length.
    clock.advance(0.2);
    EXPECT_EQ(sentTo("customer/search/my"), 1u) << "typing is still going on";
    clock.advance(0.4);
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/my") == 2; }));
    EXPECT_EQ(sentBodies("customer/search/my").back().body()["item"], "甲");
    // The text changes before the answer: that answer is of no use.
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(80, 2)));
    list->shouldReloadTableForSearchString(*display, "甲乙 %&\"'😀");
    // The same text reported twice still makes one request. Its blank, quotes, signs and emoji
    // must reach the server unchanged.
    list->shouldReloadTableForSearchString(*display, "甲乙 %&\"'😀");
    clock.advance(0.6);
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("customer/search/my") == 3; }));
    EXPECT_EQ(sentBodies("customer/search/my").back().body()["item"], "甲乙 %&\"'😀");
    settleRequests(1);
    gate->release();
    settleRequests();
    EXPECT_EQ(ids(*list->searchByName()), (std::vector<std::int64_t> { 80, 81 }));
    EXPECT_EQ(list->customers()->size(), 3u) << "the name search leaves the list alone";

    display->setActive(false, false);
    // Left in place, the text would go on limiting the list's own requests.
    EXPECT_FALSE(list->searchParam().searchString.has_value());
}

// Follows one move from swipe to reload. Row 0 lacks the right and is refused on the spot, without
// asking for the seas. Row 1 opens the dialog, its sea is changed from 7 to 8, and confirming
// sends one request, during which the list counts as busy.
TEST_F(CrmCustomerListTest, ACustomerWithoutTheRightIsRefusedAndWithItGoesIntoTheOpenSea)
{
    Json items = Json::array({ customerJson(1, false), customerJson(2, true) });
    auto list = showList({ { "items", items } });
    list->moveToSea(platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(driver.toastText(), "您不是客户负责人，您无权限将此客户放入公海");
    EXPECT_EQ(sentTo("opensea"), 0u);
    // Clears the refusal, so that the toast read at the end can come only from the move.
    AlertBox::removeBoxes();

    crm.route("GET", "opensea", CrmRoutes::success({ { "items", Json::array({ { { "id", "7" }, { "name", "华北公海" } },
                                                                               { { "id", "8" }, { "name", "华南公海" } } }) } }));
    list->moveToSea(platform::IndexPath::forRow(1, 0));
    list->moveToSea(platform::IndexPath::forRow(1, 0));  // a second swipe meanwhile
    settleRequests();
    ASSERT_TRUE(list->alertViewTest());
    EXPECT_TRUE(driver.isShown("将客户[客户2]放到公海"));
    // The dialog loads the seas itself and then chooses the first. Waiting for "7" makes sure that
    // this choice is made before the tap and cannot overwrite it afterwards.
    ASSERT_TRUE(testsupport::runUntil([&] { settleRequests(); return list->selectOpenSeaId() == "7"; }));
    ASSERT_TRUE(driver.tap("华南公海"));
    EXPECT_EQ(list->selectOpenSeaId(), "8");

    int changes = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, "crmCustomerChanged",
        [&](const platform::Notification&) { ++changes; });
    crm.route("POST", "opensea/customer/put", CrmRoutes::success(Json::object()));
    auto gate = crm.hold("POST", "opensea/customer/put");
    // The server's list without customer 2, ready for the read that follows the move.
    crm.route("POST", "customer/search/my", CrmRoutes::success({ { "items", Json::array({ customerJson(1, false) }) } }));
    ASSERT_TRUE(driver.tap("确定"));
    // The dialog closes on confirming and does not wait for the answer. From then on the disabled
    // add button shows that the list is busy.
    EXPECT_FALSE(list->alertViewTest());
    EXPECT_FALSE(list->addButton()->isEnabled()) << "busy until the answer";
    list->addCustomer();  // the add button waits as well
    EXPECT_EQ(sentTo("customer/create/pre"), 0u);
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("opensea/customer/put") == 1; }));
    gate->release();
    settleRequests();
    const auto put = sentBodies("opensea/customer/put");
    ASSERT_EQ(put.size(), 1u);
    // The seas are listed with string ids, but the request carries numbers: "8" is sent as 8.
    EXPECT_EQ(put[0].body(), (Json { { "openseaId", 8 }, { "customerId", 2 } }));
    EXPECT_EQ(driver.toastText(), "客户已成功放到公海！");
    EXPECT_TRUE(list->addButton()->isEnabled());
    EXPECT_EQ(changes, 0);
    // The change notice follows the success message a second later, and after it the list shows
    // the server's rows again, without customer 2.
    clock.advance(1.0);
    EXPECT_EQ(changes, 1);
    settleRequests();
    EXPECT_EQ(ids(*list->customers()), (std::vector<std::int64_t> { 1 }));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Three dialogs in a row: the first moves customer 1 into a picked sea, the second fails to load
// its seas, the third works again. The choice belongs to one dialog; carried over, it would send
// customer 2 to sea 8.
TEST_F(CrmCustomerListTest, EachMoveDialogStartsWithoutASeaAndMovesOnlyIntoTheOneItsListChose)
{
    auto list = showList(page(1, 2));
    // The seas as each dialog asks for them: the list asks once before its
    // dialog and the dialog's list once more; the second dialog's list fails.
    auto asked = std::make_shared<std::atomic<int>>(0);
    // The handler holds its own share of the counter, so the number stays valid for as long as the
    // route exists.
    crm.answer("GET", "opensea", [asked](const CrmRoutes::Sent&) {
        // Requests 1 and 2 belong to the first dialog and 3 to the check before the second. The
        // fourth is the second dialog's own list, so the dialog opens but has nothing to choose
        // from.
        if (++*asked == 4)
            return CrmRoutes::failure("1", "网络错误");
        return CrmRoutes::success({ { "items", Json::array({ { { "id", "7" }, { "name", "华北公海" } },
                                                               { { "id", "8" }, { "name", "华南公海" } } }) } });
    });
    crm.route("POST", "opensea/customer/put", CrmRoutes::success(Json::object()));
    // Reads the log afresh at each call, so it gives the moves sent up to that moment.
    const auto putBodies = [&] {
        std::vector<Json> out;
        for (const auto& sent : sentBodies("opensea/customer/put"))
            out.push_back(sent.body());
        return out;
    };

    // Customer 1 into the sea picked for it.
    list->moveToSea(platform::IndexPath::forRow(0, 0));
    settleRequests();
    ASSERT_TRUE(driver.isShown("将客户[客户1]放到公海"));
    ASSERT_TRUE(driver.tap("华南公海"));
    ASSERT_TRUE(driver.tap("确定"));
    settleRequests();
    EXPECT_EQ(putBodies(), (std::vector<Json> { { { "openseaId", 8 }, { "customerId", 1 } } }));
    AlertBox::removeBoxes();

    // Customer 2: this dialog's list never chose a sea, so "确定" does
    // nothing and the dialog stays.
    list->moveToSea(platform::IndexPath::forRow(1, 0));
    settleRequests();
    ASSERT_TRUE(driver.isShown("将客户[客户2]放到公海"));
    EXPECT_EQ(*asked, 4);
    EXPECT_EQ(list->selectOpenSeaId(), "");
    ASSERT_TRUE(driver.tap("确定"));
    settleRequests();
    EXPECT_EQ(putBodies().size(), 1u) << "customer 2 never goes into the sea chosen for customer 1";
    EXPECT_TRUE(list->alertViewTest());
    ASSERT_TRUE(driver.tap("取消"));
    EXPECT_FALSE(list->alertViewTest());

    // Again for customer 2, the list answering: the sea it chose.
    list->moveToSea(platform::IndexPath::forRow(1, 0));
    settleRequests();
    // Requests 5 and 6 succeed. Nothing is tapped in the list this time: the sea chosen by itself,
    // 7, is enough to confirm.
    ASSERT_TRUE(testsupport::runUntil([&] { settleRequests(); return list->selectOpenSeaId() == "7"; }));
    ASSERT_TRUE(driver.tap("确定"));
    settleRequests();
    EXPECT_EQ(putBodies(), (std::vector<Json> { { { "openseaId", 8 }, { "customerId", 1 } },
                                                { { "openseaId", 7 }, { "customerId", 2 } } }));
}

// Two ways a move can end without success. With no sea to offer there is a message and no dialog.
// A refused move shows the server's own text and frees the list again.
TEST_F(CrmCustomerListTest, NoOpenSeaShowsItsMessageAndAFailedPutShowsTheServersMessage)
{
    auto list = showList(page(1, 2));
    crm.reply("GET", "opensea", CrmRoutes::success({ { "items", Json::array() } }));
    list->moveToSea(platform::IndexPath::forRow(0, 0));
    settleRequests();
    EXPECT_EQ(driver.toastText(), "暂无可用的公海");
    EXPECT_FALSE(list->alertViewTest());

    crm.route("GET", "opensea", CrmRoutes::success({ { "items", Json::array({ { { "id", "3" }, { "name", "公海" } } }) } }));
    crm.fail("POST", "opensea/customer/put", "1", "公海已满");
    list->moveToSea(platform::IndexPath::forRow(0, 0));
    settleRequests();
    ASSERT_TRUE(testsupport::runUntil([&] { settleRequests(); return list->selectOpenSeaId() == "3"; }));
    ASSERT_TRUE(driver.tap("确定"));
    settleRequests();
    EXPECT_EQ(driver.toastText(), "公海已满");
    EXPECT_TRUE(list->addButton()->isEnabled());
}

// Adding first asks the service whether a create is allowed. While that answer is held the button
// is off and a second call sends nothing; a refusal has to switch it on again, or the user could
// not retry.
TEST_F(CrmCustomerListTest, AFailedAddReEnablesTheButtonAndASecondTapWaitsForTheAnswer)
{
    auto list = showList(page(1, 2));
    crm.route("GET", "customer/create/pre", CrmRoutes::failure("1", "无权创建"));
    auto gate = crm.hold("GET", "customer/create/pre");
    list->addCustomer();
    list->addCustomer();
    EXPECT_FALSE(list->addButton()->isEnabled());
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("customer/create/pre") == 1; }));
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo("customer/create/pre"), 1u);
    EXPECT_TRUE(list->addButton()->isEnabled());
    EXPECT_EQ(driver.toastText(), "无权创建");
}

// The list of one's own customers and that of subordinates use different paths, with customerType
// 1 for the first and 4 for the second. The hint to add a customer and the editable rows belong to
// one's own list alone.
TEST_F(CrmCustomerListTest, AnEmptyListShowsItsEmptyStateWithTheAddHintOnlyWhenMine)
{
    for (const bool mine : { true, false }) {
        SCOPED_TRACE(mine);
        crm.reply("POST", mine ? "customer/search/my" : "customer/search/sub", CrmRoutes::success(page(1, 0)));
        auto container = std::make_shared<CrmCustomerViewController>();
        container->setIsMyCustomer(mine);
        navigation->pushViewController(container, false);
        driver.settle();
        settleRequests();
        EXPECT_TRUE(driver.isShown("暂无客户"));
        EXPECT_EQ(driver.isShown("您还没有客户，快去右上角添加吧~"), mine);
        // There is no row 0 in an empty list, so the answer comes from the kind of list and not
        // from a customer's rights.
        EXPECT_EQ(container->list()->canEditRow(*container->list()->tableView(), platform::IndexPath::forRow(0, 0)), mine);
        navigation->popViewController(false);
        driver.settle();
    }
    EXPECT_EQ(sentBodies("customer/search/sub").at(0).body()["customerType"], 4);
}

// timeText gets order type, time and current moment as arguments, so no list has to be shown. The
// order type picks the word behind the time, and for type 4 a missing time has a text of its own.
TEST_F(CrmCustomerListTest, TheTimeLabelFollowsTheOrderType)
{
    // The expected texts are Shanghai clock times. The default zone holds for the whole process,
    // so it is reset at the end.
    ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    // In seconds, while the customers' times are in milliseconds: 1772442000 and 1772442000000 are
    // one moment.
    const double now = 1772442000;            // 2026-03-02 17:00 in Shanghai
    const std::int64_t march = 1772442000000;  // the same moment
    const std::int64_t year2015 = 1433124000000;  // 2015-06-01 10:00
    const std::int64_t year2005 = 1117591200000;  // 2005-06-01 10:00
    struct Case {
        std::int64_t orderType;
        std::optional<std::int64_t> ms;
        const char* expected;
    };
    // The March time lies in the year of `now` and shows no year. Older times start with the
    // year's last two digits as a plain number, so 2015 gives 15 and 2005 gives 5, without a
    // leading zero.
    const Case cases[] = {
        { 1, march, "03-02 17:00 录入" },
        { 2, march, "03-02 17:00 更新" },
        { 3, march, "03-02 17:00 更新" },
        { 4, march, "03-02 17:00 最后跟进" },
        { 4, std::nullopt, "未跟进" },
        { 2, std::nullopt, "" },
        { 2, year2015, "15-06-01 10:00 更新" },
        { 2, year2005, "5-06-01 10:00 更新" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CrmCustomerListViewController::timeText(c.orderType, c.ms, now), c.expected);
    }
    platform::TimeZone::resetDefault();
}

// Starts at index 10 of 20 customers and then moves towards the end, where the swipe view has to
// ask for the next page through its callback.
TEST_F(CrmCustomerListTest, TheSwipeViewBuildsFivePagesAndAsksForMoreNearTheEnd)
{
    auto list = showList(page(1, 20));
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(21, 20)));
    routeCustomerReads(40);
    // The same vector the list fills. The swipe view sees the added customers without being told,
    // which is why index 30 works further down.
    auto customers = list->customers();
    int asked = 0;
    auto sliding = CrmCustomerSlidingViewController::controllerForCusomters(customers, 10, [&] {
        ++asked;
        list->loadMore();
    });
    navigation->pushViewController(sliding, false);
    driver.settle();
    // Two pages on each side of index 10, so 8 to 12 are built. That is still short of the last
    // four, 16 to 19, and nothing is asked for.
    EXPECT_EQ(sliding->pagesBuilt(), 5);
    EXPECT_EQ(asked, 0);
    // Each page is the customer's detail; only the one in view loads.
    auto shown = std::dynamic_pointer_cast<CrmCustomerDetailController>(sliding->childViewControllerForIndex(10));
    ASSERT_TRUE(shown);
    // Ids start at 1 and indexes at 0, so index 10 shows customer 11.
    EXPECT_EQ(shown->customer()->customerId(), 11);
    EXPECT_FALSE(shown->reloadDataByHand()) << "the page in view loads its customer";
    EXPECT_FALSE(shown->isOpenSea());
    auto neighbour = std::dynamic_pointer_cast<CrmCustomerDetailController>(sliding->childViewControllerForIndex(11));
    ASSERT_TRUE(neighbour);
    EXPECT_EQ(neighbour->customer()->customerId(), 12);
    // A neighbour is built but waits with its load until it comes into view; otherwise opening one
    // customer would read five.
    EXPECT_TRUE(neighbour->reloadDataByHand());
    EXPECT_EQ(sentTo("customer/12"), 0u);
    // The list under the swipe view leaves it only the back arrow.
    ASSERT_TRUE(list->navigationItem().backBarButtonItem());
    EXPECT_EQ(list->navigationItem().backBarButtonItem()->title(), "");

    sliding->scrollToPage(14, false);  // builds up to 16: among the last four
    EXPECT_GT(asked, 0);
    settleRequests();
    // The callback may run more than once, but the list lets one page through at a time: the first
    // page and one more.
    EXPECT_EQ(sentTo("customer/search/my"), 2u);
    EXPECT_EQ(customers->size(), 40u);
    sliding->scrollToPage(30, false);
    EXPECT_TRUE(sliding->childViewControllerForIndex(30));
}

// The swipe view for an open sea, whose customers disappear when they are claimed. The test
// changes the shared vector first and posts the notice after it, since the notice carries no
// customer and the view reads the vector again.
TEST_F(CrmCustomerListTest, AClaimedCustomerLeavesTheSwipeViewAndTheLastOneClosesIt)
{
    routeCustomerReads(3);
    auto customers = std::make_shared<CrmCustomerList>();
    for (int i = 1; i <= 3; ++i)
        customers->push_back(std::make_shared<CrmCustomer>(customerJson(i)));
    // No callback for more customers is given, so the view must do without one.
    auto sliding = CrmCustomerSlidingViewController::controllerForOpenSeaCusomters(customers, 1, nullptr);
    navigation->pushViewController(sliding, false);
    driver.settle();
    customers->erase(customers->begin() + 1);
    platform::NotificationCenter::defaultCenter().post("crmCustomerMoveToOpenSea");
    clock.advance(0.4);
    auto page = std::dynamic_pointer_cast<CrmCustomerDetailController>(sliding->childViewControllerForIndex(1));
    ASSERT_TRUE(page);
    // Customer 2 was taken out at index 1 and customer 3 moved up, so the page at that index has
    // to be built anew.
    EXPECT_EQ(page->customer()->customerId(), 3);
    EXPECT_TRUE(page->isOpenSea()) << "its button claims the customer";

    customers->clear();
    platform::NotificationCenter::defaultCenter().post("crmCustomerMoveToOpenSea");
    driver.settle();
    EXPECT_EQ(driver.toastText(), "该公海已经没有客户了");
    // The message is shown first and the screen closes later, which leaves the user time to read
    // it.
    clock.advance(1);
    EXPECT_NE(navigation->topViewController(), sliding);
}

// The search screen keeps its own query, with order type 3 where the list sends 2, and applies the
// same kind of typing pause.
TEST_F(CrmCustomerListTest, TheSearchScreenSendsOneRequestPerPauseAndAnEmptyTextAsksNothing)
{
    auto search = std::make_shared<CrmCustomerSearchViewController>();
    navigation->pushViewController(search, false);
    driver.settle();
    EXPECT_EQ(crm.sent().size(), 0u) << "an empty text asks nothing";
    EXPECT_EQ(search->searchParam().orderType, 3);
    auto bar = search->navigationSearchBar();
    ASSERT_TRUE(bar);
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(1, 0)));
    search->searchBarTextDidChange(*bar, "华");
    // 0.3 seconds is shorter than the pause, so the second text starts the wait again. One request
    // goes out, with 华为, and none with 华.
    clock.advance(0.3);
    search->searchBarTextDidChange(*bar, "华为");
    clock.advance(0.6);
    settleRequests();
    ASSERT_EQ(sentTo("customer/search/my"), 1u);
    EXPECT_EQ(sentBodies("customer/search/my")[0].body()["item"], "华为");
    EXPECT_TRUE(driver.isShown("没有相关搜索结果"));

    // Clearing the text sends nothing and also takes the "no results" message away, since it
    // belonged to the former text.
    search->searchBarTextDidChange(*bar, "");
    clock.advance(0.6);
    settleRequests();
    EXPECT_EQ(sentTo("customer/search/my"), 1u);
    EXPECT_FALSE(driver.isShown("没有相关搜索结果"));
}

} // namespace
