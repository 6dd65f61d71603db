/*
 * Drives the customer list screens through their controls and checks the search requests that
 * result. A container is shown in a navigation stack, its bar opens the filter panel or the sort
 * list, and a confirmed choice becomes the body of a new first page, which the tests read back
 * from the recorded requests. The dictionary supplies the option names, and a separate request
 * tells whether the unknown status joins them. Taps and pushes take effect once the driver has
 * settled, and requests once settleRequests() has run, so the checks follow those calls.
 */
#include "crm/customers/CrmCustomerFilterViewController.h"

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCell.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerFilterBarViewController.h"
#include "crm/customers/CrmCustomerListViewController.h"
#include "crm/customers/CrmCustomerSearchViewController.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

namespace crmcustomerfiltertest {

using testsupport::CrmRoutes;

// The category id is a string while the others are numbers, so the tests can see that ids are sent
// in their own kind. statusName supplies the title of the status row, 客户阶段.
const Json kDictionary = Json::parse(R"({"version":"3",
    "status":[{"id":1,"name":"潜在"},{"id":2,"name":"意向"}],
    "source":[{"id":7,"name":"展会"}],"category":[{"id":"c1","name":"企业"}],"level":[{"id":4,"name":"A"}],
    "statusName":"客户阶段"})");

Json customerJson(int id, Json status = 1)
{
    return { { "id", id }, { "name", "客户" + std::to_string(id) }, { "status", std::move(status) },
             { "operations", Json::array({ "CUSTOMER_ACCESS" }) } };
}

// Ids run on from first, so page(21, 20) holds 21 to 40. Tests give different pages separate
// ranges and can tell from the ids which reply filled the list.
Json page(int first, int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(customerJson(first + i));
    return { { "items", items } };
}

// People and departments are both built this way; the cid is what ends up in the "scope" of the
// query.
std::shared_ptr<Contact> person(const std::string& cid, const std::string& name)
{
    auto contact = std::make_shared<Contact>();
    contact->setCid(cid);
    contact->setFullname(name);
    return contact;
}

class CrmCustomerFilterTest : public crmtest::CrmScreenTest {
protected:
    // The stored text is replaced before resetDic(), so that the next read of the dictionary finds
    // this file's version and not one held in memory. The route at the end takes the value of
    // unknownStatus as it is now: a test that changes the member later must register the route
    // again.
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        CrmCache::shared().removeAllMemoryObjects();
        CrmUtil::storeValue(kDictionary.dump(), CrmCustomerDic::kDictionaryKey);
        CrmCustomerDic::resetDic();
        registerCrmCustomerScreens();
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
        crm.route("GET", "customer/statics/amount", CrmRoutes::success({ { "containsUnknownState", unknownStatus } }));
    }
    // The code hook captures this and belongs to a shared object, so it is cleared before the
    // fixture goes. The dictionary and the cache are emptied to keep their content from the next
    // test.
    void TearDown() override
    {
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        CrmCustomerDic::resetDic();
        CrmCache::shared().removeAllMemoryObjects();
        CrmScreenTest::TearDown();
    }

    // The three scopes of the user's own container share one path and differ by customerType
    // alone.
    static const char* listPath(bool mine) { return mine ? "customer/search/my" : "customer/search/sub"; }

    // The reply is registered before the push because showing the container already loads the
    // first page. On return that page has arrived, so a test starts with one request on record.
    std::shared_ptr<CrmCustomerViewController> showContainer(bool mine, Json firstPage = page(1, 5))
    {
        crm.route("POST", listPath(mine), CrmRoutes::success(firstPage));
        auto container = std::make_shared<CrmCustomerViewController>();
        container->setIsMyCustomer(mine);
        navigation->pushViewController(container, false);
        driver.settle();
        settleRequests();
        return container;
    }
    // Gives a null Json when no search was sent, so a comparison fails instead of reading past an
    // empty list.
    Json lastBody(bool mine = true) const
    {
        const auto bodies = crm.bodiesSentTo("POST", listPath(mine));
        return bodies.empty() ? Json() : bodies.back();
    }
    std::size_t sentCount(bool mine = true) const { return crm.bodiesSentTo("POST", listPath(mine)).size(); }
    // The option list of a row, its entries ticked and confirmed.
    void choose(CrmCustomerFilterViewController& panel, int row, const Json& entries)
    {
        auto list = std::make_shared<CrmOptionSelectViewController>();
        list->setParams({ { "index", std::to_string(row) } });
        navigation->pushViewController(list, false);
        driver.settle();
        std::vector<std::string> values, texts;
        for (const auto& entry : entries) {
            values.push_back(entry.dump());
            texts.push_back(entry.value("name", std::string()));
        }
        panel.optionSelectViewController(*list, values, texts);
        driver.settle();
    }
    // A customer without an id shows as -1, which keeps the position of each row visible in a
    // comparison.
    static std::vector<std::int64_t> ids(const CrmCustomerList& list)
    {
        std::vector<std::int64_t> out;
        for (const auto& c : list)
            out.push_back(c->customerId().value_or(-1));
        return out;
    }

    // The answer the server gives at SetUp to the question whether customers with an unknown
    // status exist.
    bool unknownStatus = true;
    // The codes recorded through the shell hook, in the order they came.
    std::vector<std::string> codes;
};

