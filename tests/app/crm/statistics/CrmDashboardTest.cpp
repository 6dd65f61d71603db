#include <sstream>
#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/AppShellHook.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "crm/customers/CrmCustomerListViewController.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/foundation/views/CrmLoadingView.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "crm/sales/CrmContractSearchParam.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/statistics/charts/CrmBarChart.h"
#include "crm/statistics/charts/CrmChartSamplerController.h"
#include "crm/statistics/charts/CrmFunnelChart.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "crm/statistics/charts/CrmPieChart.h"
#include "crm/statistics/dashboard/CrmChartSelection.h"
#include "crm/statistics/dashboard/CrmCommentChart.h"
#include "crm/statistics/dashboard/CrmCommentChartViewController.h"
#include "crm/statistics/dashboard/CrmContractChart.h"
#include "crm/statistics/dashboard/CrmContractChartViewController.h"
#include "crm/statistics/dashboard/CrmCustomerAndContactChart.h"
#include "crm/statistics/dashboard/CrmCustomerAndContactChartViewController.h"
#include "crm/statistics/dashboard/CrmCustomerRetentionRankingViewController.h"
#include "crm/statistics/dashboard/CrmCustomerStatusChart.h"
#include "crm/statistics/dashboard/CrmCustomerStatusChartViewController.h"
#include "crm/statistics/dashboard/CrmDashboardViewController.h"
#include "crm/statistics/dashboard/CrmSalesFunnelChart.h"
#include "crm/statistics/dashboard/CrmSalesFunnelChartViewController.h"
#include "crm/statistics/ranking/CrmRankingBar.h"
#include "crm/statistics/ranking/CrmRankingCell.h"
#include "crm/statistics/ranking/CrmRankingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/display/InputTranslator.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/TapTarget.h"

