// The CRM statistics' dashboard and its chart screens:
//  (a) refreshData of the dashboard against the fake service answering at
//      once, from the call to the seven tiles drawn: under 60 ms, printed
//      beside the six round trips of its requests alone;
//  (b) a tile tapped to the first drawn frame of its full chart screen, for
//      each of the six chart screens: under 30 ms (the first in a process,
//      the median of fresh processes, and the warm median);
//  (c) the demo service's statistics routes over 10,000 customers, 20,000
//      contacts, 10,000 follow-ups and 2,000 contracts (DemoStatisticsBench.cpp).
// The line charts wait a tenth of a second before they ask (a reused tile
// then asks once): that pause is the virtual clock's, so what is timed is the
// work. Each figure is the median of the runs, in the main thread's
// processor time with the wall time beside it.
#include "BenchCrmService.h"
#include "BenchCrmSignIn.h"
#include "BenchDisplay.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "BenchRuns.h"
#include "DemoStatisticsBench.h"

#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/statistics/charts/CrmChartSamplerController.h"
#include "crm/statistics/dashboard/CrmDashboardViewController.h"
#include "crm/statistics/dashboard/CrmLineChartSource.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::CrmRoutes;

constexpr int kRuns = 9;

Json curve(int base)
{
    Json list = Json::array();
    for (int m = 1; m <= 12; ++m)
        list.push_back({ { "month", m }, { "count", base + (m * 7) % 11 } });
    return list;
}

Json contractMonths(std::int64_t year)
{
    Json list = Json::array();
    for (int m = 1; m <= 12; ++m) {
        const auto ms = static_cast<std::int64_t>(*CrmUtil::dateForMonthStr(std::to_string(year) + "-" + std::to_string(m))) * 1000;
        list.push_back({ { "date", ms }, { "paidAmount", 1000.5 * m }, { "totalAmount", 3000.25 * m + (m % 4) * 700 },
            { "receivable", 2000 * m } });
    }
    return list;
}

// The six answers of a dashboard showing: a year of every curve, five
// statuses, six stages.
void routeDashboard(BenchCrmService& service, std::int64_t year)
{
    service.crm.route("POST", CrmStatisticsDic::kUnionCurvePath,
        CrmRoutes::success({ { "customerCreateStaticsMap", curve(3) }, { "contactCreateStaticsMap", curve(6) } }));
    service.crm.route("POST", CrmStatisticsDic::kCommentCurvePath,
        CrmRoutes::success({ { "normalCurve", curve(9) }, { "outdoorCurve", curve(2) }, { "reportCurve", curve(4) },
            { "taskCurve", curve(1) } }));
    Json statuses = Json::array();
    const char* names[] = { "潜在", "意向", "谈判", "成交", "流失" };
    for (int i = 0; i < 5; ++i)
        statuses.push_back({ { "name", names[i] }, { "count", 40 - 7 * i }, { "status", i + 1 } });
    service.crm.route("POST", "customer/statics", CrmRoutes::success({ { "items", statuses } }));
    Json stages = Json::array();
    for (int i = 0; i < 6; ++i)
        stages.push_back({ { "name", "阶段" + std::to_string(i + 1) }, { "count", 30 - 4 * i }, { "progress", i + 1 },
            { "expectedAmount", 12000.5 * (6 - i) } });
    service.crm.route("POST", CrmStatisticsDic::kOpportunityFunnelPath, CrmRoutes::success({ { "items", stages } }));
    service.crm.route("POST", CrmStatisticsDic::kContractCurvePath,
        CrmRoutes::success({ { "contractAmountCurveItemList", contractMonths(year) } }));
    service.crm.route("POST", CrmStatisticsDic::kContractRecordCurvePath,
        CrmRoutes::success({ { "contractSubTermAmountCurveItems", contractMonths(year) } }));
}

struct Screen {
    testsupport::VirtualClock& clock;
    platform::Window& window;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<CrmDashboardViewController> dashboard;

    // Runs the loop until every request has its answer taken.
    void settle(const char* what)
    {
        platform::RunLoop::main().runOnce();
        clock.advance(CrmLineChartSource::kLoadDelay + 0.01);
        if (!platform::RunLoop::main().runUntil([] { return platform::HttpClient::shared().unfinishedCount() == 0; }, 60))
            benchFailed(what, "a reply never came");
        platform::RunLoop::main().runOnce();
    }
};

