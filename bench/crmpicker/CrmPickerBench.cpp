// The customer picker at the size large companies reach: ten customers
// chosen, the last page (number 10,000) of a 200,000-customer list arriving
// in a picker that already holds the 9,999 pages before it, against page 1
// arriving in a new picker. Goal: at most 1.5 times page 1, and under 16 ms.
// The reply is held by the fake service until the clock starts, so what is
// timed is the reply's way through the client to the rows laid out, ticks
// included. Each figure is the median of the runs, in the main thread's
// processor time, the wall time beside it.
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchHeldReplies.h"
#include "BenchRuns.h"
#include "BenchTime.h"

#include "crm/customers/CrmChooseCustomerController.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/CrmCustomerWorld.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

using testsupport::CrmCustomerWorld;
using testsupport::CrmRoutes;
using CustomerList = std::vector<std::shared_ptr<CrmCustomer>>;

constexpr std::size_t kCustomers = 200000;
constexpr std::size_t kPage = 20;
constexpr std::size_t kChosen = 10;
constexpr int kRuns = 7;
constexpr const char* kListPath = "customer/search/my";

struct Delegate : CrmChooseCustomerDelegate {
    bool chooseCustomerAllowMultipleSelection() override { return true; }
    void chooseCustomerEnding(const CustomerList&) override { }
};

void layout(platform::Window& window, CrmChooseCustomerController& picker)
{
    window.layoutIfNeeded();
    picker.view()->layoutIfNeeded();
    picker.tableView()->layoutIfNeeded();
}

void scrollToEnd(platform::TableView& table)
{
    table.layoutIfNeeded();
    table.setContentOffset({ 0, std::max(0.0, table.contentSize().height - table.bounds().height()) }, false);
    table.layoutIfNeeded();
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    testsupport::FakeRestService fake;
    CrmRoutes crm { fake };
    BenchHeldReplies held;
    benchSignInCrm(fake);
    registerCrmCustomerScreens();
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();

    // The pages before the last, as the picker would have merged them, and
    // ten chosen customers spread over the whole list (two on the last page).
    CustomerList before;
    before.reserve(kCustomers - kPage);
    for (std::size_t i = 0; i < kCustomers - kPage; ++i)
        before.push_back(std::make_shared<CrmCustomer>(CrmCustomerWorld::customer(i, 0)));
    CustomerList chosen;
    for (std::size_t k = 0; k < kChosen; ++k) {
        const std::size_t index = k < 2 ? kCustomers - 1 - k * 7 : k * (kCustomers / kChosen) + 11;
        chosen.push_back(std::make_shared<CrmCustomer>(CrmCustomerWorld::customer(index, 0)));
    }
    // Every request is answered with the page its offset asks for.
    crm.answer("POST", kListPath, [&held](const CrmRoutes::Sent& sent) {
        const auto offset = static_cast<std::size_t>(sent.body().value("offset", 0));
        return held.answer(CrmRoutes::success({ { "items", CrmCustomerWorld::customers(kPage, 0, offset) } }));
    });
    auto delegate = std::make_shared<Delegate>();
    const char* what = "the customer picker's last page of 200,000";
    BenchRuns firstCpu, firstWall, lastCpu, lastWall;
    for (int run = 0; run < kRuns; ++run) {
        auto picker = CrmChooseCustomerController::controllerForSelectedCustomers(chosen);
        picker->setDelegate(delegate);
        const auto& rows = *picker->customers();
        const BenchReplyTime first = benchTimedReply(
            held, [&] { window->setRootViewController(platform::NavigationController::create(picker)); },
            [&] { return rows.size() == kPage + kChosen; }, [&] { layout(*window, *picker); }, what);
        firstCpu.add(first.cpu);
        firstWall.add(first.wall);

        // The picker as it stands after 9,999 pages. Scrolling to its end
        // is what asks for the last page, so it is the request held; the
        // rows arriving below keep the table where it is, as they do for
        // the user (scrolling on would ask for a page after the last one).
        picker->processData(before, 0);
        const std::size_t held9999 = rows.size();
        const BenchReplyTime last = benchTimedReply(
            held,
            [&] {
                scrollToEnd(*picker->tableView());
                picker->loadMore();
            },
            [&] { return rows.size() > held9999; }, [&] { layout(*window, *picker); }, what);
        lastCpu.add(last.cpu);
        lastWall.add(last.wall);
        // Each customer once: the chosen ones head the list, the pages
        // follow without them.
        if (rows.size() != kCustomers)
            benchFailed(what, "the last page did not join the list whole, each customer once");
        window->setRootViewController(nullptr);
    }
    std::printf("customer picker, %zu chosen: page 10,000 of %zu CPU %.2f ms (wall %.2f ms); page 1 CPU %.2f ms (wall "
                "%.2f ms); load %s\n",
        kChosen, kCustomers, lastCpu.median(), lastWall.median(), firstCpu.median(), firstWall.median(),
        benchLoadAverage().c_str());
    reportGoal("customer picker with 10 chosen: page 10,000 of 200,000, times page 1 (CPU)",
        lastCpu.median() / firstCpu.median(), 1.5, "x");
    reportGoal("customer picker with 10 chosen: page 10,000 of 200,000, reply to rows laid out (CPU)", lastCpu.median(),
        16, "ms");
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