// The two containers are built from the same classes and differ by one flag. The subordinates'
// panel has a fifth row, 部门或人员, in front of the four common ones; the title menu and the right bar
// button exist just for the user's own customers.
TEST_F(CrmCustomerFilterTest, OwnAndSubordinatesContainersDifferInTitleMenuRowsModeAndCodes)
{
    struct Case {
        bool mine;
        const char* title;
        int rows;
        int mode;
        const char* pageCode;
        const char* filterCode;
        const char* sortCode;
        const char* searchCode;
    };
    const Case cases[] = {
        { true, "我的客户", 4, 1, "M00048", "M10237", "M10238", "M10236" },
        { false, "我下属的客户", 5, 4, "M00049", "M10249", "M10250", "M10248" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        codes.clear();
        auto container = showContainer(c.mine);
        EXPECT_EQ(container->title(), c.title);
        EXPECT_EQ(container->getPageCode(), c.pageCode);
        EXPECT_EQ(lastBody(c.mine)["customerType"], c.mode);
        EXPECT_EQ(bool(container->titleButton()), c.mine);
        EXPECT_EQ(bool(container->navigationItem().rightBarButtonItem()), c.mine);
        auto bar = container->filterBar();
        ASSERT_TRUE(bar);
        auto panel = bar->filterPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->rowCount(), c.rows);
        // A row is translated to a slot before its title is looked up, because the rows shift: row
        // 0 is the status in one container and the people in the other, while the level is last in
        // both.
        EXPECT_EQ(panel->titleForSlot(panel->slotForRow(0)), c.mine ? "客户阶段" : "部门或人员");
        EXPECT_EQ(panel->titleForSlot(panel->slotForRow(c.rows - 1)), "客户级别");

        // The filter is opened first and then left open, so that the tap on the order button has
        // to close it.
        ASSERT_TRUE(driver.tap(bar->filterButton()));
        driver.settle();
        EXPECT_TRUE(bar->filterToolbar()->isOpen());
        ASSERT_TRUE(driver.tap(bar->orderButton()));
        driver.settle();
        EXPECT_FALSE(bar->filterToolbar()->isOpen()) << "one drop-down at a time";
        EXPECT_TRUE(bar->orderToolbar()->isOpen());
        ASSERT_TRUE(driver.tap(bar->orderButton()));
        driver.settle();
        // Three taps leave two codes, since closing a drop-down records nothing. The exact
        // comparison also shows that the first showing of the page sends no page code through this
        // hook.
        EXPECT_EQ(codes, (std::vector<std::string> { c.filterCode, c.sortCode }));

        ASSERT_TRUE(driver.tap(bar->searchButton()));
        driver.settle();
        auto search = std::dynamic_pointer_cast<CrmCustomerSearchViewController>(navigation->topViewController());
        ASSERT_TRUE(search);
        // The search screen takes over the mode of the container it was opened from, so a search
        // among subordinates' customers stays there.
        EXPECT_EQ(search->searchParam().searchMode, c.mode);
        EXPECT_EQ(codes.back(), c.searchCode);
        // Back to the root before the next container is pushed, so that both cases start from the
        // same stack.
        navigation->popToRootViewController(false);
        driver.settle();
    }
    // The home's second opening: the list reloads and the page is counted.
    codes.clear();
    auto container = showContainer(true);
    const auto before = sentCount();
    container->refreshData();
    settleRequests();
    EXPECT_EQ(sentCount(), before + 1);
    EXPECT_EQ(codes.back(), "M00048");
}

