// The customer lists at the size large companies reach, against the fake
// service:
//  (a) a page of 20 arriving in a list that holds 200,000 (the reply read,
//      merged, the table reloaded, the rows in view laid out), against the
//      same page arriving in an empty list: at most 2 times, and under 16 ms;
//  (b) the customer search over a service holding 200,000: from its answer
//      of 20 to the rows drawn, under 10 ms, with one request for a burst
//      of keystrokes;
//  (c) the swipe view over 200,000 customers jumping to number 150,000: at
//      most five pages made, under 16 ms.
// A reply is held by the service until the clock starts, so what is timed
// is the reply's way through the client to the screen. Each figure is the
// median of the runs, in the main thread's processor time (where the reply
// is read and the screen made) with the wall time beside it.
#include "CrmCustomerListBench.h"

#include "BenchDisplay.h"
#include "BenchGoal.h"
#include "BenchCrmService.h"
#include "BenchCrmSignIn.h"
#include "BenchHeldReplies.h"
#include "BenchRuns.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerListViewController.h"
#include "crm/customers/CrmCustomerSearchViewController.h"
#include "crm/customers/CrmCustomerSlidingViewController.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "app/FakeServer.h"
#include "support/CrmCustomerWorld.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <algorithm>

namespace {

using testsupport::CrmCustomerWorld;
using testsupport::CrmRoutes;

constexpr std::size_t kCustomers = 200000;
constexpr std::size_t kPage = 20;
constexpr std::int64_t kJumpTo = 150000;
constexpr int kRuns = 7;
constexpr const char* kListPath = "customer/search/my";

using Service = BenchCrmService;

void show(platform::Window& window, const std::shared_ptr<platform::ViewController>& screen)
{
    window.setRootViewController(platform::NavigationController::create(screen));
    window.layoutIfNeeded();
}

void layoutTable(platform::ViewController& screen, platform::TableView& table)
{
    screen.view()->layoutIfNeeded();
    table.layoutIfNeeded();
}

void scrollToEnd(platform::TableView& table)
{
    table.layoutIfNeeded();
    table.setContentOffset({ 0, std::max(0.0, table.contentSize().height - table.bounds().height()) }, false);
    table.layoutIfNeeded();
}

void pageIntoLargeList(Service& service, platform::Window& window, const CrmCustomerList& everyone)
{
    const char* what = "a page into a list of 200,000 customers";
    // The same page of 20 answers every request: into the large list it is
    // the page after its last customer, into the empty one the first.
    const Json page = { { "items", CrmCustomerWorld::customers(kPage, 0, kCustomers) } };
    service.crm.answer("POST", kListPath,
        [&service, page](const CrmRoutes::Sent&) { return service.held.answer(CrmRoutes::success(page)); });
    BenchRuns largeCpu, largeWall, emptyCpu, emptyWall;
    for (int run = 0; run < kRuns; ++run) {
        // Into the empty list: the first page, which the screen asks for as
        // it loads.
        auto list = std::make_shared<CrmCustomerListViewController>();
        const auto& customers = *list->customers();
        const BenchReplyTime empty = benchTimedReply(
            service.held, [&] { show(window, list); }, [&] { return customers.size() == kPage; },
            [&] { layoutTable(*list, *list->tableView()); }, what);
        emptyCpu.add(empty.cpu);
        emptyWall.add(empty.wall);

        // Into the list of 200,000: scrolled to its end, where the list asks
        // for more by itself.
        list->setCustomers(everyone);
        list->tableView()->reloadData();
        list->tableView()->layoutIfNeeded();
        const BenchReplyTime large = benchTimedReply(
            service.held,
            [&] {
                scrollToEnd(*list->tableView());
                if (!list->isLoadingMore())
                    list->loadMore();
            }, [&] { return customers.size() == kCustomers + kPage; },
            [&] { layoutTable(*list, *list->tableView()); }, what);
        largeCpu.add(large.cpu);
        largeWall.add(large.wall);
        window.setRootViewController(nullptr);
    }
    std::printf("a page of %zu into a list of %zu: CPU %.2f ms (wall %.2f ms); into an empty list CPU %.2f ms (wall "
                "%.2f ms); load %s\n",
        kPage, kCustomers, largeCpu.median(), largeWall.median(), emptyCpu.median(), emptyWall.median(),
        benchLoadAverage().c_str());
    reportGoal("a page into a list of 200,000 customers, times the same page into an empty list (CPU)",
        largeCpu.median() / emptyCpu.median(), 2, "x");
    reportGoal("a page into a list of 200,000 customers, reply to rows laid out (CPU)", largeCpu.median(), 16, "ms");
}

// The service's name search over `count` customers, as the world's route
// answers it: names holding "item", paged by "offset" and "limit".
Json searchPage(const Json& body, std::size_t count)
{
    const std::string term = body.is_object() ? body.value("item", std::string()) : std::string();
    const auto offset = static_cast<std::size_t>(body.is_object() ? body.value("offset", 0) : 0);
    const auto limit = static_cast<std::size_t>(body.is_object() ? body.value("limit", 20) : 20);
    Json items = Json::array();
    std::size_t matched = 0;
    for (std::size_t i = 0; i < count && items.size() < limit; ++i) {
        const auto name = CrmCustomerWorld::customer(i, 0).value("name", std::string());
        if (!term.empty() && name.find(term) == std::string::npos)
            continue;
        if (matched++ >= offset)
            items.push_back(CrmCustomerWorld::customer(i, 0));
    }
    return { { "items", items } };
}

void searchOverLargeService(Service& service, platform::Window& window)
{
    const char* what = "the customer search over 200,000";
    testsupport::VirtualClock clock;
    service.crm.answer("POST", kListPath, [&service](const CrmRoutes::Sent& sent) {
        return service.held.answer(CrmRoutes::success(searchPage(sent.body(), kCustomers)));
    });
    BenchRuns cpu, wall, requests;
    for (int run = 0; run < kRuns; ++run) {
        auto search = std::make_shared<CrmCustomerSearchViewController>();
        show(window, search);
        auto bar = search->navigationSearchBar();
        if (!bar)
            benchFailed(what, "the search screen has no search bar");
        const auto& customers = *search->customers();
        const int before = service.held.received();
        // A burst of keystrokes, each well inside the pause.
        const std::string term = "客户1" + std::to_string(100 + run);
        const BenchReplyTime t = benchTimedReply(
            service.held,
            [&] {
                for (std::size_t end : { std::size_t(3), std::size_t(7), term.size() }) {
                    search->searchBarTextDidChange(*bar, term.substr(0, end));
                    clock.advance(CrmCustomerSearchViewController::kSearchPause / 3);
                }
                clock.advance(CrmCustomerSearchViewController::kSearchPause * 1.2);
            },
            [&] { return customers.size() == kPage; },
            [&] {
                layoutTable(*search, *search->tableView());
                window.layoutIfNeeded();
                benchDrawFrame(window);
            },
            what);
        cpu.add(t.cpu);
        wall.add(t.wall);
        clock.advance(CrmCustomerSearchViewController::kSearchPause * 2);
        testsupport::runUntil([] { return false; }, 0.02);
        requests.add(service.held.received() - before);
        window.setRootViewController(nullptr);
    }
    std::printf("customer search over %zu: answer of %zu to rows drawn CPU %.2f ms (wall %.2f ms), %.0f request(s) per "
                "burst of keystrokes; load %s\n",
        kCustomers, kPage, cpu.median(), wall.median(), requests.median(), benchLoadAverage().c_str());
    reportGoal("customer search over 200,000: answer of 20 to rows drawn (CPU)", cpu.median(), 10, "ms");
    reportGoal("customer search: requests per burst of keystrokes", requests.median(), 1, "");
}

void jumpInSwipeView(platform::Window& window, const CrmCustomerList& everyone)
{
    const char* what = "the swipe view over 200,000 customers";
    auto customers = std::make_shared<CrmCustomerList>(everyone);
    BenchRuns cpu, wall, pages;
    for (int run = 0; run < kRuns; ++run) {
        auto sliding = CrmCustomerSlidingViewController::controllerForCusomters(customers, 0, nullptr);
        show(window, sliding);
        benchDrawFrame(window);
        const auto built = sliding->pagesBuilt();
        const double startCpu = benchThreadCpuMs();
        const auto start = BenchClock::now();
        sliding->scrollToPage(kJumpTo, false);
        window.layoutIfNeeded();
        benchDrawFrame(window);
        cpu.add(benchThreadCpuMs() - startCpu);
        wall.add(benchMsSince(start));
        pages.add(static_cast<double>(sliding->pagesBuilt() - built));
        if (!sliding->childViewControllerForIndex(kJumpTo))
            benchFailed(what, "the page jumped to was not made");
        window.setRootViewController(nullptr);
    }
    std::printf("swipe view over %zu customers, jump to %lld: CPU %.2f ms (wall %.2f ms), %.0f pages made; load %s\n",
        kCustomers, static_cast<long long>(kJumpTo), cpu.median(), wall.median(), pages.median(),
        benchLoadAverage().c_str());
    reportGoal("swipe view over 200,000 customers: a jump to 150,000, drawn (CPU)", cpu.median(), 16, "ms");
    reportGoal("swipe view over 200,000 customers: pages made by a jump", pages.median(), 5, "");
}

} // namespace

void measureCustomerLists()
{
    platform::RunLoop::main().bindToCurrentThread();
    Service service;
    benchSignInCrm(service.fake);
    registerCrmCustomerScreens();
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();

    CrmCustomerList everyone;
    everyone.reserve(kCustomers);
    for (std::size_t i = 0; i < kCustomers; ++i)
        everyone.push_back(std::make_shared<CrmCustomer>(CrmCustomerWorld::customer(i, 0)));

    pageIntoLargeList(service, *window, everyone);
    searchOverLargeService(service, *window);
    jumpInSwipeView(*window, everyone);
    window->setRootViewController(nullptr);
    CrmCache::shared().removeAllMemoryObjects();
}