namespace {

using testsupport::CrmRoutes;

// Serves both as the stubbed route and as the path whose requests are counted, so the two cannot
// drift apart.
constexpr const char* kStatusPath = "customer/statics";

// Twelve per-month objects with these counts.
Json curve(std::vector<int> counts)
{
    Json list = Json::array();
    // Months are numbered from 1, so counts[0] becomes month 1. The list is as long as counts,
    // which lets a test send a short year, such as 11 months or 2.
    for (std::size_t i = 0; i < counts.size(); ++i)
        list.push_back({ { "month", i + 1 }, { "count", counts[i] } });
    return list;
}

// Twelve equal months by default. Another n gives a list of the wrong length on purpose.
std::vector<int> flat(int value, std::size_t n = 12) { return std::vector<int>(n, value); }

// Only the normal curve varies. The other three stay at 2, 3 and 4, so a label shows by its number
// which curve it reads, and a changed first label shows which reply was drawn.
Json followUps(int normal)
{
    return { { "normalCurve", curve(flat(normal)) }, { "outdoorCurve", curve(flat(2)) }, { "reportCurve", curve(flat(3)) },
        { "taskCurve", curve(flat(4)) } };
}

// The contract months of a year (first instant of each month, GMT), the
// figures rising month by month.
Json contractMonths(std::int64_t year, std::size_t months = 12)
{
    Json list = Json::array();
    for (std::size_t m = 0; m < months; ++m) {
        // The month goes in without a leading zero, as "2016-1", and the result is dereferenced,
        // so the string has to parse. The cast to 64 bits comes before the multiplication because
        // milliseconds since 1970 do not fit in 32 bits.
        const auto ms = static_cast<std::int64_t>(*CrmUtil::dateForMonthStr(std::to_string(year) + "-" + std::to_string(m + 1))) * 1000;
        // For May (m = 4) this gives paid 500, total 1500 and receivable 1000, so paid is a third
        // of total in each month.
        list.push_back({ { "date", ms }, { "paidAmount", 100 * (m + 1) }, { "totalAmount", 300 * (m + 1) },
            { "receivable", 200 * (m + 1) } });
    }
    return list;
}

// The status values 3, 5 and 9 differ from the row positions 0, 1 and 2, so a test can tell
// whether a screen passes on the status or merely the index.
Json statusRows()
{
    return Json::parse(R"([{"name":"潜在","count":12,"status":3},{"name":"意向","count":7,"status":5},{"name":"成交","count":2,"status":9}])");
}

// Six stages whose figures follow from their place: the third has count 5, progress 30 and
// expected amount 3001.5.
Json stages()
{
    Json list = Json::array();
    const int counts[] = { 10, 8, 5, 3, 2, 1 };
    for (int i = 0; i < 6; ++i)
        list.push_back({ { "name", "阶段" + std::to_string(i + 1) }, { "count", counts[i] }, { "progress", 10 * (i + 1) },
            { "expectedAmount", 1000.5 * (i + 1) } });
    // The last stage arrives without an amount, to show what the chart makes of a missing figure.
    list[5].erase("expectedAmount");
    return list;
}

// Ratings run on from first, and the count falls by one per row: rankingRows(1, 30) starts at 199
// and 198, and rankingRows(31, 5) continues it as a further page, without overlap.
Json rankingRows(int first, int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({ { "rating", first + i }, { "count", 200 - first - i }, { "principalId", std::to_string(9000 + first + i) },
            { "principalIdInfo", { { "fullname", "员工" + std::to_string(first + i) }, { "avatar", "" } } } });
    return list;
}

// The cid given here is what the tests later look for in the scope of a request.
std::shared_ptr<Contact> department(const char* id, const char* name)
{
    return Contact::fromCacaheDic({ { "cid", id }, { "fullname", name }, { "contactType", 2 } });
}

// Shared ground for the dashboard tests: default replies for the chart requests, records of what
// the screens report or open, and helpers that open a screen and carry its loads through. A test
// may route a path again to change the answer to later requests.
class CrmDashboardTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        registerCrmStatisticsScreens();
        registerCrmCustomerScreens();
        // The hook lives in a shared object but captures this fixture, so TearDown has to clear it
        // before the fixture goes.
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
        ScreenFactoryRegistry::registerFactory<CrmOpportunitySearchParam>("CrmOpportunityListViewController",
            [this](const CrmOpportunitySearchParam& param) {
                opportunityQueries.push_back(param);
                return std::make_shared<platform::ViewController>();
            });
        ScreenFactoryRegistry::registerFactory<CrmContractSearchParam>("CrmContractViewController",
            [this](const CrmContractSearchParam& param) {
                contractQueries.push_back(param);
                return std::make_shared<platform::ViewController>();
            });
        // The customer counts cover the cases of the monthly change: a rise from 3 to 4, a fall
        // from 4 to 2, a step from 0 to 5, and 0 after 0. Contacts stay at 6 so that a mix-up of
        // the two lines would show.
        crm.route("POST", CrmStatisticsDic::kUnionCurvePath,
            CrmRoutes::success({ { "customerCreateStaticsMap", curve({ 3, 4, 2, 0, 5, 0, 0, 1, 1, 1, 1, 1 }) },
                { "contactCreateStaticsMap", curve(flat(6)) } }));
        crm.route("POST", CrmStatisticsDic::kCommentCurvePath, CrmRoutes::success(followUps(1)));
        crm.route("POST", kStatusPath, CrmRoutes::success({ { "items", statusRows() } }));
        crm.route("POST", CrmStatisticsDic::kOpportunityFunnelPath, CrmRoutes::success({ { "items", stages() } }));
        // The two contract charts get the same months under different keys, because each path has
        // its own reply format.
        crm.route("POST", CrmStatisticsDic::kContractCurvePath, CrmRoutes::success({ { "contractAmountCurveItemList", contractMonths(thisYear) } }));
        crm.route("POST", CrmStatisticsDic::kContractRecordCurvePath,
            CrmRoutes::success({ { "contractSubTermAmountCurveItems", contractMonths(thisYear) } }));
    }
    void TearDown() override
    {
        // These registrations outlive a single test. Left in place, they would call into a
        // destroyed fixture when a later test reports a code or opens one of the two screens.
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        ScreenFactoryRegistry::unregisterFactory("CrmOpportunityListViewController");
        ScreenFactoryRegistry::unregisterFactory("CrmContractViewController");
        // The cache is shared by the whole process, so objects left in its memory could otherwise
        // reach the next test.
        CrmCache::shared().removeAllMemoryObjects();
        CrmScreenTest::TearDown();
    }

    // Pushes the screen and lets its first loads (0.1 s after drawing) go
    // and come back.
    template<class T>
    std::shared_ptr<T> open(std::shared_ptr<platform::ViewController> screen)
    {
        // A gtest ASSERT needs a function that returns void, so a wrong type is recorded with
        // EXPECT and comes back as null. Callers that go on to use the screen check the result
        // themselves.
        auto typed = std::dynamic_pointer_cast<T>(screen);
        EXPECT_NE(typed, nullptr);
        navigation->pushViewController(screen, false);
        settleLoads();
        // The once-only hint of a chart's first showing is no part of what
        // these tests look at: closed as a user closes it.
        closeHints();
        return typed;
    }
    template<class T>
    std::shared_ptr<T> openNamed(const std::string& name)
    {
        // A storyboard that is not found becomes a null screen, which open then reports as a
        // failed expectation.
        auto storyboard = crmStoryboardNamed(name);
        return open<T>(storyboard ? storyboard->instantiateInitialViewController() : nullptr);
    }
    // The order matters: settling draws the screen and so starts its load delay, 0.2 s on the
    // clock then passes the 0.1 s delay, and only then are there requests to wait for. stillHeld
    // is the number of requests a gate is keeping back, 1 while a reply is held and otherwise 0.
    void settleLoads(std::size_t stillHeld = 0)
    {
        driver.settle();
        clock.advance(0.2);
        settleRequests(stillHeld);
    }
    // A toolbar field set as its picker or drop-down sets it.
    void choose(CrmToolbar& toolbar, std::size_t field, GNValue value)
    {
        // An ASSERT here leaves only this helper. The test is marked as failed but carries on
        // after the call.
        ASSERT_LT(field, toolbar.items().size());
        toolbar.items()[field]->field()->setValue(value);
    }
    // Null when the top screen is of another type, so a check of the result also checks which
    // screen was opened.
    template<class T>
    std::shared_ptr<T> top() const
    {
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }
    // Bodies come in the order they were sent: index 0 is the first load, back() the latest.
    std::vector<Json> bodies(const std::string& path) const { return crm.bodiesSentTo("POST", path); }
    // Requests carry a year as the milliseconds of its first instant, while dateForYear counts in
    // seconds.
    static Json yearMs(std::int64_t year) { return static_cast<std::int64_t>(CrmUtil::dateForYear(static_cast<int>(year))) * 1000; }

    // Taken from a fresh search parameter, so the tests expect the same year the charts start
    // with, whatever the date of the run. It is set while the fixture is constructed, before SetUp
    // builds the contract months from it.
    const std::int64_t thisYear = CrmStatisticsSearchParam().year();
    std::vector<std::string> codes;
    std::vector<CrmOpportunitySearchParam> opportunityQueries;
    std::vector<CrmContractSearchParam> contractQueries;
};