// Each round fills the panel, confirms it and compares all five lists of the body, including those
// that must be empty. People are sent by cid and dictionary entries by id, in the kind they have:
// 2 and -1 as numbers, "c1" as a string.
TEST_F(CrmCustomerFilterTest, FilterChoicesBecomeTheQueryBody)
{
    auto container = showContainer(false);
    auto panel = container->filterBar()->filterPanel();
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Contact>> people;
        Json status, source, category, level;
        Json scope;
        Json statusIds, sourceIds, categoryIds, levelIds;
    };
    const Json none = Json::array();
    const Case cases[] = {
        { "nothing chosen", {}, none, none, none, none, none, none, none, none, none },
        { "people and a status", { person("1001", "王小明"), person("d7", "销售部") },
          Json::array({ kDictionary["status"][1] }), none, none, none, Json::array({ "1001", "d7" }), Json::array({ 2 }),
          none, none, none },
        { "the unknown status and every list",
          {}, Json::array({ kDictionary["status"][0], { { "id", -1 }, { "name", "未知状态" } } }),
          kDictionary["source"], kDictionary["category"], kDictionary["level"], none, Json::array({ 1, -1 }),
          Json::array({ 7 }), Json::array({ "c1" }), Json::array({ 4 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the panel first keeps a choice of the round before from passing as one of this
        // round.
        panel->clear();
        panel->setPeople(c.people);
        // Rows of the subordinates' panel: 0 people, 1 status, 2 source,
        // 3 category, 4 level.
        choose(*panel, 1, c.status);
        choose(*panel, 2, c.source);
        choose(*panel, 3, c.category);
        choose(*panel, 4, c.level);
        // The choices made so far sit in the panel; confirming is what turns them into a query.
        panel->ok();
        settleRequests();
        const Json body = lastBody(false);
        EXPECT_EQ(body["scope"], c.scope);
        EXPECT_EQ(body["status"], c.statusIds);
        EXPECT_EQ(body["source"], c.sourceIds);
        EXPECT_EQ(body["category"], c.categoryIds);
        EXPECT_EQ(body["level"], c.levelIds);
        EXPECT_EQ(body["customerType"], 4);
        // A new filter starts again from the first page, because an old offset means nothing in
        // the new result.
        EXPECT_EQ(body["offset"], 0);
    }
}

// Follows one choice through the real screens: option list, confirmation, row text, clearing and
// the request. The unknown status is no dictionary entry; it is added at the end of the list with
// the id -1 when the server reports such customers.
TEST_F(CrmCustomerFilterTest, TheUnknownStatusIsGreyAndAChoiceShowsInATallerRowUntilCleared)
{
    auto container = showContainer(true);
    auto bar = container->filterBar();
    auto panel = bar->filterPanel();
    EXPECT_EQ(panel->statusNames(), (std::vector<std::string> { "潜在", "意向", "未知状态" }));
    ASSERT_TRUE(driver.tap(bar->filterButton()));
    driver.settle();
    // The assertion reads as "the button is hidden", and its counterpart further down as "the
    // button is shown".
    EXPECT_FALSE(!panel->clearButton()->isHidden()) << "nothing to clear";
    auto table = panel->tableView();
    EXPECT_EQ(table->rectForRow(platform::IndexPath::forRow(0, 0)).height(), 47);

    ASSERT_TRUE(driver.tap("客户阶段"));
    // The pushed list is on top only after the time of the transition has passed, so the clock is
    // moved before the screen is looked up.
    clock.advance(0.5);  // the push
    driver.settle();
    auto list = std::dynamic_pointer_cast<CrmOptionSelectViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "客户阶段");
    // Row 2 is the added status, after the dictionary's two. Its grey text sets it apart from the
    // entries of the dictionary.
    auto unknown = list->tableView()->cellForRow(platform::IndexPath::forRow(2, 0));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->textLabel()->text(), "未知状态");
    EXPECT_EQ(unknown->textLabel()->textColor(), platform::Color::rgb(155, 155, 155));
    auto known = list->tableView()->cellForRow(platform::IndexPath::forRow(0, 0));
    EXPECT_NE(known->textLabel()->textColor(), platform::Color::rgb(155, 155, 155));
    // The first option is selected in the table and reported by hand, the other by a tap on its
    // cell. The confirm button counts both, hence 确定(2).
    list->tableView()->selectRow(platform::IndexPath::forRow(0, 0), false, platform::TableViewScrollPosition::None);
    list->didSelectRow(*list->tableView(), platform::IndexPath::forRow(0, 0));
    ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(unknown)));
    ASSERT_TRUE(driver.tap("确定(2)"));
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), container);
    // The chosen names are joined with 、 in the row, and the row grows from 47 to 67 to hold them
    // below its title.
    EXPECT_TRUE(driver.isShown("潜在、未知状态"));
    EXPECT_EQ(table->rectForRow(platform::IndexPath::forRow(0, 0)).height(), 67);
    EXPECT_TRUE(!panel->clearButton()->isHidden());

    // "清空" empties the rows and hides itself; the list is not asked.
    const auto before = sentCount();
    ASSERT_TRUE(driver.tap(panel->clearButton()));
    driver.settle();
    EXPECT_FALSE(driver.isShown("潜在、未知状态"));
    EXPECT_FALSE(!panel->clearButton()->isHidden());
    EXPECT_EQ(sentCount(), before);

    // The added status filters like any other: its -1 is sent as the only status id.
    choose(*panel, 0, Json::array({ Json { { "id", -1 }, { "name", "未知状态" } } }));
    ASSERT_TRUE(driver.tap(panel->okButton()));
    settleRequests();
    EXPECT_EQ(lastBody()["status"], Json::array({ -1 }));
    EXPECT_FALSE(bar->filterToolbar()->isOpen());
    EXPECT_EQ(bar->filterButton()->titleColor(), CrmCustomerFilterBarViewController::kActiveColor)
        << "a filter keeps its button blue";
}

