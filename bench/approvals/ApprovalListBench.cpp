// The approval lists and a large claim on the user's path, each figure
// against a limit measured in the same run:
//  (a) with 2,000 records loaded, "kTwoCardListUpdate": from the reload's
//      request to the list shown again and its stored pages rewritten,
//      against parsing the same reply text into Json alone (goal: 3x or
//      less; the figure includes the loopback transfer of the reply);
//  (b) the pending list opened cold from the store, with a directory of
//      50,000 users behind its rows, to the first rows laid out (goal: under
//      30 ms at the median);
//  (c) a claim of 500 items from its reply text to the laid-out detail,
//      against parsing alone (goal: 3x or less).
#include "ApprovalBenchStage.h"
#include "BenchGoal.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "app/FakeServer.h"
#include "approvals/QZMyAllReviewViewController.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewRequests.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using ListClock = approvalbench::Clock;
// Keep this a multiple of 25: the update bench fills the list in pages of 25, so 2000 / 25 gives
// 80 whole pages.
constexpr int kListRecords = 2000;
constexpr int kDirectoryUsers = 50000;
// Must divide by 10, because claimReply spreads the items over ten categories by integer division.
// 505 would still build 500 items while the row check expected 515.
constexpr int kClaimItems = 500;
constexpr double kUpdateGoalRatio = 3;
constexpr double kColdOpenGoalMs = 30;
constexpr double kClaimGoalRatio = 3;

// Takes its samples by value, so sorting leaves the caller's vector in order. An even count yields
// the upper of the two middle values: 10 samples give index 5, the sixth smallest. No samples give
// 0.
double listMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A record waiting for the signed-in user, filed by a directory member.
Json listRecord(int n, int version)
{
    // The step of 24 spreads the owners across the directory. For n up to 1999 the product peaks
    // at 47976, below 50,000, so no two of the list's records share an owner; the remainder first
    // wraps at n = 2084, giving bu16.
    const std::string owner = "bu" + std::to_string(n * 24 % kDirectoryUsers);
    return { { "id", "r" + std::to_string(n) }, { "type", n % 5 == 0 ? "reimburse" : "vacate" }, { "status", "2" },
        { "number", "SP" + std::to_string(100000 + n) }, { "owner", owner }, { "approver", "1001" },
        { "meta", { { "title", "请假单 v" + std::to_string(version) }, { "subtitle", "3天" } } },
        { "ownerInfo", { { "id", owner }, { "fullname", "成员" + owner } } },
        { "approverInfo", { { "id", "1001" }, { "fullname", "王小明" } } },
        { "startTime", std::to_string(1772442000000LL - n * 60000LL) },
        { "lastUpdateTime", std::to_string(1772442000000LL - n * 60000LL) } };
}

// Ids, owners and times depend on the index alone, so two versions of a reply differ just in their
// titles. That lets a bench tell from a title which reply the list is showing.
std::string listReply(int count, int version)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(listRecord(i, version));
    return Json { { "status", "0" }, { "message", "" }, { "data", { { "items", items } } } }.dump();
}

// 50,000 members in 500 departments, loaded once.
void loadDirectory()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    Json items = Json::array();
    // One member array per department. User i goes to department i % 500, so bu7, bu507 and bu1007
    // share bd7, and each department ends with 100 members.
    std::vector<Json> members(500, Json::array());
    for (int i = 0; i < kDirectoryUsers; ++i) {
        const std::string id = "bu" + std::to_string(i);
        items.push_back({ { "id", id }, { "type", "1" }, { "status", "1" }, { "fullname", "成员" + std::to_string(i) },
            { "jobTitle", "工程师" } });
        members[static_cast<std::size_t>(i % 500)].push_back(id);
    }
    for (int d = 0; d < 500; ++d)
        items.push_back({ { "id", "bd" + std::to_string(d) }, { "type", "3" }, { "fullname", "部门" + std::to_string(d) },
            { "parentId", "2002" }, { "userIds", members[static_cast<std::size_t>(d)] } });
    // The second wait matters to the figures: without it, merging 50,000 users could run on into a
    // timed section.
    auto& doc = QZContactDoc::instance();
    doc.openContactDoc();
    doc.waitForMerges();
    doc.mergeContacts(items, false);
    doc.waitForMerges();
}

