/*
 * Drives the sea customer list inside a test navigation stack and checks what it sends against
 * what it shows. A fake service computes each page from the request body, so a wrong sea or offset
 * surfaces as wrong rows. Tests push the list with showList, act by taps or direct calls, and let
 * requests settle before reading ids, titles or toasts. The search pause and the reload after a
 * claim run on a clock the tests advance by hand, while gates hold replies back to fix their
 * order. The cache and the notification center are shared by the process, so the fixture clears
 * them around each test.
 */
#include "crm/customers/CrmOpenseaListController.h"

#include <nlohmann/json.hpp>

#include <atomic>

#include "../CrmScreenTest.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/customers/CrmOpenSeaLists.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/foundation/views/CrmSearchBar.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/TextField.h"

namespace crmopensealisttest {

using testsupport::CrmRoutes;

// Sea ids are strings here and in the page request's ids, while a claim sends the sea as a whole
// number.
const Json kSeas = Json::array({ { { "id", "1" }, { "name", "华东公海" } }, { { "id", "2" }, { "name", "华北公海" } } });

// The customers of a sea (ids from 100 × the sea), named after it.
Json customerJson(int id, const std::string& sea)
{
    // Adding the id to updatedAt gives each customer its own update time, 1700000000101 for
    // customer 101, while createdAt is the same for all.
    return { { "id", id }, { "name", "客户" + std::to_string(id) }, { "openseaId", sea }, { "openseaName", "公海" + sea },
        { "createdAt", 1700000000000LL }, { "updatedAt", 1700000000000LL + id } };
}

class CrmOpenseaListTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        // The cache outlives a test, so it is emptied before a list exists that could show
        // customers left by an earlier one.
        CrmCache::shared().removeAllMemoryObjects();
        crm.route("GET", "opensea", CrmRoutes::success({ { "items", kSeas } }));
        // Each sea holds three customers; every sea at once holds both seas'.
        crm.answer("POST", "opensea/customer/grouplist", [access = access](const CrmRoutes::Sent& request) {
            // The lambda owns a copy of the shared pointer, so the flag is still alive if a reply
            // is computed after the fixture is gone.
            const Json body = request.body();
            Json items = Json::array();
            // An empty or missing ids means both seas; otherwise only the first id counts. The
            // comparison is with a string, so ["2"] yields 201 to 203, while a numeric 2 would
            // match no sea.
            const Json ids = body.value("ids", Json::array());
            for (const std::string sea : { "1", "2" })
                if (ids.empty() || ids.front() == sea)
                    for (int i = 1; i <= 3; ++i)
                        items.push_back(customerJson(std::stoi(sea) * 100 + i, sea));
            // There is no second page: an offset above 0 gets an empty list, so loading more must
            // leave the held rows as they were.
            if (body.value("offset", 0) > 0)
                items = Json::array();
            // The flag is read when the reply is built, so changing it mid-test takes effect with
            // the next page and not on the rows already loaded.
            Json operations = *access ? Json::array({ "CUSTOMER_ACCESS" }) : Json::array();
            return CrmRoutes::success({ { "items", items }, { "operations", operations } });
        });
    }
    void TearDown() override
    {
        // The claim test's observer captures locals of its test body by reference, so it has to go
        // before anything later can post that notification.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CrmCache::shared().removeAllMemoryObjects();
        CrmScreenTest::TearDown();
    }

    // Returns once the first page is in, so a test starts with one request already counted in
    // pages().
    std::shared_ptr<CrmOpenseaListController> showList()
    {
        auto list = std::make_shared<CrmOpenseaListController>();
        navigation->pushViewController(list, false);
        settleRequests();
        return list;
    }
    std::vector<Json> pages() const { return crm.bodiesSentTo("POST", "opensea/customer/grouplist"); }
    std::size_t sentTo(const std::string& method, const std::string& path) const
    {
        return crm.bodiesSentTo(method, path).size();
    }
    // A customer without an id appears as -1 instead of being skipped, so the number of ids still
    // equals the number of rows.
    static std::vector<std::int64_t> ids(const CrmOpenseaListController& list)
    {
        std::vector<std::int64_t> out;
        for (const auto& c : list.openSeaCustomers())
            out.push_back(c->customerId().value_or(-1));
        return out;
    }
    // The titles of the sheet on screen, in order.
    static std::vector<std::string> sheetTitles()
    {
        // With no sheet on screen the result is empty, so a menu that failed to open shows up as a
        // mismatch of titles.
        std::vector<std::string> titles;
        if (auto sheet = platform::PopoverActionSheet::visibleSheet())
            for (const auto& entry : sheet->entries())
                titles.push_back(entry.title);
        return titles;
    }

    // Whether the pages grant opening their customers; read by the
    // service's thread, which may answer after the test.
    std::shared_ptr<std::atomic<bool>> access = std::make_shared<std::atomic<bool>>(true);
};

