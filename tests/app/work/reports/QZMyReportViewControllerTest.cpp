/*
 * Drives a list of reports through a fake REST service, a navigation stack and a clock that the
 * tests move by hand. openList pushes the list and returns once its first page has been requested
 * and loaded; a test then acts on it and reads the recorded requests, the list's rows or the
 * locally stored page. The served reports sit in serverReports, which the handler reads and a test
 * replaces under one mutex, so they have to be set before openList for the first page to carry
 * them.
 */
#include "work/reports/QZMyReportViewController.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "store/LocalCache.h"
#include "store/LocalCacheWorkItems.h"
#include "work/detailPage/QZReportDetailViewController.h"
#include "work/reports/QZMyReportManagerViewController.h"

using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

Json reportItem(const std::string& id)
{
    return { { "id", id }, { "title", "汇报" + id }, { "content", "内容" }, { "type", "1" },
        { "createdAt", "1772442000000" }, { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } };
}

} // namespace

class QZMyReportViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        service.on("GET", "/api/reports", [this](const FakeRestRequest&) {
            // Pairs with the lock in setServerReports, so a reply never copies the array while a
            // test is replacing it.
            std::lock_guard lock(mutex);
            return ok({ { "items", serverReports } });
        });
        service.on("GET", "/api/reports/*", ok(reportItem("any")));
        service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    }
    void TearDown() override
    {
        // The current user outlives a single test, so a flag set by one test is cleared here
        // before another can read it.
        QZUser::currentUser().setManageSubordinateEnabled(std::nullopt);
        FeedFixture::TearDown();
    }
    void setServerReports(Json reports)
    {
        std::lock_guard lock(mutex);
        serverReports = std::move(reports);
    }
    std::shared_ptr<QZMyReportViewController> openList()
    {
        auto list = std::make_shared<QZMyReportViewController>();
        navigation->pushViewController(list, false);
        driver->settle();
        // The first page is asked for as a pull on the list asks: 0.2 s later.
        clock.advance(TwoCardTableViewController::kPullToRefreshDelay);
        // Both conditions are needed: a list that has not asked yet may also report that it is not
        // loading.
        EXPECT_TRUE(runUntil([&] { return !requestsTo("GET", "/api/reports").empty() && !list->isLoading(0); }));
        return list;
    }
    // An item without an id adds an empty string instead of being skipped, so the size still
    // equals the number of rows.
    std::vector<std::string> idsOf(const QZMyReportViewController& list) const
    {
        std::vector<std::string> ids;
        for (const auto& item : list.activities(0))
            ids.push_back(item.value("id", ""));
        return ids;
    }

    std::mutex mutex;
    Json serverReports = Json::array();
};

TEST_F(QZMyReportViewControllerTest, EachFilterSendsItsServerType)
{
    auto list = openList();
    EXPECT_EQ(list->title(), "我的汇报");
    EXPECT_EQ(requestsTo("GET", "/api/reports").back().queryValue("type"), "0");
    // "0" is the opening filter, so it comes last here: choosing it is then a real change from "4"
    // and not a repeat.
    const std::pair<const char*, const char*> filters[] = {
        { "我发出的", "1" }, { "我接收的", "2" }, { "抄送我的", "4" }, { "全部汇报", "0" } };
    for (const auto& [name, type] : filters) {
        SCOPED_TRACE(name);
        // Counted before the tap, so the wait below ends on a request made by this filter and not
        // on an earlier one.
        const auto before = requestsTo("GET", "/api/reports").size();
        list->onTapButton(name);
        ASSERT_TRUE(runUntil([&] {
            clock.advance(0.05);
            return requestsTo("GET", "/api/reports").size() > before && !list->isLoading(0);
        }));
        EXPECT_EQ(requestsTo("GET", "/api/reports").back().queryValue("type"), type);
    }
}

TEST_F(QZMyReportViewControllerTest, ManagementButtonOnlyForManagers)
{
    for (const bool manager : { false, true }) {
        SCOPED_TRACE(manager);
        // Set before the list opens, as the button is checked right after. The flag is a text: "1"
        // shows the button and "0" hides it.
        QZUser::currentUser().setManageSubordinateEnabled(std::string(manager ? "1" : "0"));
        auto list = openList();
        ASSERT_TRUE(list->historyButton);
        EXPECT_EQ(list->historyButton->isHidden(), !manager);
        if (manager) {
            list->showHistory();
            driver->settle();
            auto shown = std::dynamic_pointer_cast<QZMyReportManagerViewController>(navigation->topViewController());
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->displayMode(), 0);
        }
        // Both rounds share one stack, so it goes back to its root before the second list is
        // pushed.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(QZMyReportViewControllerTest, DeletedReportLeavesTheListAndItsStoredPage)
{
    setServerReports(Json::array({ reportItem("r1"), reportItem("r2") }));
    auto list = openList();
    ASSERT_EQ(idsOf(*list), (std::vector<std::string> { "r1", "r2" }));
    // Stored pages are looked up by the dumped parameters, so the text is taken from the list
    // itself. The next assertion shows that a page was stored; without it the later check for
    // emptiness could pass for nothing.
    const std::string param = list->firstRequestParam().dump();
    ASSERT_FALSE(LocalCache::instance().queryMyListItems("reports", param, 0, 25).empty());

    list->didTapCellForObject(list->activities(0)[1]);
    driver->settle();
    auto detail = std::dynamic_pointer_cast<QZReportDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    detail->onDelete("r2");
    EXPECT_TRUE(LocalCache::instance().queryMyListItems("reports", param, 0, 25).empty()) << "the stored page goes at once";
    // Stops 0.01 s short of the delay, where both rows must still be there; the next 0.01 s takes
    // r2 away. The delay is pinned from both sides this way.
    clock.advance(QZMyReportViewController::kDeleteDelay - 0.01);
    EXPECT_EQ(idsOf(*list).size(), 2u);
    clock.advance(0.01);
    EXPECT_EQ(idsOf(*list), std::vector<std::string> { "r1" });

    // The last one leaves the blank page.
    list->onReportDeleted("r1");
    clock.advance(QZMyReportViewController::kDeleteDelay);
    EXPECT_TRUE(list->activities(0).empty());
    EXPECT_TRUE(list->shouldShowEmptyCellInTableView(*list->firstTableView()));
}