// The requests behind tiles 0 to 5. The seventh tile, the customer stock ranking, has no path in
// this list.
const char* const kTilePaths[] = { CrmStatisticsDic::kUnionCurvePath, CrmStatisticsDic::kCommentCurvePath, kStatusPath,
    CrmStatisticsDic::kOpportunityFunnelPath, CrmStatisticsDic::kContractCurvePath, CrmStatisticsDic::kContractRecordCurvePath };

TEST_F(CrmDashboardTest, SixRequestsOnEveryShowingAndEachTileOpensItsScreen)
{
    auto dashboard = openNamed<CrmDashboardViewController>(CrmDashboardViewController::kInterfaceName);
    ASSERT_TRUE(dashboard);
    EXPECT_EQ(dashboard->getPageCode(), "M00060");
    for (const char* path : kTilePaths)
        EXPECT_EQ(bodies(path).size(), 1u) << path;
    // A second round must add exactly one request per path. A tile that kept its old source
    // loading as well would add more.
    dashboard->refreshData();
    settleLoads();
    for (const char* path : kTilePaths)
        EXPECT_EQ(bodies(path).size(), 2u) << path;

    // Rows 4 and 5 open the same class, so their checks also look at the style: 0 for contract
    // amounts, 1 for payments received.
    struct Case {
        int row;
        const char* title;
        std::function<bool(const platform::ViewController&)> is;
    } cases[] = {
        { 0, "客户与联系人录入量", [](const auto& s) { return dynamic_cast<const CrmCustomerAndContactChartViewController*>(&s) != nullptr; } },
        { 1, "跟进记录", [](const auto& s) { return dynamic_cast<const CrmCommentChartViewController*>(&s) != nullptr; } },
        { 2, "客户状态", [](const auto& s) { return dynamic_cast<const CrmCustomerStatusChartViewController*>(&s) != nullptr; } },
        { 3, "机会漏斗", [](const auto& s) { return dynamic_cast<const CrmSalesFunnelChartViewController*>(&s) != nullptr; } },
        { 4, "合同金额", [](const auto& s) { auto* c = dynamic_cast<const CrmContractChartViewController*>(&s); return c && c->style() == 0; } },
        { 5, "合同回款", [](const auto& s) { auto* c = dynamic_cast<const CrmContractChartViewController*>(&s); return c && c->style() == 1; } },
        { 6, "客户存量", [](const auto& s) { return dynamic_cast<const CrmCustomerRetentionRankingViewController*>(&s) != nullptr; } },
    };
    auto grid = dashboard->collectionView();
    for (const auto& c : cases) {
        const platform::IndexPath path { 0, c.row };
        // The later tiles may lie outside the visible part of the grid, so the row is scrolled in
        // and laid out before its cell is fetched and tapped.
        grid->scrollToItem(path, false);
        driver.settle();
        auto cell = std::dynamic_pointer_cast<CrmDashChartCell>(grid->cellForItem(path));
        ASSERT_TRUE(cell) << c.row;
        EXPECT_EQ(cell->chartName()->text(), c.title);
        ASSERT_TRUE(driver.tap(cell)) << c.row;
        driver.settle();
        auto shown = navigation->topViewController();
        ASSERT_TRUE(shown && c.is(*shown)) << c.row;
        EXPECT_EQ(shown->title(), c.title) << c.row;
        // A chart's first showing points at its ranking once; the user
        // closes that before going back.
        closeHints();
        // Back to the dashboard, since the next case taps a tile of the same grid.
        navigation->popViewController(false);
        driver.settle();
    }
}

TEST_F(CrmDashboardTest, ATileSetUpAgainLeavesNoLateDrawingOfItsOldSource)
{
    // Set up again before its delayed load: the old source asks nothing.
    auto dashboard = std::make_shared<CrmDashboardViewController>();
    navigation->pushViewController(dashboard, false);
    driver.settle();
    // The clock has not moved yet, so the first source is still waiting out its delay when the
    // tile gets a new one. One request in all means that the first source's load was dropped.
    dashboard->refreshData();
    settleLoads();
    EXPECT_EQ(bodies(CrmStatisticsDic::kCommentCurvePath).size(), 1u);

    // Set up again while the old source's reply is held: it draws nothing.
    auto gate = crm.hold("POST", CrmStatisticsDic::kCommentCurvePath);
    dashboard->refreshData();
    driver.settle();
    clock.advance(0.2);
    // The request must have gone out before the route changes. Otherwise the reply being held
    // would not belong to the source that is about to be replaced.
    ASSERT_TRUE(testsupport::runUntil([&] { return bodies(CrmStatisticsDic::kCommentCurvePath).size() == 2; }));
    crm.route("POST", CrmStatisticsDic::kCommentCurvePath, CrmRoutes::success(followUps(9)));
    dashboard->refreshData();
    // One request remains behind the gate, so waiting for none to be open would never end well
    // here; the new source's own request is the one that completes.
    settleLoads(1);
    auto tile = std::dynamic_pointer_cast<CrmDashChartCell>(dashboard->collectionView()->cellForItem({ 0, 1 }));
    ASSERT_TRUE(tile);
    auto source = std::static_pointer_cast<CrmCommentChart>(tile->source());
    EXPECT_EQ(source->nums(0), std::vector<std::int64_t>(12, 9));
    gate->release();
    settleRequests();
    // Checked once before the release and once after: the nines have to survive the arrival of the
    // older reply.
    EXPECT_EQ(source->nums(0), std::vector<std::int64_t>(12, 9));
    // In a tile the line chart takes no touches itself, which leaves the tap to the tile that
    // opens the full screen.
    EXPECT_FALSE(source->lineChart()->isUserInteractionEnabled());
}