// The panel's choices are a draft until 确定 is tapped. One status is applied, two are then chosen
// and abandoned, and the next opening must show the one that the list is really filtered by.
TEST_F(CrmCustomerFilterTest, ChoicesNotAppliedAreDroppedWhenThePanelOpensAgain)
{
    auto container = showContainer(true);
    auto bar = container->filterBar();
    auto panel = bar->filterPanel();
    ASSERT_TRUE(driver.tap(bar->filterButton()));
    choose(*panel, 0, Json::array({ kDictionary["status"][0] }));
    ASSERT_TRUE(driver.tap(panel->okButton()));
    settleRequests();
    // The count after the applied filter is the mark for the rest of the test: opening, choosing
    // and closing must not move it.
    const auto applied = sentCount();

    ASSERT_TRUE(driver.tap(bar->filterButton()));
    driver.settle();
    choose(*panel, 0, kDictionary["status"]);
    EXPECT_TRUE(driver.isShown("潜在、意向"));
    ASSERT_TRUE(driver.tap(bar->filterButton()));  // closed without "确定"
    driver.settle();
    ASSERT_TRUE(driver.tap(bar->filterButton()));
    driver.settle();
    EXPECT_TRUE(driver.isShown("潜在"));
    EXPECT_FALSE(driver.isShown("潜在、意向"));
    EXPECT_EQ(sentCount(), applied);
    // Index 1 is the slot of the status, not its row. Slot 0 belongs to the people even in this
    // container, where that row isn't shown, so row 0 and slot 1 are the same list.
    EXPECT_EQ(panel->selection().values[1], Json::array({ kDictionary["status"][0] }));
}

