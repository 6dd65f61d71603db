// Favourites and search, each figure against a limit or a figure measured in
// the same run (medians of the runs):
//  (a) the favourites list holding 5,000 favourites: one more page, from the
//      service's reply to the reloaded table (goal: within a frame, 16 ms;
//      page 2 takes about a millisecond, so the multiple of it is printed
//      beside, not held to a goal); scrolling it a step at a time, each frame laid out and drawn
//      (goal: the slowest under 16 ms); the first screen opened offline from
//      the cached first page, drawn (goal: under 30 ms);
//  (b) a global-search reply of 9 groups of 500 hits, from the service's
//      reply to the first screen laid out, against parsing the reply alone
//      (goal: 4x or less);
//  (c) the search by type holding 9,000 hits: one more page, reply to
//      reloaded table, against page 2 (goal: 1.5x or less).
// A reply is held by the service until the clock starts, so what is timed
// is the reply's way through the client to the screen, never the request.
// Figures are in the main thread's processor time, the wall time beside.
#include "BenchGoal.h"
#include "BenchHeldReplies.h"
#include "BenchTime.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "search/SearchScreens.h"
#include "search/SearchViewController.h"
#include "search/SubSearchViewController.h"
#include "store/LocalCache.h"
#include "app/FakeServer.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "work/treasure/TreasureScreens.h"
#include "work/treasure/list/controller/TreasureListViewController.h"
#include "work/treasure/manager/TreasureListManager.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <utility>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

// The "last page" figures are taken at this size, so a cost that grows with the entries already
// held shows up there.
constexpr int kFavourites = 5000;
// Only the search by type is held to this ratio. For the favourites list the same ratio is
// printed, not judged.
constexpr double kPageGoalRatio = 1.5;
// Limits two CPU figures: the favourites list's last page and its slowest scroll frame.
constexpr double kFrameGoalMs = 16;
constexpr double kOfflineGoalMs = 30;
constexpr int kGroups = 9;
constexpr int kGroupHits = 500;
constexpr double kGroupGoalRatio = 4;
constexpr int kTypeHits = 9000;
// The fake service cuts pages of this size whatever limit the request carries, and the benchmark
// waits for exactly this many hits as its first page, so both sides depend on it.
constexpr int kTypePage = 15;
constexpr int kScrollFrames = 40;
constexpr double kScrollStep = 40;
// With five runs the median is the third figure in order, so one disturbed run does not decide a
// goal.
constexpr int kRuns = 5;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The screen as the window's one screen, laid out.
void show(platform::Window& window, const std::shared_ptr<platform::ViewController>& screen)
{
    // Each call wraps the screen in a new navigation controller, which takes the place of the
    // previous run's screen as the window's root.
    window.setRootViewController(platform::NavigationController::create(screen));
    window.layoutIfNeeded();
}

// Turns the main run loop until runOnce(0) answers false, so work left over from one measurement
// is not charged to the next. The cap of 1,000 turns keeps work that goes on queueing more from
// holding the benchmark forever.
void settle()
{
    for (int i = 0; i < 1000 && platform::RunLoop::main().runOnce(0); ++i) { }
}

void draw(platform::Window& window)
{
    // Made on the first call, with that window's size, and reused by every later draw. The first
    // scroll frame of the first run therefore pays for making it, which the median over the runs
    // evens out.
    static platform::Canvas canvas(window.bounds().size, 2);
    canvas.clear();
    platform::ViewRenderer::draw(window, canvas);
}

// Wraps a payload in the service's envelope: ok({ { "items", items } }) becomes an object with
// status "0", an empty message, and the items under "data". The status is a string, not a number.
FakeRestReply ok(const Json& data)
{
    return FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
}