TEST_F(CrmDashboardTest, FollowUpChangesAskOnceStoreTheChoiceAndDropAnOverheldReply)
{
    auto screen = openNamed<CrmCommentChartViewController>(CrmCommentChartViewController::kInterfaceName);
    ASSERT_TRUE(screen);
    const auto path = CrmStatisticsDic::kCommentCurvePath;
    ASSERT_EQ(bodies(path).size(), 1u);
    // With nothing stored yet, the first request names no people and asks for the current year.
    EXPECT_EQ(bodies(path)[0]["scope"], Json::array());
    EXPECT_EQ(bodies(path)[0]["year"], yearMs(thisYear));
    EXPECT_EQ(screen->numLabel(0)->text(), "1");
    EXPECT_EQ(screen->numLabel(3)->text(), "4");

    // A touch at the left edge changes neither the month nor the header.
    crm.route("POST", path, CrmRoutes::success({ { "normalCurve", curve({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }) } }));
    choose(*screen->toolbar(), 0, GNValue::integer(2016));
    settleLoads();
    ASSERT_EQ(bodies(path).size(), 2u);
    // 1451606400000 is 1 January 2016, 00:00 GMT, in milliseconds.
    EXPECT_EQ(bodies(path)[1]["year"], 1451606400000);
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCommentChart::kCacheKey)["year"], 2016);
    // The last argument counts from 0, so point 4 is May. The reply holds the normal curve alone,
    // which is why label 0 reads 5 and label 1 falls back to 0.
    screen->userClickedOnLineKeyPoint({ 40, 10 }, 0, 4);
    EXPECT_EQ(screen->chartDate()->text(), "2016-5");
    EXPECT_EQ(screen->numLabel(0)->text(), "5");
    EXPECT_EQ(screen->numLabel(1)->text(), "0");
    // Point 8 would be September, but the touch at x = 1 is ignored, and the header, the chart and
    // the stored month all stay at May.
    screen->userClickedOnLineKeyPoint({ 1, 10 }, 0, 8);
    EXPECT_EQ(screen->chartDate()->text(), "2016-5");
    EXPECT_EQ(screen->chart()->month(), 5);
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCommentChart::kCacheKey)["month"], 5);

    // 2015 asked and held, 2014 chosen meanwhile: 2015's reply is dropped.
    auto gate = crm.hold("POST", path);
    choose(*screen->toolbar(), 0, GNValue::integer(2015));
    driver.settle();
    clock.advance(0.2);
    // Waits for the third request, the one for 2015, to be under way, so that the gate holds that
    // one and the new route answers 2014.
    ASSERT_TRUE(testsupport::runUntil([&] { return bodies(path).size() == 3; }));
    crm.route("POST", path, CrmRoutes::success(followUps(7)));
    choose(*screen->toolbar(), 0, GNValue::integer(2014));
    settleLoads(1);
    // Four requests: the first load, 2016, 2015 and 2014. The dropped year was still asked for; it
    // is its reply that goes unused.
    ASSERT_EQ(bodies(path).size(), 4u);
    gate->release();
    settleRequests();
    EXPECT_EQ(screen->chart()->yearForData(), 2014);
    EXPECT_EQ(screen->chart()->nums(0), std::vector<std::int64_t>(12, 7));
    EXPECT_EQ(screen->numLabel(0)->text(), "7");
}

TEST_F(CrmDashboardTest, ThePieAsksOnlyForAnotherYearOrPeopleAndItsHeaderReadsSharesOrCounts)
{
    crm.route("POST", CrmStatisticsDic::kCommentCurvePath,
        CrmRoutes::success({ { "normalCurve", curve({ 1, 0 }) }, { "outdoorCurve", curve({ 3, 0 }) } }));
    // Stored before the screen opens, because the chart takes its starting year and month from
    // here. January has 1 normal and 3 outdoor entries, 4 in all, so the shares are 25.0% and
    // 75.0%.
    CrmUtil::storeValue({ { "users", Json::array() }, { "year", 2016 }, { "month", 1 } }, CrmCommentChart::kCacheKey);
    auto lines = openNamed<CrmCommentChartViewController>(CrmCommentChartViewController::kInterfaceName);
    const auto path = CrmStatisticsDic::kCommentCurvePath;
    ASSERT_EQ(bodies(path).size(), 1u);
    ASSERT_TRUE(driver.tap("CrmCommentChart.header"));
    settleLoads();
    auto pie = top<CrmCommentChartViewController>();
    // The pie is another screen of the same class, so the type alone would not prove that the tap
    // opened anything.
    ASSERT_TRUE(pie && pie != lines);
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), "M10270") != codes.end());
    EXPECT_EQ(pie->chart()->mode(), 1);
    EXPECT_EQ(bodies(path).size(), 1u) << "the counts came with the chart";
    EXPECT_EQ(pie->toolbar()->items().size(), 3u);
    EXPECT_EQ(pie->numLabel(0)->text(), "25.0%");
    EXPECT_EQ(pie->numLabel(1)->text(), "75.0%");
    EXPECT_TRUE(pie->headButton()->isHidden());

    // Field 2 switches the header from shares to plain counts. That is a matter of display, so the
    // number of requests must stay at 1.
    choose(*pie->toolbar(), 2, GNValue::boolean(true));
    settleLoads();
    EXPECT_EQ(bodies(path).size(), 1u);
    EXPECT_EQ(pie->numLabel(1)->text(), "3");

    // February has nothing: no pie, four zeros either way.
    pie->chart()->setMonth(2);
    // A month with a total of 0 must not be divided by: the shares read 0.0% and the pie itself is
    // taken out of the view.
    for (bool counts : { true, false }) {
        choose(*pie->toolbar(), 2, GNValue::boolean(counts));
        settleLoads();
        EXPECT_FALSE(pie->chart()->pieChart()->superview()) << counts;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(pie->numLabel(k)->text(), counts ? "0" : "0.0%") << k;
    }
    EXPECT_EQ(bodies(path).size(), 1u);
    // The pie was moved to February above, yet the stored month is still the January it started
    // with.
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCommentChart::kCacheKey)["month"], 1) << "the pie stores nothing";

    choose(*pie->toolbar(), 0, GNValue::integer(2015));
    settleLoads();
    EXPECT_EQ(bodies(path).size(), 2u);
    // Year and people each cost one request, the second and the third. The scope holds the
    // department's id, not its name.
    choose(*pie->toolbar(), 1, GNValue::list({ GNValue::object(department("D1", "销售部")) }));
    settleLoads();
    ASSERT_EQ(bodies(path).size(), 3u);
    EXPECT_EQ(bodies(path)[2]["scope"], Json::array({ "D1" }));
}