// Each case picks an option other than the current one. The list starts with row 0, so that row
// comes last, where choosing it is a real change. The button shows a shorter title than the
// option, and the order goes out as a type and a direction, 1 for the name and 2 for the three
// times.
TEST_F(CrmCustomerFilterTest, TheSortRowsSendTheirOrderAndTheButtonTurnsGreyWhenClosed)
{
    struct Case {
        int row;
        const char* option;
        const char* title;
        int orderType;
        int orderDirection;
    };
    const Case cases[] = {
        { 3, "客户名称", "客户名称", 3, 1 },
        { 1, "客户录入时间   倒序", "录入时间", 1, 2 },
        { 2, "最后跟进时间   倒序", "跟进时间", 4, 2 },
        { 0, "客户更新时间   倒序", "更新时间", 2, 2 },
    };
    auto container = showContainer(true);
    auto bar = container->filterBar();
    EXPECT_EQ(bar->orderButton()->title(), "更新时间");
    // The container already asks for type 2, the update time, in its first request, although an
    // untouched CrmCustomerSearchParam has type 3.
    EXPECT_EQ(lastBody()["orderType"], 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_TRUE(driver.tap(bar->orderButton()));
        driver.settle();
        // The button is blue while its list is open and goes back to the inactive colour after the
        // choice. Unlike a filter, a chosen order doesn't keep its button blue.
        EXPECT_EQ(bar->orderButton()->titleColor(), CrmCustomerFilterBarViewController::kActiveColor);
        ASSERT_TRUE(driver.tap(c.option));
        settleRequests();
        EXPECT_EQ(lastBody()["orderType"], c.orderType);
        EXPECT_EQ(lastBody()["orderDirection"], c.orderDirection);
        EXPECT_EQ(bar->orderButton()->title(), c.title);
        EXPECT_FALSE(bar->orderToolbar()->isOpen());
        EXPECT_EQ(bar->orderButton()->titleColor(), CrmCustomerFilterBarViewController::kInactiveTitle);
    }
    // There are four orders, 0 to 3. An index outside them gives an empty name, and setting one
    // leaves the query as it was.
    EXPECT_EQ(CrmCustomerFilterBarViewController::orderNameForIndex(4), "");
    auto before = bar->searchParam();
    bar->setOrderParamForIndex(-1);
    EXPECT_EQ(bar->searchParam().orderType, before.orderType);
}

