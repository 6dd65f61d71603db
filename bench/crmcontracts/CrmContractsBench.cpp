// The contract list against the fake service:
//  (a) a customer's 500 contracts, from the reply to the first screen of rows
//      laid out, against parsing the same reply into JSON alone: at most 3
//      times, and under 16 ms beyond the parse;
//  (b) the 500th page of 20 of the user's contracts arriving (the list
//      holding 9,980): within a frame, 16 ms (the first page arriving, under
//      a millisecond, is printed beside it: a multiple of so small a time
//      says nothing the user feels);
//  (c) the row texts of 500 contracts (paid and receivable money texts and
//      the paid share): under 2 ms.
// A reply is held by the service until the clock starts, so what is timed is
// the reply's way through the client to the screen. Each figure is the
// median of the runs, in the main thread's processor time with the wall time
// beside it.
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchHeldReplies.h"
#include "BenchRuns.h"

#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmCache.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractCell.h"
#include "crm/sales/CrmContractMoney.h"
#include "crm/sales/CrmContractViewController.h"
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
// Pages in the list before the timed loads: 499 * 20 = 9,980 rows, so the first timed load brings
// page 500.
constexpr std::int64_t kHeldPages = 499;
constexpr int kRuns = 7;

// The members' order matters: crm is built from fake, so fake has to be declared first, and it is
// also destroyed after crm.
struct Service {
    testsupport::FakeRestService fake;
    CrmRoutes crm { fake };
    BenchHeldReplies held;
};

// A contract made from its index alone, so the same i gives the same row in every run. Ids start
// above the 32-bit range, and each step in i moves the signing date back one day (86,400,000 ms)
// and changes the amounts: i = 1 has 1,012.29 paid of 100,037.5.
Json contractAt(std::int64_t i)
{
    return { { "id", 3000000000LL + i }, { "name", "合同" + std::to_string(i) }, { "customerId", 7005 },
        { "customerName", "苏州博远光电股份有限公司" }, { "totalAmount", 100000 + i * 37.5 },
        { "paidAmount", 1000 + i * 12.29 }, { "discount", 9.5 }, { "payType", i % 7 },
        { "signedDate", std::to_string(1700000000000LL - i * 86400000) }, { "customerOwnerIdInfo", { { "fullname", "王小明" } } },
        { "operations", { "CONTRACT_ACCESS", "CONTRACT_EDIT", "CONTRACT_DELETE" } } };
}

// The contracts have no end: any offset yields a full count of rows, which the waits for exact
// list sizes in measurePaging depend on.
Json contractsFrom(std::int64_t offset, std::int64_t count)
{
    Json items = Json::array();
    for (std::int64_t i = offset; i < offset + count; ++i)
        items.push_back(contractAt(i));
    return items;
}

// The finishing step handed to benchTimedReply. It lays the rows out without drawing a frame, so
// drawing is no part of these figures.
void layout(platform::Window& window, CrmContractViewController& list)
{
    window.layoutIfNeeded();
    list.view()->layoutIfNeeded();
    list.tableView()->layoutIfNeeded();
}

void measureCustomerFeed(Service& service, platform::Window& window)
{
    const char* what = "a customer's 500 contracts";
    const Json data = { { "items", contractsFrom(0, 500) },
        { "operations", { "CONTRACT_ACCESS", "CONTRACT_CREATE" } } };
    // Dumped once, outside the runs, so that the comparison below times the parse and not the
    // making of the text.
    const std::string replyText = Json { { "status", "0" }, { "data", data } }.dump();
    // The handler keeps its own copy of data and so does not lean on this function's locals;
    // service is held by reference and lives until the end of main.
    service.crm.answer("GET", "contract/feed/customer/7005",
        [&service, data](const CrmRoutes::Sent&) { return service.held.answer(CrmRoutes::success(data)); });
    BenchRuns screenCpu, screenWall, parseCpu;
    for (int run = 0; run < kRuns; ++run) {
        window.setRootViewController(nullptr);
        auto list = std::make_shared<CrmContractViewController>();
        // The id has to match the 7005 in the route above. Customer and mode are set before the
        // list goes on the window, as putting it there is what starts the awaited request.
        list->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7005 }, { "name", "博远光电" } }));
        list->setMode(0);
        const BenchReplyTime t = benchTimedReply(
            service.held, [&] { window.setRootViewController(platform::NavigationController::create(list)); },
            [&] { return list->contracts().size() == 500u; }, [&] { layout(window, *list); }, what);
        screenCpu.add(t.cpu);
        screenWall.add(t.wall);
        // Parsing takes its turn after each screen, so a change in the machine's load falls on
        // both medians and not on one side of the ratio.
        const double cpu = benchThreadCpuMs();
        const Json parsed = Json::parse(replyText);
        parseCpu.add(benchThreadCpuMs() - cpu);
        if (!parsed.is_object())
            benchFailed(what, "the reply did not parse");
    }
    std::printf("contracts: a customer's 500 to the first screen CPU %.3f ms (wall %.3f ms); parsing the reply alone "
                "CPU %.3f ms; load %s\n",
        screenCpu.median(), screenWall.median(), parseCpu.median(), benchLoadAverage().c_str());
    // Two goals, because either alone can mislead: a parse of 10 ms and a screen of 28 ms make 2.8
    // times, within the first goal, yet 18 ms beyond the parse, over the second. Both are worked
    // out from the medians, not run by run.
    reportGoal("a customer's 500 contracts on screen, times parsing the reply (CPU)",
        screenCpu.median() / parseCpu.median(), 3, "x");
    reportGoal("a customer's 500 contracts on screen, beyond parsing the reply (CPU)",
        screenCpu.median() - parseCpu.median(), 16, "ms");
    window.setRootViewController(nullptr);
}

