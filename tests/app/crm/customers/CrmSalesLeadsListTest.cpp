/*
 * Drives the sales lead list with stored menus and canned pages, comparing each request body with
 * the rows, toolbar and notices on screen. A toolbar selection is translated into region and
 * industry names and starts again at offset 0, while reaching the end of the table asks for the
 * rows after those held. Replies that a later request has overtaken are dropped. Each page's rows
 * carry a letter of their own, so the names show which reply they came from. The last tests cover
 * the row itself and its texts for missing values.
 */
#include "crm/customers/CrmSalesLeadsListController.h"

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmSalesLead.h"
#include "crm/customers/CrmSalesLeadsCell.h"
#include "crm/customers/CrmSalesLeadsDic.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

using testsupport::CrmRoutes;

// A toolbar index is one higher than the position here, because index 0 is the entry for all: 上海
// is region 1 and 徐汇 its city 2. 零售 has no second level, so its submenu holds only the entry for
// the whole.
const Json kMenus = {
    { "city", { { { "province", "上海" }, { "cities", { "浦东", "徐汇" } } }, { { "province", "浙江" }, { "cities", { "杭州" } } } } },
    { "industry", { { { "first", "制造" }, { "seconds", { "机械", "电子" } } }, { { "first", "零售" }, { "seconds", Json::array() } } } },
    { "cityVersion", 1 },
    { "industryVersion", 1 },
};

// leads("A", 3) gives A0, A1 and A2. The reply carries no total, so the list has only the rows
// themselves to go by.
Json leads(const std::string& prefix, int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({ { "name", prefix + std::to_string(i) }, { "contact", "张三" }, { "mobile", "138" } });
    return { { "items", items } };
}

class CrmSalesLeadsListTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        // Reset first, then store: the other way round would wipe the menus just written, and the
        // list would have to fetch them.
        CrmSalesLeadsDic::resetMenuData();
        platform::UserDefaults::standard().setObject(kMenus, CrmSalesLeadsDic::kMenusKey);
        // The notice was read: it would cover the list.
        platform::UserDefaults::standard().setBool(true, CrmSalesLeadsListController::infoReadKey());
    }
    void TearDown() override
    {
        CrmScreenTest::TearDown();
        CrmSalesLeadsDic::resetMenuData();
    }

    std::shared_ptr<CrmSalesLeadsListController> showList(const Json& firstPage)
    {
        // The page has to be ready before the push, since showing the list sends the first
        // request.
        crm.reply("POST", "clue", CrmRoutes::success(firstPage));
        auto list = std::make_shared<CrmSalesLeadsListController>();
        navigation->pushViewController(list, false);
        settleRequests();
        return list;
    }
    std::vector<Json> bodies() const { return crm.bodiesSentTo("POST", "clue"); }
    static std::vector<std::string> names(const CrmSalesLeadsListController& list)
    {
        std::vector<std::string> out;
        for (const auto& lead : list.salesLeads())
            out.push_back(lead->name());
        return out;
    }
    void scrollToEnd(CrmSalesLeadsListController& list)
    {
        auto table = list.tableView();
        // The largest useful offset: content 1000 high in a view of 600 ends at 400. The position
        // is set directly, with no gesture.
        table->setContentOffset({ 0, table->contentSize().height - table->bounds().height() });
        driver.settle();
    }

};