// Changing the scope starts the query afresh. A status and an order by name are applied first, so
// that the reset of both, in the body and on the screen, can be seen.
TEST_F(CrmCustomerFilterTest, TheResponsibleScopeClearsFiltersAndTheOrderAndSendsModeTwo)
{
    auto container = showContainer(true);
    auto bar = container->filterBar();
    auto panel = bar->filterPanel();
    choose(*panel, 0, Json::array({ kDictionary["status"][1] }));
    panel->ok();
    ASSERT_TRUE(driver.tap(bar->orderButton()));
    ASSERT_TRUE(driver.tap("客户名称"));
    settleRequests();
    ASSERT_EQ(lastBody()["status"], Json::array({ 2 }));

    codes.clear();
    ASSERT_TRUE(driver.tap(container->titleButton()));
    driver.settle();
    auto menu = platform::PopoverActionSheet::visibleSheet();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->entries().size(), 3u);
    EXPECT_EQ(menu->entries()[2].title, "我联合跟进的客户");
    EXPECT_EQ(menu->size()->width, 170);
    // The reset touches the filter, the order and the scope, and each could ask for the list by
    // itself. The count is taken here to show that they end in a single request.
    const auto before = sentCount();
    ASSERT_TRUE(driver.tap("我负责的客户"));
    settleRequests();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(sentCount(), before + 1) << "one reload";
    const Json body = lastBody();
    EXPECT_EQ(body["customerType"], 2);
    EXPECT_EQ(body["status"], Json::array());
    // The order returns to the container's own default, the update time with the direction 2, and
    // not to an empty value.
    EXPECT_EQ(body["orderType"], 2);
    EXPECT_EQ(body["orderDirection"], 2);
    EXPECT_EQ(bar->orderButton()->title(), "更新时间");
    EXPECT_EQ(container->titleButton()->title(), "我负责的客户");
    EXPECT_EQ(codes, std::vector<std::string> { "M10234" });
    EXPECT_FALSE(driver.isShown("意向"));

    // The menu entry plus one is the mode: entry 2 sends customerType 3 and entry 0 sends 1.
    // Entries 1 and 2 each record a code of their own.
    container->chooseMenuEntry(2);
    settleRequests();
    EXPECT_EQ(lastBody()["customerType"], 3);
    EXPECT_EQ(codes.back(), "M10235");
    container->chooseMenuEntry(0);
    settleRequests();
    EXPECT_EQ(lastBody()["customerType"], 1);
    EXPECT_EQ(codes.back(), "M10235") << "the first scope records nothing";
}

// Guards the list against a late reply. Page 2 of the unfiltered list is held back while a filter
// asks for a new first page; when the held reply comes at last, its rows belong to a query no
// longer shown and must be dropped.
TEST_F(CrmCustomerFilterTest, AChoiceMadeWhileAPageLoadsNeverMixesRows)
{
    auto container = showContainer(true, page(1, 20));
    auto list = container->list();
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(21, 20)));
    // Keeps the reply back until release(), so the test decides when the late page arrives.
    auto gate = crm.hold("POST", "customer/search/my");
    list->loadMore();
    list->loadMore();  // one page on its way at a time
    // Two requests in all, the first page and one further page, although loadMore() was called
    // twice.
    ASSERT_TRUE(testsupport::runUntil([&] { return sentCount() == 2; }));
    // A filter while page 2 is on its way: a first page of its own.
    crm.route("POST", "customer/search/my", CrmRoutes::success(page(500, 3)));
    // The new reply is registered before the filter is confirmed, with ids from 500, so its rows
    // can't be mistaken for those of the held page.
    auto panel = container->filterBar()->filterPanel();
    choose(*panel, 0, Json::array({ kDictionary["status"][0] }));
    panel->ok();
    ASSERT_TRUE(testsupport::runUntil([&] { return sentCount() == 3; }));
    const auto bodies = crm.bodiesSentTo("POST", "customer/search/my");
    EXPECT_EQ(bodies[1]["offset"], 20);
    EXPECT_EQ(bodies[1]["status"], Json::array()) << "the page went with the query it belonged to";
    EXPECT_EQ(bodies[2]["offset"], 0);
    EXPECT_EQ(bodies[2]["status"], Json::array({ 1 }));
    // Settles while one request is still held at the gate; waiting for none to be left would not
    // end before the release.
    settleRequests(1);
    gate->release();
    settleRequests();
    // Had the late page been added, the ids 21 to 40 would appear here too.
    EXPECT_EQ(ids(*list->customers()), (std::vector<std::int64_t> { 500, 501, 502 }));
    EXPECT_EQ(container->filterBar()->searchParam().offset, 0) << "the list's paging leaves the bar's query alone";
    list->loadMore();
    settleRequests();
    // The next offset is the number of rows in the list, 3, and not the page size: the count has
    // started over with the filtered page.
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/search/my").back()["offset"], 3);
}

