// The open-sea list at the length paging reaches, against the fake service:
//  (a) the 500th page of 20 arriving (the list holding 9,980 customers),
//      against the first page arriving in the empty list: at most 2 times;
//  (b) a customer claimed elsewhere leaving that list (found by its id, the
//      table reloaded and laid out): under 1 ms.
// A reply is held by the service until the clock starts, so what is timed
// is the reply's way through the client to the screen. Each figure is the
// median of the runs, in the main thread's processor time with the wall
// time beside it.
#include "BenchDisplay.h"
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchCrmService.h"
#include "BenchHeldReplies.h"
#include "BenchRuns.h"

#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmOpenseaListController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>

namespace {

using testsupport::CrmRoutes;

constexpr std::int64_t kPage = 20;
constexpr std::int64_t kHeldPages = 499;
constexpr int kRuns = 7;
constexpr const char* kPagePath = "opensea/customer/grouplist";

using Service = BenchCrmService;

// The page at an offset: customers numbered from it, in sea 1.
Json pageAt(std::int64_t offset)
{
    Json items = Json::array();
    for (std::int64_t i = offset; i < offset + kPage; ++i)
        items.push_back({ { "id", 100000 + i }, { "name", "公海客户" + std::to_string(i) }, { "openseaId", "1" },
            { "openseaName", "华东公海" }, { "createdAt", 1700000000000LL - i * 60000 },
            { "updatedAt", 1700000000000LL - i * 30000 } });
    return { { "items", items }, { "operations", Json::array({ "CUSTOMER_ACCESS" }) } };
}

void layout(platform::Window& window, CrmOpenseaListController& list)
{
    window.layoutIfNeeded();
    list.view()->layoutIfNeeded();
    list.tableView()->layoutIfNeeded();
}

void measure(Service& service, platform::Window& window)
{
    const char* what = "the open-sea list's pages";
    service.crm.route("GET", "opensea", CrmRoutes::success({ { "items", Json::array({ { { "id", "1" }, { "name", "华东公海" } } }) } }));
    service.crm.answer("POST", kPagePath, [&service](const CrmRoutes::Sent& sent) {
        return service.held.answer(CrmRoutes::success(pageAt(sent.body().value("offset", std::int64_t(0)))));
    });
    BenchRuns firstCpu, firstWall;
    std::shared_ptr<CrmOpenseaListController> list;
    for (int run = 0; run < kRuns; ++run) {
        window.setRootViewController(nullptr);
        list = std::make_shared<CrmOpenseaListController>();
        const BenchReplyTime t = benchTimedReply(
            service.held, [&] { window.setRootViewController(platform::NavigationController::create(list)); },
            [&] { return list->openSeaCustomers().size() == std::size_t(kPage); }, [&] { layout(window, *list); }, what);
        firstCpu.add(t.cpu);
        firstWall.add(t.wall);
    }
    // The list of the last run pages on to its 499th page.
    for (std::int64_t page = 1; page < kHeldPages; ++page) {
        list->loadOpenSeaCustomers();
        const auto want = std::size_t((page + 1) * kPage);
        if (!platform::RunLoop::main().runUntil([&] { return list->openSeaCustomers().size() == want; }, 60))
            benchFailed(what, "a page never arrived");
    }
    layout(window, *list);
    BenchRuns laterCpu, laterWall;
    for (int run = 0; run < kRuns; ++run) {
        const auto want = list->openSeaCustomers().size() + std::size_t(kPage);
        const BenchReplyTime t = benchTimedReply(
            service.held, [&] { list->loadOpenSeaCustomers(); },
            [&] { return list->openSeaCustomers().size() == want; }, [&] { layout(window, *list); }, what);
        laterCpu.add(t.cpu);
        laterWall.add(t.wall);
    }
    std::printf("open seas: page %lld of %lld arriving CPU %.3f ms (wall %.3f ms); the first page CPU %.3f ms (wall "
                "%.3f ms); load %s\n",
        static_cast<long long>(kHeldPages + 1), static_cast<long long>(kPage), laterCpu.median(), laterWall.median(),
        firstCpu.median(), firstWall.median(), benchLoadAverage().c_str());
    reportGoal("the 500th open-sea page, times the first page (CPU)", laterCpu.median() / firstCpu.median(), 2, "x");

    // Customers from the middle of the list leave it one after another.
    BenchRuns removeCpu, removeWall;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (int run = 0; run < kRuns; ++run) {
        const auto before = list->openSeaCustomers().size();
        const auto id = list->openSeaCustomers()[before / 2]->customerId().value_or(0);
        const double cpu = benchThreadCpuMs();
        const auto start = BenchClock::now();
        center.post(CrmOpenseaListController::kCustomerMoveToOpenSea, nullptr, Json { { "customerId", id } });
        layout(window, *list);
        removeCpu.add(benchThreadCpuMs() - cpu);
        removeWall.add(benchMsSince(start));
        if (list->openSeaCustomers().size() != before - 1)
            benchFailed(what, "the customer did not leave the list");
    }
    std::printf("open seas: a customer leaving a list of %zu CPU %.3f ms (wall %.3f ms); load %s\n",
        list->openSeaCustomers().size(), removeCpu.median(), removeWall.median(), benchLoadAverage().c_str());
    reportGoal("a customer leaving the open-sea list of 10,000 by its id (CPU)", removeCpu.median(), 1, "ms");
    window.setRootViewController(nullptr);
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    Service service;
    benchSignInCrm(service.fake);
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    measure(service, *window);
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