TEST_F(CrmOpenseaListTest, TheFirstLoadShowsEverySeaInTheDefaultOrderAndTheMenuListsTheSeas)
{
    auto list = showList();
    EXPECT_EQ(list->getPageCode(), "M00058");
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(pages()[0], (Json { { "ids", Json::array() }, { "item", "" }, { "orderType", 2 }, { "orderDirection", 2 },
                              { "offset", 0 }, { "limit", 20 } }));
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t> { 101, 102, 103, 201, 202, 203 }));
    // The offset is the number of rows held, two seas of three customers each, and it is where the
    // next page would begin.
    EXPECT_EQ(list->searchParam().offset, 6);
    EXPECT_EQ(navigation->topViewController()->navigationItem().titleView(), list->topButton());
    EXPECT_EQ(list->topButton()->title(), "所有公海");
    EXPECT_TRUE(driver.findTextContaining("更新时间："));

    ASSERT_TRUE(driver.tap("crmOpenSeaTitle"));
    EXPECT_EQ(sheetTitles(), (std::vector<std::string> { "所有公海", "华东公海", "华北公海" }));
    ASSERT_TRUE(driver.tap("华北公海"));
    settleRequests();
    EXPECT_FALSE(platform::PopoverActionSheet::visibleSheet());
    // The sea's name from the menu is turned back into its id: the second sea of kSeas goes out as
    // "2".
    EXPECT_EQ(pages().back()["ids"], Json({ "2" }));
    EXPECT_EQ(list->topButton()->title(), "华北公海");
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t> { 201, 202, 203 }));

    // The end of the list asks for the rows after those held.
    list->loadOpenSeaCustomers();
    settleRequests();
    // Three rows of sea 2 are held, so the request starts at 3; the empty answer then leaves the
    // ids unchanged.
    EXPECT_EQ(pages().back()["offset"], 3);
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t> { 201, 202, 203 }));
}

