// The customer detail's timeline against the fake service:
//  (a) opening a customer: the first page of 20 follow-ups (every kind of
//      row, pictures and files) from the held reply to the first screen of
//      rows laid out: under 16 ms (parsing the same reply's text into JSON
//      alone, a few hundredths of a millisecond, is printed beside it: a
//      multiple of so small a time says nothing the user feels);
//  (b) the 100th page of a 2,000-row timeline, reply to rows laid out,
//      against the first page into an empty timeline: at most 1.5 times.
// A reply is held by the service until the clock starts, so what is timed
// is the reply's way through the client to the screen. Each figure is the
// median of the runs in the main thread's processor time (where the reply
// is read and the screen made), with the wall time beside it.
#include "BenchCrmSignIn.h"
#include "BenchGoal.h"
#include "BenchCrmService.h"
#include "BenchHeldReplies.h"
#include "BenchRuns.h"
#include "BenchTiming.h"

#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

using testsupport::CrmRoutes;

constexpr std::int64_t kCustomer = 7005;
constexpr int kPage = 20;
constexpr int kRows = 2000;
constexpr int kRuns = 9;
const std::string kFeed = "followup/feed/customer/7005";

// One follow-up of each kind in turn: notes with text, pictures or files,
// and the four linked work objects.
Json followUp(int id)
{
    const std::int64_t created = (1700000000LL - id * 600) * 1000;
    Json item = { { "id", id }, { "customerId", kCustomer }, { "createdAt", created }, { "likeCount", id % 4 },
        { "replyCount", id % 3 }, { "createdByIdInfo", { { "fullname", "王小明" }, { "avatar", "http://demo/a/1001" } } } };
    switch (id % 7) {
    case 0:
        item["type"] = 0;
        item["content"] = "上午拜访了客户的采购部，对方对第二期的报价还有疑问，约了下周三再谈。" + std::to_string(id);
        break;
    case 1:
        item["type"] = 1;
        item["content"] = "机会推进到谈判阶段";
        item["attachment"] = "http://demo/p/1,http://demo/p/2,http://demo/p/3,http://demo/p/4,http://demo/p/5";
        break;
    case 2:
        item["type"] = 0;
        item["content"] = "";
        item["newAttachments"] = Json::array({ { { "id", "f1" }, { "name", "报价单.xlsx" } }, { { "id", "f2" }, { "name", "合同.pdf" } } });
        break;
    case 3:
        item["type"] = 10;
        item["content"] = Json({ { "title", "拜访" }, { "poi", "博远光电" }, { "place", "苏州工业园区星湖街 328 号" } }).dump();
        break;
    case 4:
        item["type"] = 11;
        item["content"] = Json({ { "title", "周报" }, { "content", "本周跟进三家客户，完成一份方案。" } }).dump();
        break;
    case 5:
        item["type"] = 12;
        item["content"] = Json({ { "title", "准备演示" }, { "principalIds", { "1001", "1002" } }, { "dueDate", created } }).dump();
        break;
    default:
        item["type"] = 13;
        item["content"] = Json({ { "content", "产品演示会" }, { "startAt", created }, { "endAt", created + 3600000 } }).dump();
        break;
    }
    return item;
}

Json pageData(int offset)
{
    Json items = Json::array();
    for (int i = offset; i < offset + kPage && i < kRows + kPage; ++i)
        items.push_back(followUp(i + 1));
    return { { "items", items }, { "operations", { "COMMENT_ENTER", "COMMENT_CREATE" } } };
}

using Service = BenchCrmService;

std::shared_ptr<CrmCustomer> customer()
{
    return std::make_shared<CrmCustomer>(Json { { "id", kCustomer }, { "name", "苏州博远光电股份有限公司" },
        { "operations", { "CUSTOMER_ACCESS", "COMMENT_ENTER", "COMMENT_CREATE" } } });
}

void layoutRows(CrmCustomerDetailController& detail)
{
    detail.view()->layoutIfNeeded();
    detail.tableView()->layoutIfNeeded();
}

std::shared_ptr<CrmCustomerDetailController> show(platform::Window& window)
{
    auto detail = CrmCustomerDetailController::controllerWithCustomer(customer(), false);
    window.setRootViewController(platform::NavigationController::create(detail));
    window.layoutIfNeeded();
    return detail;
}