TEST_F(CrmDashboardTest, ElevenMonthsKeepTheOldCountsAndTheHeaderShowsTheChange)
{
    auto screen = openNamed<CrmCustomerAndContactChartViewController>(CrmCustomerAndContactChartViewController::kInterfaceName);
    ASSERT_TRUE(screen);
    auto chart = screen->chart();
    EXPECT_EQ(chart->customerNums()[1], 4);
    // The change compares a month with the one before. January has none and reads 0%; 3 to 4 is
    // +33%; 4 to 2 is -50%; 0 to 5 has no ratio and reads 100%+; 0 to 0 reads 0%.
    struct Case {
        std::int64_t index;
        const char* customers;
        const char* change;
    } cases[] = { { 0, "3", "0%" }, { 1, "4", "+33%" }, { 2, "2", "-50%" }, { 4, "5", "100%+" }, { 6, "0", "0%" } };
    for (const auto& c : cases) {
        screen->userClickedOnLineKeyPoint({ 20, 20 }, 0, c.index);
        EXPECT_EQ(screen->customerAddNum()->text(), c.customers) << c.index;
        EXPECT_EQ(screen->customerMoM()->text(), c.change) << c.index;
        EXPECT_EQ(screen->contactAddNum()->text(), "6");
    }
    // The customers come with 11 months and the contacts with 12. Only the full list is taken
    // over, so the customers keep February's 4 instead of 9 while the contacts change to 8.
    crm.route("POST", CrmStatisticsDic::kUnionCurvePath,
        CrmRoutes::success({ { "customerCreateStaticsMap", curve(flat(9, 11)) }, { "contactCreateStaticsMap", curve(flat(8)) } }));
    choose(*screen->toolbar(), 0, GNValue::integer(2016));
    settleLoads();
    EXPECT_EQ(chart->customerNums()[1], 4);
    EXPECT_EQ(chart->contactNums()[1], 8);
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCustomerAndContactChart::kCacheKey)["year"], 2016);
    // Month 0 lies outside 1 to 12, and what gets stored is 1.
    chart->setMonth(0);
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCustomerAndContactChart::kCacheKey)["month"], 1);
}

TEST_F(CrmDashboardTest, AStatusOpensItsCustomersAndOnlyAUsersChangeOfRowIsCounted)
{
    auto screen = openNamed<CrmCustomerStatusChartViewController>(CrmCustomerStatusChartViewController::kInterfaceName);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->statusName()->text(), "潜在");
    EXPECT_EQ(screen->statusCount()->text(), "12");
    // Counts how often this code was reported, as one report too many would go unseen in a plain
    // search.
    auto counted = [&] { return std::count(codes.begin(), codes.end(), "M10271"); };
    EXPECT_EQ(counted(), 0);
    // The screen picked row 0 itself on opening, and that was not counted. The user's first touch
    // counts even on that row; the same touch again does not.
    screen->userClickedOnBarAtIndex(0);
    EXPECT_EQ(counted(), 1);
    screen->userClickedOnBarAtIndex(0);
    EXPECT_EQ(counted(), 1);
    auto bars = screen->chart()->barChart()->bars();
    ASSERT_EQ(bars.size(), 3u);
    ASSERT_TRUE(driver.tap(bars[1]));
    driver.settle();
    EXPECT_EQ(counted(), 2);
    EXPECT_EQ(screen->statusName()->text(), "意向");
    EXPECT_EQ(screen->statusCount()->text(), "7");

    ASSERT_TRUE(driver.tap("CrmCustomerStatusChart.detail"));
    driver.settle();
    auto list = top<CrmCustomerListViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "意向");
    EXPECT_FALSE(list->isMine());
    const Json query = list->searchParam().toSearchDic();
    // The query carries 5, the status value of the second row, and not its index 1.
    EXPECT_EQ(query["status"], Json::array({ 5 }));
    EXPECT_EQ(query["customerType"], 5);
    EXPECT_EQ(query["orderType"], 2);
    EXPECT_EQ(query["orderDirection"], 2);
    EXPECT_TRUE(std::find(codes.begin(), codes.end(), "M10272") != codes.end());
    EXPECT_EQ(bodies(kStatusPath).size(), 1u) << "the chart's own query keeps no status";
}