TEST_F(CrmOpenseaListTest, EachSortEntryStartsInItsDirectionAndAgainFlipsIt)
{
    auto list = showList();
    struct Case {
        const char* tapped;
        std::int64_t orderType;
        std::int64_t direction;
        const char* arrowOfTapped;
    };
    // The list starts at type 2, direction 2, so the first tap on the update time already flips it
    // to 1. Moving to another entry uses that entry's own starting direction: 1 for the name, 2
    // for the update and entry times. The last two cases show that the direction an entry was left
    // in is not remembered: the name was left at 2 but comes back as 1.
    const Case cases[] = {
        { "按更新时间排序", 2, 1, "crm_upselect_arrow_icon.png" },
        { "按更新时间排序", 2, 2, "crm_downselect_arrow_icon.png" },
        { "按客户名称排序", 3, 1, "crm_upselect_arrow_icon.png" },
        { "按客户名称排序", 3, 2, "crm_downselect_arrow_icon.png" },
        { "按录入时间排序", 1, 2, "crm_downselect_arrow_icon.png" },
        { "按录入时间排序", 1, 1, "crm_upselect_arrow_icon.png" },
        { "按客户名称排序", 3, 1, "crm_upselect_arrow_icon.png" },
        { "按更新时间排序", 2, 2, "crm_downselect_arrow_icon.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        ASSERT_TRUE(driver.tap("crmOpenSeaOrder"));
        EXPECT_EQ(sheetTitles(), (std::vector<std::string> { "按更新时间排序", "按客户名称排序", "按录入时间排序" }));
        ASSERT_TRUE(driver.tap(c.tapped));
        settleRequests();
        EXPECT_EQ(pages().back()["orderType"], c.orderType);
        EXPECT_EQ(pages().back()["orderDirection"], c.direction);
        // A new order makes the held rows meaningless as a prefix, so loading begins again at
        // offset 0.
        EXPECT_EQ(pages().back()["offset"], 0);
        // Only the entry in force has a direction arrow, up for direction 1 and down for 2; the
        // other two keep the default image.
        for (const auto& order : CrmOpenseaListController::sortOrders())
            EXPECT_EQ(CrmOpenseaListController::arrowImageName(order.orderType, list->searchParam()),
                      order.title == std::string(c.tapped) ? c.arrowOfTapped : "crm_default_arrow_icon.png");
    }
    // The entry-time order shows the entry date on the rows.
    ASSERT_TRUE(driver.tap("crmOpenSeaOrder"));
    ASSERT_TRUE(driver.tap("按录入时间排序"));
    settleRequests();
    EXPECT_TRUE(driver.findTextContaining("录入时间："));
}

TEST_F(CrmOpenseaListTest, ASeaChosenWhileAnotherLoadsShowsOnlyItsCustomers)
{
    auto list = showList();
    // Every sea again (a new order), its reply held back; then sea 1.
    auto gate = crm.hold("POST", "opensea/customer/grouplist");
    // This request covers both seas, so its reply would bring six rows if it were applied late.
    list->onTapOrderButton("按客户名称排序");
    // The request must have left before the sea is chosen; otherwise it would not be certain which
    // of the two the gate holds.
    ASSERT_TRUE(testsupport::runUntil([&] { return pages().size() == 2; }));
    list->onTapTopButton("华东公海");
    ASSERT_TRUE(testsupport::runUntil([&] { return pages().size() == 3; }));
    EXPECT_EQ(pages().back()["ids"], Json({ "1" }));
    // Polls for the rows themselves because one reply is still held: the newer request has to be
    // answered and shown while the older one waits.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return ids(*list) == std::vector<std::int64_t> { 101, 102, 103 };
    }));
    gate->release();
    settleRequests();
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t> { 101, 102, 103 })) << "the older reply is dropped";
    // An older reply that was merely hidden but still counted would have moved the offset beyond
    // the three rows shown.
    EXPECT_EQ(list->searchParam().offset, 3);
}

TEST_F(CrmOpenseaListTest, TypingSearchesTheTextThatStoodStillAndClearingShowsEveryoneAtOnce)
{
    auto list = showList();
    auto bar = list->searchBar();
    ASSERT_TRUE(driver.typeInto(bar->searchField(), "华"));
    // Counting these advances, "华" stands for 0.2 seconds before "华东" replaces it. After 0.3 more,
    // 0.5 have passed since the first text but only 0.3 since the second, so a timer that did not
    // restart would already have fired. The last 0.1 brings the second text to 0.4, and the search
    // goes out.
    clock.advance(0.2);
    list->searchBarTextDidChange(*bar, "华东");
    clock.advance(0.3);
    settleRequests();
    EXPECT_EQ(pages().size(), 1u) << "nothing before the text stood still";
    clock.advance(0.1);
    settleRequests();
    ASSERT_EQ(pages().size(), 2u);
    // Only the final text is sent; with two requests in total, "华" never reached the service.
    EXPECT_EQ(pages()[1]["item"], "华东");
    EXPECT_EQ(list->searchParam().searchString, "华东");

    // No advance of the clock follows here, since clearing the text skips the pause that typing
    // has.
    list->searchBarTextDidChange(*bar, "");
    settleRequests();
    ASSERT_EQ(pages().size(), 3u);
    EXPECT_EQ(pages()[2]["item"], "");
}

TEST_F(CrmOpenseaListTest, AnEmptyListSaysWhyByTheSearchText)
{
    // Replaces the fixture's page answer, and must do so before showList because pushing the list
    // sends the first request.
    crm.answer("POST", "opensea/customer/grouplist",
        [](const CrmRoutes::Sent&) { return CrmRoutes::success({ { "items", Json::array() } }); });
    auto list = showList();
    EXPECT_TRUE(driver.isShown("暂无客户"));
    EXPECT_TRUE(driver.isShown("这里还没有内容哦~"));
    list->searchBarTextDidChange(*list->searchBar(), "不存在");
    // Half a second is longer than the 0.4 after which the typing test sees its search sent.
    clock.advance(0.5);
    settleRequests();
    EXPECT_TRUE(driver.isShown("没有相关“不存在”的搜索结果"));
    EXPECT_FALSE(driver.isShown("暂无客户"));
}