// Page 2 and the last page of a list grown to `total` a page at a time:
// `size` reads what it holds, `send` asks for the next page.
std::pair<BenchReplyTime, BenchReplyTime> secondAndLastPage(BenchHeldReplies& held, std::size_t pageSize, std::size_t total,
    const std::function<std::size_t()>& size, const std::function<void()>& send, const std::function<void()>& layout,
    const char* what)
{
    // The count is taken before the request goes out, and the page counts as shown once the list
    // holds more than that. `layout` is handed on with it, so that the reloaded table is laid out
    // as well.
    auto timed = [&] {
        const std::size_t had = size();
        return benchTimedReply(held, send, [&] { return size() > had; }, layout, what);
    };
    // The caller must already have the first page in the list, otherwise this would time page 1.
    const BenchReplyTime second = timed();
    // The strict comparison leaves exactly one page for the timed call below. With 9,000 hits in
    // pages of 15, the loop starts at 30 and stops at 8,985, having fetched pages 3 to 599; page
    // 600 is then timed. These pages in between are neither timed nor laid out here.
    while (size() + pageSize < total) {
        // Each page is awaited before the next is asked for, so two requests never run for the
        // same stretch of the list.
        const std::size_t had = size();
        send();
        if (!platform::RunLoop::main().runUntil([&] { return size() > had; }, 30))
            benchFailed(what, "a page was not shown");
    }
    const BenchReplyTime last = timed();
    // Growth alone satisfies the waits above, even by a short page. This check of the final count
    // is what shows that the last page was measured on a full list.
    if (size() != total)
        benchFailed(what, "the list does not hold every entry");
    return { second, last };
}