TEST_F(CrmDashboardTest, TheThirdStageShowsItsFiguresAndOpensItsOpportunities)
{
    auto screen = openNamed<CrmSalesFunnelChartViewController>(CrmSalesFunnelChartViewController::kInterfaceName);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->nameLabel()->text(), "阶段1");
    auto funnel = screen->funnelChart();
    ASSERT_EQ(funnel->valueLabels().size(), 6u);
    const auto start = funnel->startPoint();
    // The point lies 10 to the right of the funnel's start and two whole stage heights plus 10
    // below it, which puts it inside the third stage. The funnel's own coordinates are turned into
    // window coordinates for the tap.
    ASSERT_TRUE(driver.tapAt(funnel->convertPointToWindow({ start.x + 10, start.y + 2 * CrmFunnelChart::kStageStep + 10 })));
    driver.settle();
    EXPECT_EQ(screen->nameLabel()->text(), "阶段3");
    EXPECT_EQ(screen->countLabel()->text(), "5");
    EXPECT_EQ(screen->amountLabel()->text(), "3001.5");
    EXPECT_EQ(screen->countLabel()->textColor(), funnel->pressedColors().at(2));
    EXPECT_EQ(screen->touchedProgress(), 30);
    ASSERT_TRUE(driver.tap("CrmSalesFunnelChart.detail"));
    driver.settle();
    ASSERT_EQ(opportunityQueries.size(), 1u);
    EXPECT_EQ(opportunityQueries[0].searchMode, 5);
    // The list is narrowed by the progress of the touched stage, 10 * 3 = 30, while its title
    // takes the stage's name.
    EXPECT_EQ(opportunityQueries[0].progress, std::vector<std::int64_t>({ 30 }));
    EXPECT_EQ(navigation->topViewController()->title(), "阶段3");
    navigation->popViewController(false);
    driver.settle();

    // The sixth stage was sent without an expected amount, and the chart formats that as 0.00.
    EXPECT_EQ(screen->salesFunnelChart()->amounts().back(), "0.00");
    // After a reload the selection returns to the first stage, even though the third was chosen
    // before.
    screen->refreshData();
    settleLoads();
    EXPECT_EQ(screen->nameLabel()->text(), "阶段1");
    EXPECT_EQ(bodies(CrmStatisticsDic::kOpportunityFunnelPath).size(), 2u);
}

TEST_F(CrmDashboardTest, TheFifthBarOpensRankingsAndContractsOnMay)
{
    auto screen = std::make_shared<CrmContractChartViewController>();
    // The style has to be set before the screen opens, because it decides which path is asked and
    // which cache key holds the choice.
    screen->setStyle(0);
    screen->setTitle("合同金额");
    open<CrmContractChartViewController>(screen);
    ASSERT_EQ(bodies(CrmStatisticsDic::kContractCurvePath).size(), 1u);
    EXPECT_EQ(CrmUtil::getValueforKey("CrmContractChartKey0")["year"], thisYear);
    EXPECT_FALSE(CrmUtil::getValueforKey("CrmContractChartKey1").is_object()) << "each style keeps its own";
    auto bars = screen->chart()->barChart()->bars();
    ASSERT_EQ(bars.size(), 12u);
    // Bar index 4 is May. Its figures are 100 * 5 = 500 paid and 300 * 5 = 1500 in total, and 500
    // / 1500 is shown as 33%.
    ASSERT_TRUE(driver.tap(bars[4]));
    driver.settle();
    EXPECT_EQ(screen->chart()->param().month(), 5);
    EXPECT_EQ(screen->monthLabel()->text(), "5月");
    EXPECT_EQ(screen->paidLabel()->text(), "合同回款金额: 500");
    EXPECT_EQ(screen->totalLabel()->text(), "合同金额: 1500");
    EXPECT_EQ(screen->percentLabel()->text(), "33%");

    ASSERT_TRUE(driver.tap("CrmContractChart.ranking"));
    driver.settle();
    auto ranking = top<CrmRankingViewController>();
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->mode(), 3);
    // The month chosen on the chart travels with the ranking, and further down with the contract
    // list as well.
    EXPECT_EQ(ranking->param().month(), 5);
    EXPECT_EQ(ranking->title(), "合同金额");
    navigation->popViewController(false);
    driver.settle();

    ASSERT_TRUE(driver.tap("CrmContractChart.detail"));
    driver.settle();
    ASSERT_EQ(contractQueries.size(), 1u);
    EXPECT_EQ(contractQueries[0].month(), 5);
    EXPECT_EQ(contractQueries[0].year(), thisYear);
    EXPECT_EQ(navigation->topViewController()->title(), "合同");
}

TEST_F(CrmDashboardTest, TheContractAxisReadsAmountsInTenThousands)
{
    Json months = contractMonths(thisYear);
    // March now towers over the other months, whose totals reach 3600 at most, so it sets the
    // scale. 1049124 / 10000 is 104.9124, shown with two decimals as 104.91万.
    months[2]["totalAmount"] = 1049124;
    crm.route("POST", CrmStatisticsDic::kContractCurvePath, CrmRoutes::success({ { "contractAmountCurveItemList", months } }));
    auto screen = std::make_shared<CrmContractChartViewController>();
    screen->setStyle(0);
    open<CrmContractChartViewController>(screen);
    std::vector<std::string> labels;
    for (const auto& label : screen->chart()->barChart()->yChartLabels())
        labels.push_back(label->text());
    ASSERT_GE(labels.size(), 5u);
    // The labels run from the top of the axis down to zero. Zero is the one label written without
    // the unit.
    EXPECT_EQ(labels.front(), "104.91万");
    EXPECT_EQ(labels.back(), "0.00");
    for (const auto& text : labels)
        EXPECT_TRUE(text == "0.00" || text.find("万") != std::string::npos) << text;
    // The column is as wide as its top label needs, so a long amount is not cut off.
    EXPECT_DOUBLE_EQ(screen->chart()->barChart()->yChartLabelWidth(), crmYColumnWidth("104.91万"));
}