// A change notification makes the panel ask again about the unknown status, and the answer decides
// whether the list gets its extra entry. The failing round must leave the three entries in place
// and show no message.
TEST_F(CrmCustomerFilterTest, ADictionaryChangeRebuildsTheStatusListAndAFailureKeepsIt)
{
    unknownStatus = false;
    // SetUp has already registered a route with the old value, so the answer has to be replaced
    // here and not just the member.
    crm.route("GET", "customer/statics/amount", CrmRoutes::success({ { "containsUnknownState", false } }));
    auto container = showContainer(true);
    auto panel = container->filterBar()->filterPanel();
    EXPECT_EQ(panel->statusNames(), (std::vector<std::string> { "潜在", "意向" }));
    crm.route("GET", "customer/statics/amount", CrmRoutes::success({ { "containsUnknownState", true } }));
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDic::kCrmCustomerDicChange);
    settleRequests();
    EXPECT_EQ(panel->statusNames().back(), "未知状态");
    // The names and the entries are separate lists, so both ends are checked: the last name and
    // the id that belongs to it.
    EXPECT_EQ(panel->status().back()["id"], -1);
    crm.route("GET", "customer/statics/amount", CrmRoutes::failure("1", "失败"));
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDic::kCrmCustomerDicChange);
    settleRequests();
    EXPECT_EQ(panel->statusNames().size(), 3u);
    EXPECT_NE(driver.toastText(), "失败") << "a failed request tells nothing";
}

// The option list shows names and returns entries, two lists matched by position. If one were
// rebuilt without the other, a tap on 成交 could filter by the id of 潜在. The test therefore compares
// them as pairs before, during and after a dictionary change.
TEST_F(CrmCustomerFilterTest, EachStatusOptionFiltersByTheStatusItNamesAcrossADictionaryChange)
{
    auto container = showContainer(true);
    auto bar = container->filterBar();
    auto panel = bar->filterPanel();
    // The status list as the user sees it: each option's name beside the
    // name of the entry it filters by.
    const auto shownOptions = [&] {
        // Opens the status list from the panel, reads it and goes back, so it can be called again
        // from the same state. It returns early with an empty result when no list came up; the
        // check is an EXPECT because an ASSERT can't be used in a function that returns a value.
        std::vector<std::pair<std::string, Json>> shown;
        panel->didSelectRow(*panel->tableView(), platform::IndexPath::forRow(0, 0));
        clock.advance(0.5);
        driver.settle();
        auto list = std::dynamic_pointer_cast<CrmOptionSelectViewController>(navigation->topViewController());
        EXPECT_TRUE(list);
        if (!list)
            return shown;
        EXPECT_EQ(list->options().size(), list->optionValues().size());
        for (std::size_t i = 0; i < list->options().size() && i < list->optionValues().size(); ++i) {
            // The value is the entry as JSON text, so its own name can be held against the name
            // displayed at the same position.
            const Json entry = Json::parse(list->optionValues()[i]);
            EXPECT_EQ(entry.value("name", std::string()), list->options()[i]);
            shown.emplace_back(list->options()[i], entry["id"]);
        }
        navigation->popToViewController(container.get(), false);
        driver.settle();
        return shown;
    };
    using Shown = std::vector<std::pair<std::string, Json>>;
    EXPECT_EQ(shownOptions(), (Shown { { "潜在", 1 }, { "意向", 2 }, { "未知状态", -1 } }));

    // A new dictionary whose unknown-status question fails: the list shown
    // stays whole, names and ids as they were.
    Json changed = kDictionary;
    // The new dictionary has a single status with another id and another name, so a mixture of old
    // and new would show at once.
    changed["status"] = Json::parse(R"([{"id":3,"name":"成交"}])");
    CrmUtil::storeValue(changed.dump(), CrmCustomerDic::kDictionaryKey);
    // Drops the dictionary in memory, so that the text just stored is what the panel reads after
    // the notification.
    CrmCustomerDic::resetDic();
    crm.route("GET", "customer/statics/amount", CrmRoutes::failure("1", "失败"));
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDic::kCrmCustomerDicChange);
    settleRequests();
    // The dictionary has changed, but the panel takes it over only together with an answer about
    // the unknown status. Until then the old names keep their old ids.
    EXPECT_EQ(shownOptions(), (Shown { { "潜在", 1 }, { "意向", 2 }, { "未知状态", -1 } }));

    // Answered, the new statuses come with their names, "未知状态" last.
    crm.route("GET", "customer/statics/amount", CrmRoutes::success({ { "containsUnknownState", true } }));
    platform::NotificationCenter::defaultCenter().post(CrmCustomerDic::kCrmCustomerDicChange);
    settleRequests();
    EXPECT_EQ(shownOptions(), (Shown { { "成交", 3 }, { "未知状态", -1 } }));
}