// Builds entry i, one minute older than entry i - 1, so index order is newest first. For i = 3 the
// id is "f3" and createdAt is 1700000000000 - 180000 = 1699999820000.
Json favourite(int i)
{
    // The kinds a list mixes: messages, reports and tasks.
    const std::string id = "f" + std::to_string(i);
    Json dict { { "id", id }, { "createdAt", std::to_string(1700000000000LL - i * 60000LL) }, { "objectCreatedById", "u2" },
        { "objectCreatedByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } },
        { "createdByIdInfo", { { "id", "u1" }, { "fullname", "张三" } } } };
    // The remainder spreads the three kinds evenly through every page, so paging and scrolling
    // meet all of them. Messages carry their body in msgObject, the other two in
    // favoriteWorkObject.
    switch (i % 3) {
    case 0:
        dict["favoriteObjectType"] = "108";
        dict["msgObject"] = { { "text", "第" + std::to_string(i) + "条消息，记下明天要带的资料" } };
        break;
    case 1:
        dict["favoriteObjectType"] = "101";
        dict["favoriteWorkObject"] = { { "id", "r" + std::to_string(i) }, { "title", "周报 " + std::to_string(i) },
            { "content", "本周完成了搜索和收藏，下周做文件选择与性能测量。" } };
        break;
    default:
        dict["favoriteObjectType"] = "103";
        dict["favoriteWorkObject"] = { { "id", "t" + std::to_string(i) }, { "title", "任务 " + std::to_string(i) },
            { "dueDate", "1700000000000" } };
        break;
    }
    return dict;
}

// Shared by the request handler in serve(), which passes each favourites reply through it, and the
// benchmark, which times the reply's release. The other two benchmarks have one of their own each.
BenchHeldReplies favouriteReplies;

// Each run takes a new list screen through four stages that build on each other: the first page,
// the timed pages up to 5,000 entries, scrolling the full list, then a second screen opened
// offline. The offline stage needs the online one before it, which is what leaves a first page in
// the cache.
void BM_FavouritesListOf5000(benchmark::State& state)
{
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    const char* what = "favourites list of 5,000";
    BenchRuns pageTwo, pageLast, frames, offline, pageTwoWall, pageLastWall, framesWall, offlineWall;
    for (auto _ : state) {
        // The previous run ended with the network switched off, so it has to be switched on again
        // here.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        auto list = std::make_shared<TreasureListViewController>();
        show(*window, list);
        window->layoutIfNeeded();
        // Held by reference, so that the waits below see the list grow as pages arrive.
        const auto& items = list->listManager()->treasureList();
        list->loadMoreData();
        if (!platform::RunLoop::main().runUntil([&] { return items.size() == std::size_t(TreasureListManager::kPageSize); }, 30))
            benchFailed(what, "the first page was not shown");
        const auto [second, last] = secondAndLastPage(favouriteReplies, std::size_t(TreasureListManager::kPageSize),
            std::size_t(kFavourites), [&] { return items.size(); }, [&] { list->loadMoreData(); },
            [&] {
                list->view()->layoutIfNeeded();
                list->tableView()->layoutIfNeeded();
            },
            what);
        // The CPU figures are the ones held to goals; the wall figures are kept in step only to be
        // printed beside them.
        pageTwo.add(second.cpu);
        pageLast.add(last.cpu);
        pageTwoWall.add(second.wall);
        pageLastWall.add(last.wall);

        // Scrolled from the middle down, a step a frame.
        auto& table = *list->tableView();
        // The content height is read on the next line, so the table is laid out first to take in
        // the last page's rows.
        table.layoutIfNeeded();
        // From the middle, 40 frames of 40 points each travel 1,600 points down through the list.
        table.setContentOffset({ 0, table.contentSize().height / 2 }, false);
        // Laid out before the clock starts, so the jump to the middle is not counted in the first
        // frame.
        window->layoutIfNeeded();
        double slowest = 0;
        double slowestWall = 0;
        for (int i = 0; i < kScrollFrames; ++i) {
            const auto start = Clock::now();
            const double cpu = benchThreadCpuMs();
            auto offset = table.contentOffset();
            offset.y += kScrollStep;
            table.setContentOffset(offset, false);
            window->layoutIfNeeded();
            draw(*window);
            // Inside the clock on purpose: work that the scroll step queued on the main loop
            // belongs to the cost of that frame.
            settle();
            // The two maxima are kept apart and may come from different frames. Each run adds only
            // its slowest frame, so the goal is checked against the median of five worst cases.
            slowest = std::max(slowest, benchThreadCpuMs() - cpu);
            slowestWall = std::max(slowestWall, msSince(start));
        }
        frames.add(slowest);
        framesWall.add(slowestWall);
        settle();

        // Offline: the first screen from the cached first page.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        // Started before the controller exists, so building the screen, showing it, loading the
        // cached page, layout and drawing all count.
        const auto start = Clock::now();
        const double cpu = benchThreadCpuMs();
        auto cached = std::make_shared<TreasureListViewController>();
        show(*window, cached);
        cached->loadMoreData();
        if (!platform::RunLoop::main().runUntil([&] { return !cached->listManager()->treasureList().empty(); }, 30))
            benchFailed(what, "offline, the cached first page was not shown");
        window->layoutIfNeeded();
        draw(*window);
        // Read before settle(), so work still queued after the first drawn screen is left out.
        offline.add(benchThreadCpuMs() - cpu);
        offlineWall.add(msSince(start));
        settle();
        // The framework expects seconds, hence the division. It is given the median so far, not
        // this run's own time, so its column differs from the printed figures, which are CPU
        // first.
        state.SetIterationTime(pageLastWall.median() / 1000);
    }
    // The last run left the network off, and the benchmarks that follow in this process need it.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    std::printf("favourites list of %d, CPU (wall): page 2 %.2f ms (%.2f), the last page %.2f ms (%.2f) (reply to "
                "reloaded table), %.2fx page 2; slowest scroll frame %.2f ms (%.2f); offline first screen %.2f ms (%.2f); "
                "load %s\n",
        kFavourites, pageTwo.median(), pageTwoWall.median(), pageLast.median(), pageLastWall.median(),
        pageLast.median() / pageTwo.median(), frames.median(), framesWall.median(), offline.median(),
        offlineWall.median(), benchLoadAverage().c_str());
    reportGoal("favourites list of 5,000: one more page, reply to reloaded table (CPU)", pageLast.median(), kFrameGoalMs, "ms");
    reportGoal("favourites list of 5,000: slowest scroll frame (CPU)", frames.median(), kFrameGoalMs, "ms");
    reportGoal("favourites list: offline first screen from the cache (CPU)", offline.median(), kOfflineGoalMs, "ms");
}
// A fixed iteration count gives the medians their five runs; otherwise the framework would choose
// the count itself from the reported times.
BENCHMARK(BM_FavouritesListOf5000)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// The type is worked into dbId so that hits of different groups never share one: type 2, hit 7
// gives 200007. This holds while i stays below 100,000; the largest used here is 8,999.
Json searchHit(int type, int i)
{
    return { { "dbId", std::to_string(type * 100000 + i) }, { "title", "<em>周</em>报 " + std::to_string(i) },
        { "content", "本周<em>完成</em>了搜索和收藏，下周做文件选择与性能测量，第" + std::to_string(i) + "项。" },
        { "createAt", "1700000000000" }, { "createByInfo", { { "id", "u2" }, { "fullname", "李四" } } },
        { "fileMeta", { { "id", "F" + std::to_string(i) }, { "name", "计划" + std::to_string(i) + ".doc" }, { "length", "2048" } } } };
}