TEST_F(CrmSalesLeadsListTest, EachSelectionSendsItsNamesAndEveryAllEntryMeansNoFilter)
{
    auto list = showList(leads("A", 3));
    ASSERT_TRUE(list->toolbar());
    EXPECT_EQ(bodies().at(0), (Json { { "province", "" }, { "city", "" }, { "firstIndustry", "" },
                                  { "secondIndustry", "" }, { "offset", 0 }, { "limit", 30 } }));
    struct Case {
        const char* name;
        // Two pairs, region then industry, each giving the first and second level. An index of -1
        // means the filter was never used, 0 means its entry for all.
        CrmSearchToolbarSelection selection;
        const char* province;
        const char* city;
        const char* first;
        const char* second;
    };
    // In { 1, 2 } the 1 picks 上海 and the 2 its second city, 徐汇. An index beyond the menu counts as
    // no filter at its level: region 9 drops the city as well, while second level 9 still leaves
    // 制造 in force.
    const Case cases[] = {
        { "all regions", { { 0, 0 }, { -1, -1 } }, "", "", "", "" },
        { "a whole province", { { 1, 0 }, { -1, -1 } }, "上海", "", "", "" },
        { "a city", { { 1, 2 }, { -1, -1 } }, "上海", "徐汇", "", "" },
        { "another province's city", { { 2, 1 }, { -1, -1 } }, "浙江", "杭州", "", "" },
        { "an industry with its second level", { { -1, -1 }, { 1, 1 } }, "", "", "制造", "机械" },
        { "a whole industry", { { -1, -1 }, { 2, 0 } }, "", "", "零售", "" },
        { "both filters", { { 1, 1 }, { 1, 2 } }, "上海", "浦东", "制造", "电子" },
        { "indexes past the menus", { { 9, 1 }, { 1, 9 } }, "", "", "制造", "" },
        { "all industries", { { 1, 1 }, { 0, 0 } }, "上海", "浦东", "", "" },
    };
    // The cases run on one list without a reset, so a name left over from the case before would
    // show in the next body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crm.reply("POST", "clue", CrmRoutes::success(leads("B", 1)));
        list->didSelectRow(c.selection);
        settleRequests();
        EXPECT_EQ(bodies().back(), (Json { { "province", c.province }, { "city", c.city }, { "firstIndustry", c.first },
                                       { "secondIndustry", c.second }, { "offset", 0 }, { "limit", 30 } }));
    }
}

TEST_F(CrmSalesLeadsListTest, TheMenusListEveryEntryUnderItsAllEntries)
{
    auto list = showList(leads("A", 1));
    ASSERT_TRUE(list->toolbar());
    const auto& items = list->toolbar()->toolbarItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "城市");
    EXPECT_EQ(items[1].title, "行业");
    const auto namesOf = [](const std::vector<std::shared_ptr<CrmSearchToolbarMenuItem>>& menu) {
        std::vector<std::string> out;
        for (const auto& entry : menu)
            out.push_back(entry->itemName);
        return out;
    };
    EXPECT_EQ(namesOf(items[0].menuItems), (std::vector<std::string> { "所有城市", "上海", "浙江" }));
    // The entry for all regions still needs a second level, which holds nothing but itself.
    EXPECT_EQ(namesOf(*items[0].menuItems[0]->subItems), (std::vector<std::string> { "所有城市" }));
    EXPECT_EQ(namesOf(*items[0].menuItems[1]->subItems), (std::vector<std::string> { "全上海", "浦东", "徐汇" }));
    EXPECT_EQ(namesOf(*items[1].menuItems[2]->subItems), (std::vector<std::string> { "全零售" }));
}

TEST_F(CrmSalesLeadsListTest, PagesOfThirtyAppendAtTheEndAndAFilterStartsOver)
{
    auto list = showList(leads("A", 30));
    EXPECT_EQ(list->offset(), 30);
    // The table has a header only while the list is empty, so none is expected here.
    EXPECT_FALSE(list->tableView()->tableHeaderView());
    EXPECT_TRUE(driver.isShown("A0"));

    crm.route("POST", "clue", CrmRoutes::success(leads("B", 30)));
    auto gate = crm.hold("POST", "clue");
    scrollToEnd(*list);
    EXPECT_TRUE(list->isLoadingMore());
    // Still at the end while the page is on its way: no second request.
    scrollToEnd(*list);
    gate->release();
    settleRequests();
    // Both arrivals at the end came while one page was under way, so they count as one request
    // beyond the first load.
    ASSERT_EQ(bodies().size(), 2u);
    EXPECT_EQ(bodies()[1]["offset"], 30);
    EXPECT_EQ(list->offset(), 60);
    // The first page fills indexes 0 to 29, so index 30 is the first row of the second.
    EXPECT_EQ(names(*list)[30], "B0");
    EXPECT_FALSE(list->isLoadingMore());

    // A failed page leaves the list; the next arrival at the end asks again.
    crm.fail("POST", "clue", "1", "网络错误");
    scrollToEnd(*list);
    settleRequests();
    EXPECT_TRUE(driver.isShown("网络错误"));
    // A failure must not move the offset. Had it gone to 90, the next attempt would skip thirty
    // leads.
    EXPECT_EQ(list->offset(), 60);
    crm.reply("POST", "clue", CrmRoutes::success(leads("C", 0)));
    scrollToEnd(*list);
    settleRequests();
    EXPECT_EQ(bodies().back()["offset"], 60);

    // A filter with nothing shows the empty state; a later page takes it away.
    crm.reply("POST", "clue", CrmRoutes::success(leads("D", 0)));
    // No lead matches, so the old rows go and the empty view becomes the table's header.
    list->didSelectRow({ { 1, 0 }, { -1, -1 } });
    settleRequests();
    EXPECT_EQ(bodies().back()["offset"], 0);
    EXPECT_TRUE(list->salesLeads().empty());
    EXPECT_EQ(list->tableView()->tableHeaderView(), list->tableHeaderView());
    crm.reply("POST", "clue", CrmRoutes::success(leads("E", 2)));
    list->didSelectRow({ { 2, 0 }, { -1, -1 } });
    settleRequests();
    EXPECT_EQ(names(*list), (std::vector<std::string> { "E0", "E1" }));
    EXPECT_FALSE(list->tableView()->tableHeaderView());
}