void measurePaging(Service& service, platform::Window& window)
{
    const char* what = "the contract list's pages";
    // The page returned follows the request's offset, with 0 when there is none, and is kPage long
    // whatever else the request asks for.
    service.crm.answer("POST", "contract/search/my", [&service](const CrmRoutes::Sent& sent) {
        const auto offset = sent.body().value("offset", std::int64_t(0));
        return service.held.answer(CrmRoutes::success({ { "items", contractsFrom(offset, kPage) } }));
    });
    BenchRuns firstCpu, firstWall;
    // Declared outside the loop so that the last run's list, holding its first page, goes on to be
    // filled below.
    std::shared_ptr<CrmContractViewController> list;
    for (int run = 0; run < kRuns; ++run) {
        window.setRootViewController(nullptr);
        list = std::make_shared<CrmContractViewController>();
        const BenchReplyTime t = benchTimedReply(
            service.held, [&] { window.setRootViewController(platform::NavigationController::create(list)); },
            [&] { return list->contracts().size() == std::size_t(kPage); }, [&] { layout(window, *list); }, what);
        firstCpu.add(t.cpu);
        firstWall.add(t.wall);
    }
    // Untimed filling, one page at a time, each awaited before the next is asked for. Page 1 waits
    // for 40 rows and page 498 for 9,980. The sizes must match exactly: a page adding too many or
    // too few rows ends in the failure below.
    for (std::int64_t page = 1; page < kHeldPages; ++page) {
        const auto want = std::size_t((page + 1) * kPage);
        list->loadData();
        if (!platform::RunLoop::main().runUntil([&] { return list->contracts().size() == want; }, 60))
            benchFailed(what, "a page never arrived");
    }
    // Lays out what the filling left pending, which would otherwise be charged to the first timed
    // page.
    layout(window, *list);
    BenchRuns laterCpu, laterWall;
    for (int run = 0; run < kRuns; ++run) {
        // Taken afresh in each run because the list keeps growing: 10,000 rows after the first
        // run, 10,120 after the seventh.
        const auto want = list->contracts().size() + std::size_t(kPage);
        const BenchReplyTime t = benchTimedReply(
            service.held, [&] { list->loadData(); }, [&] { return list->contracts().size() == want; },
            [&] { layout(window, *list); }, what);
        laterCpu.add(t.cpu);
        laterWall.add(t.wall);
    }
    // The two numbers in "page 500 of 20" are the page and its rows, not a count of pages. The
    // ratio to the first page is printed without a goal.
    std::printf("contracts: page %lld of %lld arriving CPU %.3f ms (wall %.3f ms); the first page CPU %.3f ms (wall "
                "%.3f ms), %.2fx; load %s\n",
        static_cast<long long>(kHeldPages + 1), static_cast<long long>(kPage), laterCpu.median(), laterWall.median(),
        firstCpu.median(), firstWall.median(), laterCpu.median() / firstCpu.median(), benchLoadAverage().c_str());
    reportGoal("the 500th contract page arriving (CPU)", laterCpu.median(), 16, "ms");
    window.setRootViewController(nullptr);
}

void measureRowTexts()
{
    // Built before the clock starts, so reading the contracts from JSON is not counted with their
    // texts.
    std::vector<std::shared_ptr<CrmContract>> contracts;
    for (std::int64_t i = 0; i < 500; ++i)
        contracts.push_back(std::make_shared<CrmContract>(contractAt(i)));
    BenchRuns cpu;
    // Summed over all the runs and printed, which keeps the texts in use so that the optimizer
    // cannot drop the work being timed.
    std::size_t length = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double start = benchThreadCpuMs();
        for (const auto& contract : contracts) {
            length += CrmContractCell::amountText(*contract).size();
            length += crmmoney::paidShareText(crmmoney::paidShare(contract->paidCents(), contract->totalAmount().cents)).size();
        }
        cpu.add(benchThreadCpuMs() - start);
    }
    std::printf("contracts: row texts of 500 CPU %.3f ms (%zu characters); load %s\n", cpu.median(), length,
        benchLoadAverage().c_str());
    reportGoal("the row texts of 500 contracts (CPU)", cpu.median(), 2, "ms");
}

} // namespace

int main()
{
    // Writing to a connection the other end has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    // Comes before any screen or request, since the waits below run this loop on the main thread,
    // whose processor time is measured.
    platform::RunLoop::main().bindToCurrentThread();
    Service service;
    benchSignInCrm(service.fake);
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    measureCustomerFeed(service, *window);
    measurePaging(service, *window);
    measureRowTexts();
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
