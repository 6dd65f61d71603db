// The duplicate check against a service holding 200,000 customers: from the
// answer of 20 matches, each name marked where it matched, to the rows drawn
// with their highlighted names, under 10 ms; and one request for a burst of
// keystrokes. The reply is held by the service until the clock starts, so
// what is timed is its way through the client to the screen; the figure is
// the median of the runs in the main thread's processor time, with the wall
// time beside it.
#include "BenchDisplay.h"
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchCrmService.h"
#include "BenchHeldReplies.h"
#include "BenchRuns.h"

#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCheckViewController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/CrmCustomerWorld.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::CrmCustomerWorld;
using testsupport::CrmRoutes;

constexpr std::size_t kCustomers = 200000;
constexpr std::size_t kPage = 20;
constexpr int kRuns = 9;
constexpr const char* kCheckPath = "customer/search/company/all";

using Service = BenchCrmService;

// The service's company-wide search: names holding "item", each match
// marked "<hl>…</hl>", paged by "offset" and "limit". The names are made
// once; the service's own time is outside what is measured.
Json checkPage(const std::vector<std::string>& names, const Json& body)
{
    const std::string term = body.is_object() ? body.value("item", std::string()) : std::string();
    const auto offset = static_cast<std::size_t>(body.is_object() ? body.value("offset", 0) : 0);
    const auto limit = static_cast<std::size_t>(body.is_object() ? body.value("limit", 20) : 20);
    Json items = Json::array();
    std::size_t matched = 0;
    for (std::size_t i = 0; i < names.size() && items.size() < limit && !term.empty(); ++i) {
        const auto at = names[i].find(term);
        if (at == std::string::npos || matched++ < offset)
            continue;
        Json customer = CrmCustomerWorld::customer(i, 0);
        customer["name"] = names[i].substr(0, at) + "<hl>" + term + "</hl>" + names[i].substr(at + term.size())
            + " & <分公司>";
        items.push_back(std::move(customer));
    }
    return { { "items", items } };
}

void checkAgainstLargeService(Service& service, platform::Window& window)
{
    const char* what = "the duplicate check over 200,000";
    testsupport::VirtualClock clock;
    std::vector<std::string> names;
    names.reserve(kCustomers);
    for (std::size_t i = 0; i < kCustomers; ++i)
        names.push_back(CrmCustomerWorld::customer(i, 0).value("name", std::string()));
    service.crm.answer("POST", kCheckPath, [&service, &names](const CrmRoutes::Sent& sent) {
        return service.held.answer(CrmRoutes::success(checkPage(names, sent.body())));
    });
    BenchRuns cpu, wall, requests;
    for (int run = 0; run < kRuns; ++run) {
        auto check = std::make_shared<CrmCustomerCheckViewController>();
        window.setRootViewController(platform::NavigationController::create(check));
        window.layoutIfNeeded();
        auto bar = check->searchBar();
        if (!bar)
            benchFailed(what, "the check has no search bar");
        const int before = service.held.received();
        const std::string term = "客户1" + std::to_string(100 + run);
        const BenchReplyTime t = benchTimedReply(
            service.held,
            [&] {
                // A burst of keystrokes, each well inside the quiet delay.
                for (std::size_t end : { std::size_t(3), std::size_t(7), term.size() }) {
                    check->searchBarTextDidChange(*bar, term.substr(0, end));
                    clock.advance(CrmCustomerCheckViewController::kSearchDelay / 3);
                }
                clock.advance(CrmCustomerCheckViewController::kSearchDelay * 1.2);
            },
            [&] { return check->customers().size() == kPage; },
            [&] {
                check->view()->layoutIfNeeded();
                check->tableView()->layoutIfNeeded();
                window.layoutIfNeeded();
                benchDrawFrame(window);
            },
            what);
        if (check->tableView()->visibleCells().empty())
            benchFailed(what, "no row was shown");
        cpu.add(t.cpu);
        wall.add(t.wall);
        clock.advance(CrmCustomerCheckViewController::kSearchDelay * 2);
        testsupport::runUntil([] { return false; }, 0.02);
        requests.add(service.held.received() - before);
        window.setRootViewController(nullptr);
    }
    std::printf("duplicate check over %zu: answer of %zu marked names to rows drawn CPU %.2f ms (wall %.2f ms), %.0f "
                "request(s) per burst of keystrokes; load %s\n",
        kCustomers, kPage, cpu.median(), wall.median(), requests.median(), benchLoadAverage().c_str());
    reportGoal("duplicate check over 200,000: answer of 20 to highlighted rows drawn (CPU)", cpu.median(), 10, "ms");
    reportGoal("duplicate check: requests per burst of keystrokes", requests.median(), 1, "");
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
    checkAgainstLargeService(service, *window);
    window->setRootViewController(nullptr);
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