TEST_F(CrmSalesLeadsListTest, AnAnswerOvertakenByALaterRequestIsDropped)
{
    auto list = showList(leads("A", 30));
    // A load more, then a filter before the page comes.
    crm.route("POST", "clue", CrmRoutes::success(leads("M", 30)));
    auto more = crm.hold("POST", "clue");
    scrollToEnd(*list);
    // Waits until the request has left before the route changes, so the held page is the one with
    // the M rows.
    ASSERT_TRUE(testsupport::runUntil([&] { return bodies().size() == 2; }));
    crm.route("POST", "clue", CrmRoutes::success(leads("F", 2)));
    auto filtered = crm.hold("POST", "clue");
    list->didSelectRow({ { 1, 0 }, { -1, -1 } });
    ASSERT_TRUE(testsupport::runUntil([&] { return bodies().size() == 3; }));
    // A second filter overtakes the first and is answered before it.
    crm.route("POST", "clue", CrmRoutes::success(leads("G", 1)));
    list->didSelectRow({ { 2, 0 }, { -1, -1 } });
    // The three replies differ in size, so an offset of 1 can only come from G: M would bring the
    // list to 60 and F would make it 2. The clock moves in small steps because the other two
    // replies are still held.
    ASSERT_TRUE(testsupport::runUntil([&] {
        clock.advance(0.01);
        return list->offset() == 1;
    }));
    // Both late replies now arrive after the newest. Applying M would append thirty rows, and
    // applying F would replace G0.
    more->release();
    filtered->release();
    settleRequests();
    EXPECT_EQ(names(*list), (std::vector<std::string> { "G0" }));
    EXPECT_EQ(list->offset(), 1);
}

TEST_F(CrmSalesLeadsListTest, NewMenusKeepTheChoiceTheListIsFilteredBy)
{
    auto list = showList(leads("A", 30));
    // A full page of 30 leaves room for another, which the scroll at the end of this test depends
    // on.
    crm.route("POST", "clue", CrmRoutes::success(leads("B", 30)));
    list->didSelectRow({ { 1, 2 }, { -1, -1 } });
    settleRequests();
    auto before = list->toolbar();

    platform::NotificationCenter::defaultCenter().post(CrmSalesLeadsDic::kMenusChanged);
    driver.settle();
    // New menus mean a new toolbar object, so the selection has to be carried over from the old
    // one.
    ASSERT_NE(list->toolbar(), before);
    EXPECT_EQ(list->toolbar()->selectedIndex(), (CrmSearchToolbarSelection { { 1, 2 }, { -1, -1 } }));
    EXPECT_TRUE(driver.isShown("徐汇"));
    // Only one toolbar stands in the screen.
    EXPECT_EQ(before->headerView()->superview(), nullptr);
    scrollToEnd(*list);
    settleRequests();
    // The next page must still be filtered as the toolbar shows, or rows from other cities would
    // be mixed in.
    EXPECT_EQ(bodies().back()["city"], "徐汇");
    EXPECT_EQ(bodies().back()["offset"], 30);
}