// The signed-in user, the store, and the API at a fake service.
struct ListStage {
    // Members are built in declaration order and before the constructor body, so the temporary
    // home is in place before the service starts and the store is opened.
    testsupport::TempHome home;
    testsupport::FakeRestService service;
    ListStage()
    {
        platform::RunLoop::main();
        ServerEnvironment::instance().setEnviroment(0);
        // These two ids must agree with the generated data: 1001 is the approver in listRecord,
        // and 2002 is the parentId of the departments in loadDirectory.
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2002"));
        if (!LocalCache::instance().openCommonDB())
            benchFailed("approval lists", "the store did not open");
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        loadDirectory();
    }
};

ListStage& listStage()
{
    // Built on the first call, so whichever bench runs first pays for the setup, outside its timed
    // part. It is never deleted, so the home, service and store stay usable until the process
    // ends.
    static auto* stage = new ListStage();
    return *stage;
}

struct ListScreen : approvalbench::Stage {
    std::shared_ptr<QZMyAllReviewViewController> list;
};

ListScreen showList()
{
    ListScreen made;
    made.list = QZMyAllReviewViewController::create(false);
    // Assigns just the base part of the screen, which holds the window, and leaves the list
    // pointer set above untouched.
    static_cast<approvalbench::Stage&>(made) = approvalbench::pushInWindow(made.list);
    return made;
}

// An empty list gives an empty string, which equals no expected title, so a caller polling with
// this simply keeps waiting.
std::string firstTitle(QZMyAllReviewViewController& list)
{
    const auto& items = list.activities(0);
    return items.empty() ? std::string() : jsonStringAtPath(items.front(), "meta/title");
}