BenchHeldReplies groupReplies;
// Kept as text because it is both served to the client and parsed alone, so the two sides of the
// ratio work on the same bytes.
std::string groupReplyText;

void BM_GroupReplyOf9x500(benchmark::State& state)
{
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    const char* what = "global search reply of 9 x 500 hits";
    BenchRuns shown, parsed, shownWall;
    for (auto _ : state) {
        auto search = std::make_shared<SearchViewController>();
        show(*window, search);
        window->layoutIfNeeded();
        search->searchBar()->setText("周报");
        // The wait counts groups, not hits: the reply is taken as shown once all 9 groups are in.
        // The search screen is new in each run, so groups of an earlier run cannot satisfy it.
        const BenchReplyTime t = benchTimedReply(groupReplies, [&] { search->requestSearch(); },
            [&] { return search->results().size() == std::size_t(kGroups); },
            [&] {
                search->view()->layoutIfNeeded();
                search->resultTable()->layoutIfNeeded();
            },
            what);
        shown.add(t.cpu);
        shownWall.add(t.wall);
        // The yardstick is measured on the same thread right after the screen, so both sides meet
        // much the same state of the machine. The parsed reply lives until the end of the
        // iteration, so freeing it is not in the figure.
        const double cpu = benchThreadCpuMs();
        const Json reply = dictionaryWithJsonString(groupReplyText);
        parsed.add(benchThreadCpuMs() - cpu);
        // Uses the parsed value, so that the compiler cannot drop the parse being timed.
        benchmark::DoNotOptimize(reply.size());
        settle();
        state.SetIterationTime(t.wall / 1000);
    }
    std::printf("global search, %d groups of %d hits: reply to first screen CPU %.2f ms (wall %.2f), the reply parsed in "
                "%.2f ms; load %s\n",
        kGroups, kGroupHits, shown.median(), shownWall.median(), parsed.median(), benchLoadAverage().c_str());
    reportGoal("global search reply of 9 x 500 hits to the first screen, as a multiple of parsing it (CPU)",
        shown.median() / parsed.median(), kGroupGoalRatio, "x");
}
BENCHMARK(BM_GroupReplyOf9x500)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

BenchHeldReplies typeReplies;