TEST_F(CrmDashboardTest, RetentionAsksForTheChosenPeopleOnTheNextVisitAndKeepsItsHeaderWhilePaging)
{
    auto& doc = QZContactDoc::instance();
    // Sets up the contact document with one person, 501. Both opening and merging are followed by
    // a wait, so the person is in place before the screen asks for its starting scope.
    QZUser::currentUser().setOrganizationId(std::string("org1"));
    doc.hooks().isLoggedIn = [] { return false; };
    doc.openContactDoc();
    doc.waitForMerges();
    doc.mergeContacts(Json::array({ { { "id", "501" }, { "type", "1" }, { "fullname", "李明" }, { "status", "1" } } }), false);
    doc.waitForMerges();
    const auto path = CrmStatisticsDic::kCustomerOwnedRankingPath;
    crm.route("POST", path, CrmRoutes::success({ { "ratingItemList", rankingRows(1, 30) } }));
    auto first = openNamed<CrmCustomerRetentionRankingViewController>(CrmCustomerRetentionRankingViewController::kInterfaceName);
    ASSERT_TRUE(first);
    ASSERT_EQ(bodies(path).size(), 1u);
    EXPECT_EQ(bodies(path)[0]["scope"], Json::array({ "501" }));
    // The scale comes from the first row: 200 - 1 - 0 = 199.
    EXPECT_EQ(first->maxCount(), 199);
    // The first row's bar is full, the others their share of it.
    for (int row : { 0, 1 }) {
        auto cell = std::dynamic_pointer_cast<CrmRankingCell>(first->tableView()->cellForRow({ 0, row }));
        ASSERT_TRUE(cell && cell->bar()) << row;
        EXPECT_DOUBLE_EQ(cell->bar()->grade(), row == 0 ? 1.0 : 198.0 / 199.0) << row;
    }
    EXPECT_FALSE(first->headerView()->isHidden());
    EXPECT_EQ(first->userNameLabel()->text(), "员工1");

    // Row 4 stays in the header while a further page comes.
    first->didSelectRow(*first->tableView(), { 0, 4 });
    EXPECT_EQ(first->userNameLabel()->text(), "员工5");
    // This reply answers the next request alone. The one after it gets the routed first page
    // again, which is why the header can return to 员工1 further down.
    crm.reply("POST", path, CrmRoutes::success({ { "ratingItemList", rankingRows(31, 5) } }));
    first->loadRankingList();
    settleRequests();
    // The further page is added to the 30 rows already there and does not replace them.
    EXPECT_EQ(first->rankingList().size(), 35u);
    EXPECT_EQ(first->userNameLabel()->text(), "员工5");
    EXPECT_EQ(first->tableView()->contentInset().bottom, 10);

    choose(*first->toolbarView(), 0, GNValue::list({ GNValue::object(department("D1", "销售部")), GNValue::object(department("D2", "市场部")) }));
    settleLoads();
    // Changing the people starts the ranking over, and the header goes back to the first row
    // instead of keeping row 4.
    ASSERT_EQ(bodies(path).size(), 3u);
    EXPECT_EQ(bodies(path)[2]["scope"], Json::array({ "D1", "D2" }));
    EXPECT_EQ(first->userNameLabel()->text(), "员工1");
    navigation->popViewController(false);
    driver.settle();

    // A new screen starts from the people chosen in the earlier one. Its empty answer leaves
    // nobody for the header, so that is hidden, and the scale is 0.
    crm.route("POST", path, CrmRoutes::success({ { "ratingItemList", Json::array() } }));
    auto second = openNamed<CrmCustomerRetentionRankingViewController>(CrmCustomerRetentionRankingViewController::kInterfaceName);
    ASSERT_EQ(bodies(path).size(), 4u);
    EXPECT_EQ(bodies(path)[3]["scope"], Json::array({ "D1", "D2" }));
    EXPECT_TRUE(second->headerView()->isHidden());
    EXPECT_EQ(second->maxCount(), 0);
}

TEST_F(CrmDashboardTest, ABarShownBeforeAnyScaleIsEmpty)
{
    // Ascending first: no scale is known, whatever the cell showed before.
    auto screen = std::make_shared<CrmCustomerRetentionRankingViewController>();
    // The first row's count is -4, so no usable scale comes out of it: maxCount stays 0 even
    // though the second row has 3.
    crm.route("POST", CrmStatisticsDic::kCustomerOwnedRankingPath,
        CrmRoutes::success({ { "ratingItemList", Json::parse(R"([{"rating":1,"count":-4,"principalId":"1"},{"rating":2,"count":3,"principalId":"2"}])") } }));
    open<CrmCustomerRetentionRankingViewController>(screen);
    ASSERT_EQ(screen->maxCount(), 0);
    choose(*screen->toolbarView(), 1, GNValue::boolean(true));
    settleLoads();
    for (int row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<CrmRankingCell>(screen->tableView()->cellForRow({ 0, row }));
        ASSERT_TRUE(cell && cell->bar()) << row;
        // With a scale of 0 the share cannot be worked out by division, so the bar is empty. The
        // count label still shows 3, and the negative count is shown as 0.
        EXPECT_EQ(cell->bar()->grade(), 0) << row;
        EXPECT_EQ(cell->countLabel()->text(), row == 0 ? "0" : "3");
    }
}