void measureRefresh(BenchCrmService& service, Screen& s, std::int64_t year)
{
    const char* what = "the dashboard's refresh";
    auto sentCount = [&] { return service.crm.sent().size(); };
    BenchRuns cpu, wall, tripsCpu, tripsWall;
    for (int run = 0; run < kRuns; ++run) {
        const std::size_t before = sentCount();
        const double c0 = benchThreadCpuMs();
        const auto w0 = BenchClock::now();
        s.dashboard->refreshData();
        s.window.layoutIfNeeded();
        s.settle(what);
        s.window.layoutIfNeeded();
        benchDrawFrame(*s.window.rootViewController()->view());
        cpu.add(benchThreadCpuMs() - c0);
        wall.add(benchMsSince(w0));
        if (sentCount() - before != 6)
            benchFailed(what, "the dashboard did not send six requests (" + std::to_string(sentCount() - before) + ")");

        // The same six requests alone, their replies read.
        int answered = 0;
        auto one = [&answered](auto&&...) { ++answered; };
        auto failed = [&](const std::string& message, const std::string&) { benchFailed(what, "a request failed: " + message); };
        CrmStatisticsSearchParam param;
        const double t0 = benchThreadCpuMs();
        const auto tw = BenchClock::now();
        CrmStatisticsDic::customerAndContactCreateCurveForCope({}, year, one, failed);
        CrmStatisticsDic::commentCreateCurveForCope({}, year, one, failed);
        CrmCustomerDic::customerStatusForParam(std::nullopt, one, failed);
        CrmStatisticsDic::opportunityFunnelForParam(Json::object(), one, failed);
        CrmStatisticsDic::contractCurveForParam(param, one, failed);
        CrmStatisticsDic::contractRecordCurveForParam(param, one, failed);
        if (!platform::RunLoop::main().runUntil([&] { return answered == 6; }, 60))
            benchFailed(what, "the six requests alone were not all answered");
        tripsCpu.add(benchThreadCpuMs() - t0);
        tripsWall.add(benchMsSince(tw));
    }
    std::printf("dashboard: refreshData to seven drawn tiles CPU %.3f ms (wall %.3f ms); the six round trips alone CPU "
                "%.3f ms (wall %.3f ms); medians of %d runs; load %s\n",
        cpu.median(), wall.median(), tripsCpu.median(), tripsWall.median(), kRuns, benchLoadAverage().c_str());
    reportGoal("the dashboard's refreshData to seven drawn tiles (wall)", wall.median(), 60, "ms");
}

constexpr const char* kFirstTapsFlag = "--first-taps";

// With `firstOnly` (a fresh process started by the one that reports) each
// tile is tapped once and its figure printed; otherwise each tile's first
// tap is the median over fresh processes and its warm taps are timed here.
void measureTaps(Screen& s, bool firstOnly)
{
    const char* what = "a dashboard tile's screen";
    const char* names[] = { "客户与联系人录入量", "跟进记录", "客户状态", "机会漏斗", "合同金额", "合同回款" };
    auto grid = s.dashboard->collectionView();
    std::map<std::string, std::vector<double>> fresh;
    if (!firstOnly)
        fresh = benchFiguresOfFreshProcesses(what, { kFirstTapsFlag }, { "first0", "first1", "first2", "first3", "first4", "first5" });
    for (int row = 0; row < 6; ++row) {
        BenchRuns cpu, wall;
        for (int run = 0; run < (firstOnly ? 1 : kRuns); ++run) {
            const double c0 = benchThreadCpuMs();
            const auto w0 = BenchClock::now();
            s.dashboard->didSelectItem(*grid, { 0, row });
            auto screen = s.navigation->topViewController();
            if (!screen || screen == s.dashboard)
                benchFailed(what, "the tile opened nothing");
            // Laid out, its chart made on the loop's next turn, drawn.
            s.window.layoutIfNeeded();
            platform::RunLoop::main().runOnce();
            auto view = screen->view();
            view->layoutIfNeeded();
            benchDrawFrame(*view);
            cpu.add(benchThreadCpuMs() - c0);
            wall.add(benchMsSince(w0));
            // Its loads go and come back before the next tap.
            s.settle(what);
            s.navigation->popToRootViewController(false);
            s.settle(what);
        }
        if (firstOnly) {
            std::printf("first%d %.4f\n", row, wall.first());
            continue;
        }
        const auto& firsts = fresh.at("first" + std::to_string(row));
        std::printf("dashboard: %s tapped to its first drawn frame: first CPU %.3f ms (wall %.3f ms) in this process, "
                    "wall in fresh processes",
            names[row], cpu.first(), wall.first());
        for (double ms : firsts)
            std::printf(" %.3f", ms);
        std::printf(" ms; warm CPU %.3f ms (wall %.3f ms); load %s\n", cpu.warmMedian(), wall.warmMedian(),
            benchLoadAverage().c_str());
        reportGoal(std::string("the ") + names[row] + " tile tapped to its screen's first frame, warm (wall)",
            wall.warmMedian(), 30, "ms");
        reportGoal(std::string("the ") + names[row] + " tile tapped to its screen's first frame, first (wall, median of "
                + std::to_string(firsts.size()) + " processes)",
            benchMedian(firsts), 30, "ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool firstTaps = argc > 1 && std::strcmp(argv[1], kFirstTapsFlag) == 0;
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::VirtualClock clock;
    BenchCrmService service;
    benchSignInCrm(service.fake);
    registerCrmStatisticsScreens();
    registerCrmCustomerScreens();
    const std::int64_t year = CrmStatisticsSearchParam().year();
    routeDashboard(service, year);

    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto dashboard = std::make_shared<CrmDashboardViewController>();
    Screen screen { clock, *window, platform::NavigationController::create(dashboard), dashboard };
    window->setRootViewController(screen.navigation);
    window->layoutIfNeeded();
    screen.settle("the dashboard's first showing");
    // The user sees the dashboard before tapping a tile: its first frame is
    // drawn, into the canvas the chart screens' frames then share, so a first
    // tap does not pay for a fresh canvas's pages.
    window->layoutIfNeeded();
    benchDrawFrame(*dashboard->view());
    measureTaps(screen, firstTaps);
    if (firstTaps) {
        window->setRootViewController(nullptr);
        return 0;
    }
    measureRefresh(service, screen, year);
    window->setRootViewController(nullptr);
    CrmCache::shared().removeAllMemoryObjects();

    measureDemoStatisticsRoutes();
    return 0;
}