// Whether the page asked for has landed and its rows are held. The row
// count alone does not tell: a screen opens with the stored page in place
// of an empty list, and a page in flight takes no second request.
bool pageLanded(const CrmCustomerDetailController& detail, std::size_t rows)
{
    return !detail.isLoadingComments() && detail.comments().size() == rows;
}

// A customer opened for the first time: nothing stored stands in for the
// rows, so what shows is the reply's page.
BenchReplyTime firstPage(Service& service, platform::Window& window, std::shared_ptr<CrmCustomerDetailController>& detail,
                         const char* what)
{
    LocalCache::instance().removeCrmCommentForCustomerId(kCustomer);
    return benchTimedReply(
        service.held, [&] { detail = show(window); }, [&] { return pageLanded(*detail, kPage); },
        [&] { layoutRows(*detail); }, what);
}

void openingACustomer(Service& service, platform::Window& window)
{
    const char* what = "opening a customer";
    // The very text the service sends for the first page.
    const std::string replyText = CrmRoutes::success(pageData(0)).body;
    BenchRuns cpu, wall;
    for (int run = 0; run < kRuns; ++run) {
        std::shared_ptr<CrmCustomerDetailController> detail;
        const auto t = firstPage(service, window, detail, what);
        if (detail->tableView()->visibleCells().empty())
            benchFailed(what, "no row was laid out");
        cpu.add(t.cpu);
        wall.add(t.wall);
        window.setRootViewController(nullptr);
    }
    const double parse = medianThreadMs([&] {
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(Json::parse(replyText));
    }, kRuns) / 20;
    std::printf("opening a customer: first page of %d to rows laid out CPU %.2f ms (wall %.2f ms); parsing the reply "
                "%.3f ms, %.1fx; load %s\n",
        kPage, cpu.median(), wall.median(), parse, cpu.median() / parse, benchLoadAverage().c_str());
    reportGoal("opening a customer: the first page's reply to rows laid out (CPU)", cpu.median(), 16, "ms");
}

void hundredthPage(Service& service, platform::Window& window)
{
    const char* what = "the 100th page of a timeline";
    BenchRuns firstCpu, lastCpu, lastWall;
    for (int run = 0; run < 5; ++run) {
        std::shared_ptr<CrmCustomerDetailController> detail;
        firstCpu.add(firstPage(service, window, detail, what).cpu);
        // Up to 1,980 rows, a page at a time as the user pulls.
        while (detail->comments().size() < kRows - kPage) {
            const auto wanted = detail->comments().size() + kPage;
            detail->loadComments();
            if (!platform::RunLoop::main().runUntil([&] { return pageLanded(*detail, wanted); }, 60))
                benchFailed(what, "a page did not arrive at " + std::to_string(wanted - kPage) + " rows");
        }
        layoutRows(*detail);
        const auto t = benchTimedReply(
            service.held, [&] { detail->loadComments(); }, [&] { return pageLanded(*detail, kRows); },
            [&] { layoutRows(*detail); }, what);
        lastCpu.add(t.cpu);
        lastWall.add(t.wall);
        window.setRootViewController(nullptr);
    }
    std::printf("the 100th page of a %d-row timeline CPU %.2f ms (wall %.2f ms); the first %.2f ms; load %s\n", kRows,
        lastCpu.median(), lastWall.median(), firstCpu.median(), benchLoadAverage().c_str());
    reportGoal("the 100th page of a 2,000-row timeline, times the first page (CPU)", lastCpu.median() / firstCpu.median(),
        1.5, "x");
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    Service service;
    benchSignInCrm(service.fake);
    // The page is written to the follow-up cache as the app does.
    if (!LocalCache::instance().openCommonDB())
        benchFailed("the customer detail", "the local store did not open");
    service.crm.answer("GET", kFeed, [&service](const CrmRoutes::Sent& sent) {
        return service.held.answer(CrmRoutes::success(pageData(std::stoi(sent.query.at("offset")))));
    });
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    openingACustomer(service, *window);
    hundredthPage(service, *window);
    window->setRootViewController(nullptr);
    LocalCache::instance().closeDB();
    CrmCache::shared().removeAllMemoryObjects();
    return 0;
}