TEST_F(CrmSalesLeadsListTest, TheSourceNoticeShowsOncePerUserAndGoesWithTheScreen)
{
    // Undoes the fixture's mark for the current user, so the notice appears as on a first visit.
    platform::UserDefaults::standard().removeObjectForKey(CrmSalesLeadsListController::infoReadKey());
    auto list = showList(leads("A", 1));
    EXPECT_TRUE(driver.isShown("提示"));
    EXPECT_TRUE(driver.findTextContaining("线索库的信息全部来自于互联网上各大网站抓取"));
    ASSERT_TRUE(list->alertBox());
    EXPECT_TRUE(list->alertBox()->hasMask());

    // Leaving takes the notice away.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    // Gives the notice a second on the clock to leave the screen.
    clock.advance(1);
    EXPECT_FALSE(driver.isShown("提示"));
    navigation->popViewController(false);
    driver.settle();
    // Having been shown once, the notice counts as read and does not return with the screen.
    EXPECT_FALSE(driver.isShown("提示"));

    // The info button shows it again; another user sees it first time.
    ASSERT_TRUE(driver.tap("crmSalesLeadsInfo"));
    driver.settle();
    EXPECT_TRUE(driver.isShown("提示"));
    AlertBox::removeBoxes();
    // The key for the read mark depends on the current user, so for 777 no mark exists and a new
    // list shows the notice again.
    QZUser::currentUser().setUserId(std::string("777"));
    navigation->popViewController(false);
    showList(leads("A", 1));
    EXPECT_TRUE(driver.isShown("提示"));
}

TEST_F(CrmSalesLeadsListTest, ARowShowsStandInsForWhatTheLeadDoesNotSay)
{
    struct Case {
        Json lead;
        const char* company;
        const char* industry;
        const char* contact;
        const char* phone;
    };
    const Case cases[] = {
        { Json::object(), "公司名称不详", "行业不详", "姓名不详", "联系方式不详" },
        { { { "name", "  " }, { "industry", "\n" }, { "contact", "" } }, "公司名称不详", "行业不详", "姓名不详", "联系方式不详" },
        { { { "name", "甲" }, { "industry", "制造" }, { "contact", "李四" }, { "mobile", "138" }, { "phone", "021-1" } },
            "甲", "制造", "李四", "138/021-1" },
        { { { "mobile", "138" } }, "公司名称不详", "行业不详", "姓名不详", "138" },
        { { { "phone", "021-1" } }, "公司名称不详", "行业不详", "姓名不详", "021-1" },
    };
    // Text made only of blanks or line breaks counts as missing, like an absent key. Mobile and
    // phone are joined as "138/021-1" when both exist, and a single one stands without the slash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lead.dump());
        CrmSalesLeadsCell cell;
        cell.setSalesLead(std::make_shared<CrmSalesLead>(c.lead));
        EXPECT_EQ(cell.companyName()->text(), c.company);
        EXPECT_EQ(cell.industry()->text(), c.industry);
        EXPECT_EQ(cell.contactName()->text(), c.contact);
        EXPECT_EQ(cell.contactPhone()->text(), c.phone);
        EXPECT_GT(cell.height(), 60);
    }
}

TEST_F(CrmSalesLeadsListTest, ALeadWithALongerNameMakesATallerRowAndNoLeadShowsEveryStandIn)
{
    const auto leads = CrmSalesLeadsListController::sampleLeads();
    ASSERT_EQ(leads.size(), 4u);
    const auto heightOf = [](const std::shared_ptr<CrmSalesLead>& lead) {
        CrmSalesLeadsCell cell;
        // A fixed width of 375 makes the height depend on the lead's text alone, so the two
        // results can be compared.
        cell.setFrame(platform::Rect(0, 0, 375, 100));
        cell.setSalesLead(lead);
        return cell.height();
    };
    EXPECT_GT(heightOf(leads[3]), heightOf(leads[0]) + 10) << "the long name wraps";
    // A null value is no value.
    EXPECT_EQ(heightOf(std::make_shared<CrmSalesLead>(Json { { "name", nullptr } })), heightOf(nullptr));
    CrmSalesLeadsCell cell;
    cell.setSalesLead(std::make_shared<CrmSalesLead>(Json { { "name", nullptr }, { "mobile", nullptr }, { "phone", "010-1" } }));
    EXPECT_EQ(cell.companyName()->text(), "公司名称不详");
    EXPECT_EQ(cell.contactPhone()->text(), "010-1");
    // The same cell has just shown a phone number; a null lead must put all four labels back, or a
    // reused row would keep the last lead's contact.
    cell.setSalesLead(nullptr);
    for (const auto& [label, text] : { std::pair { cell.companyName(), "公司名称不详" }, std::pair { cell.industry(), "行业不详" },
             std::pair { cell.contactName(), "姓名不详" }, std::pair { cell.contactPhone(), "联系方式不详" } })
        EXPECT_EQ(label->text(), text);
}

} // namespace