TEST_F(CrmOpenseaListTest, AClaimShowsTheMessageAndReloadsHalfASecondLater)
{
    auto list = showList();
    int changes = 0;
    bool withObject = false;
    // withObject starts out false, so its check at the end says something only because changes is
    // first shown to be 1.
    platform::NotificationCenter::defaultCenter().addObserver(this, "crmCustomerChanged", [&](const platform::Notification& n) {
        ++changes;
        withObject = n.object != nullptr;
    });
    crm.route("POST", "opensea/customer/acquire", CrmRoutes::success(Json::object()));
    ASSERT_TRUE(driver.tap("crmOpenSeaClaim.客户102"));
    // Waiting on the reply itself: settling the screen would move the clock.
    ASSERT_TRUE(testsupport::runUntil([&] { return !driver.toastText().empty(); }));
    ASSERT_EQ(sentTo("POST", "opensea/customer/acquire"), 1u);
    // The tapped row belongs to sea "1"; both ids are sent as numbers.
    EXPECT_EQ(crm.bodiesSentTo("POST", "opensea/customer/acquire")[0], (Json { { "openseaId", 1 }, { "customerId", 102 } }));
    EXPECT_EQ(driver.toastText(), "你已成为[客户102]的负责人，请抓紧联系客户，祝你早日签单");
    // The claimed row stays a moment: the reload and the notice wait
    // half a second on the clock.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ids(*list).size(), 6u);
    EXPECT_EQ(pages().size(), 1u);
    // Just past the half second, so the notice and the reload come from the same wait and neither
    // can have come earlier unnoticed.
    clock.advance(0.51);
    EXPECT_EQ(changes, 1);
    settleRequests();
    ASSERT_EQ(pages().size(), 2u);
    EXPECT_EQ(pages()[1]["offset"], 0);
    EXPECT_FALSE(withObject);
}

TEST_F(CrmOpenseaListTest, AClaimActsOnceOnTheTappedCustomerWhateverTheListShowsByItsReply)
{
    auto list = showList();
    crm.route("POST", "opensea/customer/acquire", CrmRoutes::success(Json::object()));
    auto gate = crm.hold("POST", "opensea/customer/acquire");
    ASSERT_TRUE(driver.tap("crmOpenSeaClaim.客户201"));
    // The first claim's reply is held, so the second tap falls while it is under way and must not
    // send another.
    ASSERT_TRUE(driver.tap("crmOpenSeaClaim.客户201"));
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("POST", "opensea/customer/acquire") == 1; }));
    // Meanwhile the list shows another sea: row 3 is someone else now.
    list->onTapTopButton("华东公海");
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return ids(*list) == std::vector<std::int64_t> { 101, 102, 103 };
    }));
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo("POST", "opensea/customer/acquire"), 1u);
    // Sea 2 and customer 201 are those of the tapped row. Looking the row up again by its index,
    // 3, would not find 201, since the list now holds only 101 to 103.
    EXPECT_EQ(crm.bodiesSentTo("POST", "opensea/customer/acquire")[0], (Json { { "openseaId", 2 }, { "customerId", 201 } }));
    EXPECT_EQ(driver.toastText(), "你已成为[客户201]的负责人，请抓紧联系客户，祝你早日签单");
}

TEST_F(CrmOpenseaListTest, FailuresShowTheServersMessageOrTheirOwnAndKeepTheRows)
{
    struct Case {
        const char* method;
        const char* path;
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        { "POST", "opensea/customer/acquire", "该客户已被领取", "该客户已被领取" },
        { "POST", "opensea/customer/grouplist", "公海已关闭", "公海已关闭" },
        { "GET", "opensea", "服务器维护中", "服务器维护中" },
    };
    auto list = showList();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.message);
        // Takes away the previous case's toast, so the text read below can only come from this
        // failure.
        AlertBox::removeBoxes();
        crm.fail(c.method, c.path, "1", c.message);
        // Each failing route needs its own trigger: a claim, a full refresh for the list of seas,
        // or a reorder for the customer pages.
        if (std::string(c.path) == "opensea/customer/acquire")
            driver.tap("crmOpenSeaClaim.客户101");
        else if (std::string(c.method) == "GET")
            list->refreshData();
        else
            list->onTapOrderButton("按更新时间排序");
        settleRequests();
        EXPECT_EQ(driver.toastText(), c.shown);
        EXPECT_EQ(ids(*list), (std::vector<std::int64_t> { 101, 102, 103, 201, 202, 203 }));
    }
    // A sea id that is no whole number claims nothing.
    std::string failed;
    // The id is refused before a request is made: the failure callback gets the general message,
    // and the count below stays at the single claim sent in the loop.
    CrmOpenSeaDic::removeCustomerFromOpenSea("1 OR 1", 101, nullptr,
        [&](const std::string& message, const std::string&) { failed = message; });
    settleRequests();
    EXPECT_EQ(failed, "请求失败");
    EXPECT_EQ(sentTo("POST", "opensea/customer/acquire"), 1u);
}