// Grows one result list to 9,000 hits and compares a page added to 8,985 hits with a page added to
// 15. If the work per page depended on everything held, the ratio would rise far above its limit.
void BM_SearchByTypeOf9000(benchmark::State& state)
{
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    const char* what = "search by type holding 9,000 hits";
    BenchRuns pageTwo, pageLast, pageTwoWall, pageLastWall;
    for (auto _ : state) {
        auto search = std::make_shared<SubSearchViewController>();
        // Matches the type that the handler in serve() gives its hits.
        search->setType(1);
        show(*window, search);
        window->layoutIfNeeded();
        const auto& hits = search->searchResults();
        search->searchBar()->setText("周报");
        // No request is sent explicitly here: the first page is expected from setting the search
        // text alone. requestSearch() is used below for the further pages.
        if (!platform::RunLoop::main().runUntil([&] { return hits.size() == std::size_t(kTypePage); }, 30))
            benchFailed(what, "the first page was not shown");
        const auto [second, last] = secondAndLastPage(typeReplies, std::size_t(kTypePage), std::size_t(kTypeHits),
            [&] { return hits.size(); }, [&] { search->requestSearch(); },
            [&] {
                search->view()->layoutIfNeeded();
                search->searchResultTable()->layoutIfNeeded();
            },
            what);
        pageTwo.add(second.cpu);
        pageLast.add(last.cpu);
        pageTwoWall.add(second.wall);
        pageLastWall.add(last.wall);
        settle();
        state.SetIterationTime(pageLastWall.median() / 1000);
    }
    std::printf("search by type holding %d hits, CPU (wall): page 2 %.2f ms (%.2f), the last page %.2f ms (%.2f) (reply "
                "to reloaded table); load %s\n",
        kTypeHits, pageTwo.median(), pageTwoWall.median(), pageLast.median(), pageLastWall.median(),
        benchLoadAverage().c_str());
    reportGoal("search by type holding 9,000 hits: one more page, as a multiple of page 2 (CPU)", pageLast.median() / pageTwo.median(),
        kPageGoalRatio, "x");
}
BENCHMARK(BM_SearchByTypeOf9000)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// Builds the large data once, before any clock runs, and registers the three routes. Each handler
// sends its reply through the matching held-replies object, which is how a benchmark decides when
// the client gets it.
void serve(testsupport::FakeRestService& fake)
{
    Json favourites = Json::array();
    for (int i = 0; i < kFavourites; ++i)
        favourites.push_back(favourite(i));
    // The list is captured by value because the local one is gone when serve() returns, while the
    // handler goes on answering requests.
    fake.on("GET", "/api/favorites/list", [favourites](const FakeRestRequest& request) {
        const std::size_t offset = std::stoul(request.queryValue("offset"));
        const std::size_t limit = std::stoul(request.queryValue("limit"));
        Json items = Json::array();
        // The upper bound is cut to the list's size, so a last page may be short and an offset at
        // or past the end gives an empty page, not an error.
        for (std::size_t i = offset; i < std::min(favourites.size(), offset + limit); ++i)
            items.push_back(favourites[i]);
        return favouriteReplies.answer(ok({ { "items", items } }));
    });

    Json groups = Json::array();
    for (int type = 1; type <= kGroups; ++type) {
        Json elements = Json::array();
        for (int i = 0; i < kGroupHits; ++i)
            elements.push_back(searchHit(type, i));
        groups.push_back({ { "docTypeId", type }, { "numFound", kGroupHits }, { "elements", elements } });
    }
    // Serialised once here; the handler below sends this stored text, so it must be filled before
    // the first search.
    groupReplyText = Json { { "status", "0" }, { "message", "" }, { "data", { { "groupElements", groups } } } }.dump();
    fake.on("GET", "/api/search/v1.8/group",
        [](const FakeRestRequest&) { return groupReplies.answer(FakeRestReply::text(groupReplyText, 200, "application/json")); });

    fake.on("GET", "/api/search/type", [](const FakeRestRequest& request) {
        const int offset = std::stoi(request.queryValue("offset"));
        Json elements = Json::array();
        // Hits are made on request, 15 at a time: offset 8985 gives hits 8985 to 8999, and offset
        // 9000 gives none.
        for (int i = offset; i < std::min(kTypeHits, offset + kTypePage); ++i)
            elements.push_back(searchHit(1, i));
        return typeReplies.answer(ok({ { "elements", elements } }));
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Without this, writing to a connection the other end has closed would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // The benchmarks wait by running the main loop on this thread, and the CPU figures are this
    // thread's, so it is bound before anything else is set up.
    platform::RunLoop::main().bindToCurrentThread();
    // Declared before the service and before the store is opened, so it is destroyed last, after
    // both are finished with.
    testsupport::TempHome home;
    testsupport::FakeRestService fake;
    serve(fake);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    // The user and the server settings are cleared first; the calls below then fill in the fake
    // server, the ids and the token, which a later reset would wipe out.
    QZUser::resetForTesting();
    ServerEnvironment::instance().reset();
    // The whole setting the client takes (one without its broker is
    // dropped, and the requests go to the default server).
    useFakeServer(fake);
    QZUser::currentUser().setUserId(std::string("u1"));
    QZUser::currentUser().setOrganizationId(std::string("org1"));
    QZClient::instance().setAccessToken("T1");
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    if (!LocalCache::instance().openCommonDB())
        benchFailed("favourites and search", "the common database did not open");
    registerTreasureScreens();
    registerSearchScreens();

    // Takes the framework's own flags out of the arguments, so it has to come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed while the temporary home still exists; that goes only when main returns.
    LocalCache::instance().closeDB();
    return 0;
}