// Loads version 0 of all the records, then has each iteration raise the version, post the
// notification and wait until the first title carries the new number. The same reply text is then
// parsed alone for the limit.
void BM_ListUpdateOf2000(benchmark::State& state)
{
    auto& stage = listStage();
    std::atomic<int> version { 0 };
    std::atomic<int> served { 0 };
    std::vector<std::string> replies;
    // Built ahead so that generating 2,000 records never falls inside the timed reload; the
    // handler just picks a finished text.
    for (int v = 0; v < 8; ++v)
        replies.push_back(listReply(kListRecords, v));
    stage.service.on("GET", "/api/approval/*", [&](const testsupport::FakeRestRequest& request) {
        ++served;
        // A limit that atoi reads as 0 is raised to 1. A request below 2,000 gets that many
        // version 0 records, so 25 returns r0 to r24. Only a request for the whole list gets the
        // current version, so a reload asking for less would never show the expected title and
        // would end in the timeout.
        const int limit = std::max(1, std::atoi(request.queryValue("limit").c_str()));
        if (limit < kListRecords)
            return testsupport::FakeRestReply::text(listReply(std::min(limit, kListRecords), 0), 200, "application/json");
        return testsupport::FakeRestReply::text(replies[static_cast<std::size_t>(version.load() % 8)], 200,
            "application/json");
    });
    testsupport::VirtualClock clock;
    auto screen = showList();
    clock.advance(0.2);
    // Eighty pages loaded, as after scrolling the whole list.
    if (!testsupport::runUntil([&] { return !screen.list->activities(0).empty(); }, 30))
        benchFailed("2,000 records loaded", "the first page never came");
    // Starts at page 1 because the service already supplied r0 to r24. Pages 1 to 79 go straight
    // into the controller as records 25 to 1999, without a request.
    for (int page = 1; page < kListRecords / 25; ++page) {
        Json items = Json::array();
        for (int i = page * 25; i < page * 25 + 25; ++i)
            items.push_back(listRecord(i, 0));
        screen.list->handleWithArray(items, 0);
    }
    if (screen.list->activities(0).size() != std::size_t(kListRecords))
        benchFailed("2,000 records loaded", "the list holds " + std::to_string(screen.list->activities(0).size()));

    std::vector<double> updates, parses;
    for (auto _ : state) {
        // Raised before the post, so the handler already sees the new version when the reload's
        // request arrives. The expected title uses the same remainder as the handler's index:
        // version 9 would serve and expect v1.
        const int next = ++version;
        const std::string expected = "请假单 v" + std::to_string(next % 8);
        // Timed from the post: moving the virtual clock past the coalescing
        // wait can run the whole reload, and a clock started after it timed
        // nothing. The wait itself passes on the virtual clock.
        auto start = ListClock::now();
        platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
        clock.advance(QZMyAllReviewViewController::kReloadCoalesceSeconds);
        if (!testsupport::runUntil([&] { return firstTitle(*screen.list) == expected; }, 60))
            benchFailed("2,000 records reloaded", "the update never showed");
        screen.window->layoutIfNeeded();
        const double update = approvalbench::msSince(start);
        // Checked after the figure is taken, so it costs nothing in it. The title alone would not
        // reveal a reload that dropped records further down.
        if (screen.list->activities(0).size() != std::size_t(kListRecords))
            benchFailed("2,000 records reloaded", "the reload kept " + std::to_string(screen.list->activities(0).size()));

        start = ListClock::now();
        // Parses the very text this iteration's reload was served, so both figures cover the same
        // bytes.
        const Json parsed = dictionaryWithJsonString(replies[static_cast<std::size_t>(next % 8)]);
        const double parse = approvalbench::msSince(start);
        benchmark::DoNotOptimize(parsed.size());
        updates.push_back(update);
        parses.push_back(parse);
        // The library takes seconds and the samples are milliseconds: 120 ms is passed as 0.12.
        // UseManualTime at the registration makes this the reported time.
        state.SetIterationTime(update / 1000);
    }
    const double update = listMedian(updates), parse = listMedian(parses);
    std::printf("2,000 records: update reloaded and stored in %.1f ms (median), the reply parsed in %.1f ms\n", update,
        parse);
    // A ratio of the two medians, not a median of ratios. An update of 30 ms against a parse of 12
    // ms gives 2.5x, inside the goal of 3x.
    reportGoal("kTwoCardListUpdate with 2,000 records to the list reloaded and stored, as a multiple of parsing the reply",
        update / parse, kUpdateGoalRatio, "x");
    // The handler above holds references to this function's locals, while the service outlives the
    // call. It has to be replaced before returning, or a later request would read destroyed
    // variables.
    stage.service.on("GET", "/api/approval/*", testsupport::FakeRestReply::drop());
}
BENCHMARK(BM_ListUpdateOf2000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Works in two phases: one online showing fills the store, then each iteration opens a new list
// with the network reported as unreachable and times it until 25 rows are laid out.
void BM_PendingListColdFromStore(benchmark::State& state)
{
    auto& stage = listStage();
    stage.service.on("GET", "/api/approval/*",
        testsupport::FakeRestReply::text(listReply(25, 1), 200, "application/json"));
    {
        // The first page stored, as a previous run left it.
        testsupport::VirtualClock clock;
        // The inner scope ends this screen and its clock before timing starts. Waiting for v1 also
        // proves the new reply arrived, since the update bench, when run earlier in the process,
        // leaves v5 showing.
        auto warm = showList();
        clock.advance(0.2);
        if (!testsupport::runUntil([&] { return firstTitle(*warm.list) == "请假单 v1"; }, 30))
            benchFailed("pending list stored", "the first page never came");
    }
    // Offline from here: what shows comes from the store alone.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    std::vector<double> opens;
    for (auto _ : state) {
        // The list opens its pull-to-refresh first and reads the store
        // 0.2 s later on purpose: that wait passes on a virtual clock, so
        // what is measured is the work.
        testsupport::VirtualClock clock;
        auto start = ListClock::now();
        auto screen = showList();
        auto table = screen.list->firstTableView();
        // The extra 0.05 s takes the clock clearly past the delay, so the store read is due when
        // the loop below turns.
        clock.advance(TwoCardTableViewController::kPullToRefreshDelay + 0.05);
        // Turns the main loop by hand, with a layout each time, until the rows appear. The 2,000
        // ms limit is real time, so a list that stays short ends in the failure below instead of
        // hanging.
        while (table->numberOfRows(0) < 25 && approvalbench::msSince(start) < 2000) {
            platform::RunLoop::main().runOnce(0);
            screen.window->layoutIfNeeded();
        }
        table->layoutIfNeeded();
        const double open = approvalbench::msSince(start);
        if (table->numberOfRows(0) < 25)
            benchFailed("pending list from the store", "it shows " + std::to_string(table->numberOfRows(0)) + " rows");
        opens.push_back(open);
        state.SetIterationTime(open / 1000);
        state.PauseTiming();
        // Runs whatever the opening left queued, so it is not charged to the next iteration.
        while (platform::RunLoop::main().runOnce(0)) { }
        state.ResumeTiming();
    }
    // The override is process-wide, so it is put back for whatever runs next.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    const double median = listMedian(opens);
    std::printf("pending list opened cold from the store (50,000-user directory): %.2f ms median\n", median);
    reportGoal("pending list opened cold from the store with a 50,000-user directory, median", median, kColdOpenGoalMs,
        "ms");
}
BENCHMARK(BM_PendingListColdFromStore)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ten categories of 50 items, with amounts that add up: 50 items at 119.99 make 5999.50, and ten
// of those make the 59995.00 of the whole claim.
std::string claimReply()
{
    Json bigs = Json::array();
    for (int b = 0; b < 10; ++b) {
        Json smalls = Json::array();
        for (int i = 0; i < kClaimItems / 10; ++i) {
            // Numbers the items across categories: category 3, item 7 is 157. The number sets the
            // id, a date one day earlier per step, and an attachment on every third item; 157 % 3
            // is 1, so that one has none.
            const int n = b * (kClaimItems / 10) + i;
            smalls.push_back({ { "id", "s" + std::to_string(n) }, { "name", "交通费" }, { "amount", "119.99" },
                { "children", Json::array({
                                  { { "name", "日期" }, { "type", "date" }, { "value", std::to_string(1772442000000LL - n * 86400000LL) } },
                                  { { "name", "报销说明" }, { "type", "text" }, { "value", "往返高铁票" } },
                                  { { "name", "附件" }, { "type", "attachment" }, { "value", n % 3 == 0 ? "[{\"id\":\"f\"}]" : "[]" } },
                              }) } });
        }
        bigs.push_back({ { "id", "b" + std::to_string(b) }, { "name", "差旅费" + std::to_string(b) }, { "amount", "5999.50" },
            { "weight", std::to_string(b) }, { "children", smalls } });
    }
    Json record = { { "id", "c1" }, { "type", "reimburse" }, { "number", "BX0001" }, { "owner", "bu7" }, { "status", "0" },
        { "processId", "" }, { "ownerInfo", { { "id", "bu7" }, { "fullname", "成员7" } } },
        { "startTime", "1772442000000" },
        { "categories", Json::array({ { { "name", "报销单" }, { "amount", "59995.00" }, { "children", bigs } } }) } };
    return Json { { "status", "0" }, { "message", "" }, { "data", record } }.dump();
}

void BM_ClaimOf500Items(benchmark::State& state)
{
    // Called for its setup alone: the claim's owner, bu7, is a member of the directory it loads.
    listStage();
    // Offline: the flows the confirmation asks for fail at once.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    const std::string text = claimReply();
    auto window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    // The plain root controller stays at the bottom of the stack, so every iteration's pop has a
    // screen to return to and the window can be reused.
    auto stack = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    std::vector<double> opens, parses;
    for (auto _ : state) {
        auto start = ListClock::now();
        const Json reply = dictionaryWithJsonString(text);
        auto detail = std::make_shared<ReviewDetailVC>();
        // The claim is handed over before the push, so the detail has its data by the time it is
        // laid out.
        detail->setDict(jsonObjectAtPath(reply, "data"));
        stack->pushViewController(detail, false);
        window->layoutIfNeeded();
        detail->tableView()->layoutIfNeeded();
        const double open = approvalbench::msSince(start);
        // 510 rows are expected: the 500 items plus the ten categories that hold them.
        if (detail->formRowCount() != std::size_t(kClaimItems + 10))
            benchFailed("claim of 500 items", "it shows " + std::to_string(detail->formRowCount()) + " rows");

        start = ListClock::now();
        const Json parsed = dictionaryWithJsonString(text);
        const double parse = approvalbench::msSince(start);
        benchmark::DoNotOptimize(parsed.size());
        opens.push_back(open);
        parses.push_back(parse);
        state.SetIterationTime(open / 1000);
        state.PauseTiming();
        // Removes the detail and drains the main loop, so the next push starts from the same
        // one-screen stack with no work left over.
        stack->popViewController(false);
        while (platform::RunLoop::main().runOnce(0)) { }
        state.ResumeTiming();
    }
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    const double open = listMedian(opens), parse = listMedian(parses);
    std::printf("claim of 500 items: reply to laid-out detail %.1f ms (median), parsing alone %.2f ms\n", open, parse);
    // The opening time includes a parse of its own, so the goal of 3x leaves about two parses'
    // worth of time for building and laying out the detail.
    reportGoal("claim of 500 items from its reply to the laid-out detail, as a multiple of parsing", open / parse,
        kClaimGoalRatio, "x");
}
BENCHMARK(BM_ClaimOf500Items)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