TEST_F(CrmOpenseaListTest, RowsOpenOnlyWithTheAccessRightButTheirClaimAlwaysWorks)
{
    *access = false;
    auto list = showList();
    EXPECT_FALSE(list->allowCustomerAccess());
    // Called directly on the second row, customer 102; without the right the list must stay on top
    // of the stack.
    list->didSelectRow(*list->tableView(), platform::IndexPath::forRow(1, 0));
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), list);
    crm.route("POST", "opensea/customer/acquire", CrmRoutes::success(Json::object()));
    ASSERT_TRUE(driver.tap("crmOpenSeaClaim.客户102"));
    settleRequests();
    EXPECT_EQ(sentTo("POST", "opensea/customer/acquire"), 1u);

    *access = true;
    // Passes the half second after the claim, so the list reloads. That new page carries the
    // operation, and only then does the right change.
    clock.advance(0.6);
    settleRequests();
    ASSERT_TRUE(list->allowCustomerAccess());
    list->didSelectRow(*list->tableView(), platform::IndexPath::forRow(1, 0));
    driver.settle();
    auto sliding = std::dynamic_pointer_cast<CrmCustomerSlidingViewController>(navigation->topViewController());
    ASSERT_TRUE(sliding);
    // The detail screen opens at the selected row's index and receives all six customers, so the
    // user can move between them.
    EXPECT_EQ(sliding->showingIndex(), 1);
    EXPECT_EQ(sliding->customers()->size(), 6u);
}

TEST_F(CrmOpenseaListTest, ACustomerClaimedElsewhereLeavesTheListAndAStrangerChangesNothing)
{
    auto list = showList();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The id travels in the notification's data, with no sender object; 999 is not in the list, so
    // nothing may be removed.
    center.post("crmCustomerMoveToOpenSea", nullptr, Json { { "customerId", 999 } });
    EXPECT_EQ(ids(*list).size(), 6u);
    center.post("crmCustomerMoveToOpenSea", nullptr, Json { { "customerId", 202 } });
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t> { 101, 102, 103, 201, 203 }));
    // The table must lose the row together with the data, or its count would no longer match the
    // customers behind it.
    EXPECT_EQ(list->tableView()->numberOfRows(0), 5);
}

TEST_F(CrmOpenseaListTest, RefreshingFromTheHomeStartsOverOnEverySeaAndTheHomeOpensItByName)
{
    auto list = showList();
    // Sea, order and search text are all moved away from their defaults, so the refresh has
    // something to undo in each.
    list->onTapTopButton("华北公海");
    list->onTapOrderButton("按客户名称排序");
    list->searchBarTextDidChange(*list->searchBar(), "客户");
    clock.advance(0.5);
    settleRequests();
    list->refreshData();
    settleRequests();
    // This is the same body as the first load sends: no sea, no text, type 2, direction 2, offset
    // 0.
    EXPECT_EQ(pages().back(), (Json { { "ids", Json::array() }, { "item", "" }, { "orderType", 2 },
                                  { "orderDirection", 2 }, { "offset", 0 }, { "limit", 20 } }));
    EXPECT_EQ(list->topButton()->title(), "所有公海");
    EXPECT_EQ(list->searchBar()->text(), "");
    EXPECT_EQ(ids(*list).size(), 6u);

    // Registration has to come before the lookup, which finds the screen by its interface name.
    CrmOpenseaListController::registerScreen();
    auto storyboard = crmStoryboardNamed(CrmOpenseaListController::kInterfaceName);
    ASSERT_TRUE(storyboard);
    EXPECT_TRUE(std::dynamic_pointer_cast<CrmOpenseaListController>(storyboard->instantiateInitialViewController()));
    EXPECT_TRUE(dynamic_cast<CrmCachedViewController*>(list.get()));
}

} // namespace crmopensealisttest