TEST_F(CrmDashboardTest, EachChangeNoticeReloadsItsScreen)
{
    crm.route("POST", CrmStatisticsDic::kCustomerOwnedRankingPath, CrmRoutes::success({ { "ratingItemList", Json::array() } }));
    // Pairs a screen with the notice it listens to and the path it must ask again when that notice
    // is posted.
    struct Case {
        const char* screen;
        const char* notice;
        const char* path;
    } cases[] = {
        { CrmContractChartViewController::kInterfaceName, "crmContractListChanged", CrmStatisticsDic::kContractCurvePath },
        { CrmCustomerStatusChartViewController::kInterfaceName, "crmCustomerChanged", kStatusPath },
        { CrmSalesFunnelChartViewController::kInterfaceName, "crmCustomerOppChanged", CrmStatisticsDic::kOpportunityFunnelPath },
    };
    for (const auto& c : cases) {
        auto screen = crmStoryboardNamed(c.screen)->instantiateInitialViewController();
        open<platform::ViewController>(screen);
        // The number is taken after opening, so the check rests on the one request added by the
        // notice and not on how many the opening took.
        const auto before = bodies(c.path).size();
        ASSERT_GE(before, 1u) << c.screen;
        platform::NotificationCenter::defaultCenter().post(c.notice);
        settleLoads();
        EXPECT_EQ(bodies(c.path).size(), before + 1) << c.screen;
        navigation->popViewController(false);
        // Popping gives up the navigation's hold on the screen and this gives up the test's own.
        // Only when both are gone can the screen be destroyed and stop listening.
        screen.reset();
        driver.settle();
        // Gone, it hears nothing.
        platform::NotificationCenter::defaultCenter().post(c.notice);
        settleLoads();
        EXPECT_EQ(bodies(c.path).size(), before + 1) << c.screen;
    }
}

// The year menu drops down over the chart: a year picked in it, by the
// window's mouse or by the console's tap, is the chart's new year, and no
// tap goes through to the chart below.
TEST_F(CrmDashboardTest, AYearPickedInTheMenuIsTheChartsYearByMouseAndByConsole)
{
    struct Case {
        const char* screen;
        const char* path;
    } cases[] = {
        { "合同金额", CrmStatisticsDic::kContractCurvePath },
        { "客户与联系人录入量", CrmStatisticsDic::kUnionCurvePath },
        { "跟进记录", CrmStatisticsDic::kCommentCurvePath },
    };
    // Console and mouse act on the same driver and window, so the two ways of tapping meet the
    // same screen.
    platform::testing::ConsoleDriver console(driver);
    console.setPrintsScreen(false);
    platform::InputTranslator mouse([this] { return window; });
    // Sends a press and a release to the middle of the target in window coordinates, so whatever
    // lies on top at that point receives them. False means that no target with this text was
    // found.
    auto click = [&](const std::string& text) {
        auto target = platform::testing::findTapTarget(driver, text);
        if (!target)
            return false;
        const auto b = target->bounds();
        const auto at = target->convertPointToWindow({ b.x() + b.width() / 2, b.y() + b.height() / 2 });
        mouse.pointerDown(at);
        mouse.pointerUp(at);
        driver.settle();
        return true;
    };
    auto typed = [&](const std::string& text) {
        std::ostringstream out;
        // Success needs both a true return value and an output without "error:".
        const bool ok = console.execute("tap " + text, out) && out.str().find("error:") == std::string::npos;
        driver.settle();
        return ok;
    };
    for (const auto& c : cases) {
        for (const bool byMouse : { true, false }) {
            const std::string way = byMouse ? "mouse" : "console";
            // Each way its own year: the chart remembers the last one.
            const std::int64_t picked = thisYear - (byMouse ? 1 : 2);
            // The screens are built directly, without a storyboard. The contract chart needs its
            // style before it is shown; the other two need nothing further.
            std::shared_ptr<platform::ViewController> screen;
            if (std::string(c.screen) == "合同金额") {
                auto contract = std::make_shared<CrmContractChartViewController>();
                contract->setStyle(0);
                screen = contract;
            } else if (std::string(c.screen) == "跟进记录") {
                screen = std::make_shared<CrmCommentChartViewController>();
            } else {
                screen = std::make_shared<CrmCustomerAndContactChartViewController>();
            }
            screen->setTitle(c.screen);
            open<platform::ViewController>(screen);
            const auto before = bodies(c.path).size();
            ASSERT_GE(before, 1u) << c.screen;
            // The button to tap bears the year the chart shows now, which is read from its latest
            // request: this year on the mouse round, and on the console round the year before,
            // remembered from the mouse's pick.
            const std::string shown = bodies(c.path).back()["year"] == yearMs(thisYear) ? std::to_string(thisYear)
                                                                                       : std::to_string(thisYear - 1);

            // The first tap opens the menu through the button with the current year, the second
            // picks the new year from the list.
            ASSERT_TRUE(byMouse ? click(shown) : typed(shown)) << c.screen << " " << way;
            ASSERT_TRUE(byMouse ? click(std::to_string(picked)) : typed(std::to_string(picked))) << c.screen << " " << way;
            settleLoads();

            // Exactly one more request: the pick loads the chart once, and opening the menu loads
            // nothing.
            ASSERT_EQ(bodies(c.path).size(), before + 1) << c.screen << " " << way;
            EXPECT_EQ(bodies(c.path).back()["year"], yearMs(picked)) << c.screen << " " << way;
            auto toolbar = driver.find<CrmToolbar>();
            ASSERT_TRUE(toolbar);
            auto item = std::dynamic_pointer_cast<CrmToolbarItemDateYear>(toolbar->items().front());
            ASSERT_TRUE(item && item->dropDown());
            // A pick has to close the menu as well, and the button then bears the picked year.
            EXPECT_FALSE(item->dropDown()->isOpen()) << c.screen << " " << way;
            EXPECT_EQ(toolbar->buttons().front()->title(), std::to_string(picked)) << c.screen << " " << way;
            navigation->popViewController(false);
            driver.settle();
        }
    }
}

} // namespace