// Two details of a row depend on the customer's data: an empty status name is shown as 未知状态, and
// the swipe icon is grey unless the operations include CUSTOMER_PUT_OPENSEA.
TEST_F(CrmCustomerFilterTest, ARowShowsTheUnknownStatusAndTheGreySwipeIconWithoutTheRight)
{
    struct Case {
        Json operations;
        const char* statusName;
        const char* shown;
        const char* icon;
    };
    const Case cases[] = {
        { Json::array({ "CUSTOMER_PUT_OPENSEA" }), "意向", "意向", "crm_swipe_move2sea_icon" },
        { Json::array(), "", "未知状态", "crm_swipe_move2sea_icon_gray" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto customer = std::make_shared<CrmCustomer>(
            Json { { "id", 1 }, { "name", "甲" }, { "statusName", c.statusName }, { "operations", c.operations } });
        auto cell = std::make_shared<CrmCustomerCell>();
        cell->setFrame(platform::Rect(0, 0, 375, 86));
        cell->setCustomer(customer);
        // The label is given the raw name after the customer was set, so for an empty name the
        // replacement has to come from the layout pass forced below.
        cell->statusName()->setText(c.statusName);
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->statusName()->text(), c.shown);
        ASSERT_TRUE(cell->swipeIcon());
        EXPECT_EQ(cell->swipeIcon(), bundleImage(c.icon));
    }
}

// The "部门或人员" row opens the people picker; what it returns becomes the
// panel's people (applied with "确定") and the picker closes back to the
// list under every department screen it opened.
TEST_F(CrmCustomerFilterTest, ThePeoplePickersReturnBecomesTheScopeAndClosesBackToTheList)
{
    auto container = showContainer(false);
    auto panel = container->filterBar()->filterPanel();
    ASSERT_TRUE(panel);
    // Row 0 is the people row just in the subordinates' container, which is why this test shows
    // that one.
    panel->chooseRow(0);
    driver.settle();
    auto picker = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->screenTitle(), CrmCustomerFilterViewController::kPeopleTitle);
    // A department opened inside the picker.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    // One person and one department are picked; both are kept in the order they were chosen and
    // later share the same "scope" array.
    picker->changeSel(person("1001", "王小明"));
    picker->changeSel(person("d7", "销售部"));
    picker->onClickOKBtn();
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), container);
    const auto& people = panel->selection().people;
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0]->cid(), "1001");
    EXPECT_EQ(people[1]->cid(), "d7");
    // The picker has filled the panel only. The query takes the two over when the panel itself is
    // confirmed.
    panel->ok();
    settleRequests();
    EXPECT_EQ(lastBody(false)["scope"], Json::array({ "1001", "d7" }));
}

} // namespace crmcustomerfiltertest
