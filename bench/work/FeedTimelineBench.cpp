// The share-post timeline as the user meets it. (a) The list opened on 1,000
// cached posts to its first screen laid out, against reading and parsing
// those 1,000 rows from the store alone in the same run (goal at most 2x,
// and under 30 ms). (b) The next page of 25 from the fake service:
// stored, read back and shown (goal under 40 ms, under 2 ms of it on the
// main thread).
#include "BenchFeedPosts.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "store/LocalCacheWorkItems.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "work/feed/QZWorkViewManager.h"
#include "work/lists/QZWorkPostViewController.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <string>

namespace {

// Posts are numbered from 0: the store gets 0 to 999 and the service's page starts at 1000, so no
// number is in both.
constexpr int kCachedPosts = 1000;
// Taken from the list's own fetch size, so the canned reply and the row counts waited for below
// change with it.
constexpr int kPage = QZWorkViewManager::kFetchOnceCount;

// What both benchmarks share. The members are built in this order before the constructor's body
// runs, so the home and the service exist by the time the store is opened and the service's
// address is read.
struct Timeline {
    testsupport::TempHome home;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    // The service's handler reads this through the captured `this` at each request, so the object
    // must stay where it is for as long as the service can answer.
    std::string pageText;

    Timeline()
    {
        platform::RunLoop::main();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        QZUser::resetForTesting();
        ServerEnvironment::instance().reset();
        // Needs the running service's address, and comes after the two resets so that they cannot
        // undo it.
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                                { "file", { { "baseUri", service.url("/files/") } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        QZClient::instance().setAccessToken("T1");
        if (!LocalCache::instance().openCommonDB())
            benchFailed("feed timeline", "the store did not open");
        // Built and turned into text once, here, so that no pass pays for making the reply. With a
        // page of 25 it holds posts 1000 to 1024.
        Json page = Json::array();
        for (int n = kCachedPosts; n < kCachedPosts + kPage; ++n)
            page.push_back(benchFeedPost(n));
        pageText = Json { { "status", "0" }, { "message", "" }, { "data", { { "items", page } } } }.dump();
        // Every page the list asks for is the same 25 older posts.
        service.on("GET", "/api/posts", [this](const testsupport::FakeRestRequest&) {
            return testsupport::FakeRestReply::text(pageText, 200, "application/json");
        });
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }

    // Empties the list before filling it, so each call leaves the same 1,000 rows whatever an
    // earlier pass stored.
    void storeCachedPosts()
    {
        Json items = Json::array();
        for (int n = 0; n < kCachedPosts; ++n)
            items.push_back(benchFeedPost(n));
        auto& store = LocalCache::instance();
        store.removeMyListItems("posts", std::nullopt);
        store.insertMyListItems("posts", std::nullopt, items);
    }
};

// Made at the first call and never deleted, so nothing in it is torn down at exit while the
// platform's singletons go away.
Timeline& timeline()
{
    static Timeline* t = new Timeline();
    return *t;
}

// Tests the condition before the first turn, so one that already holds costs no turn of the loop.
// The 10 s limit is looked at between turns only.
void spinUntil(const std::function<bool()>& done)
{
    auto& loop = platform::RunLoop::main();
    const auto start = BenchClock::now();
    while (!done()) {
        loop.runOnce(0.05);
        if (benchMsSince(start) > 10000)
            benchFailed("feed timeline", "the list did not load within 10 s");
    }
}

// The store is filled once, since a pass only opens the list and reads. Each pass times the
// opening first and the bare reads after it, so both sides of the ratio come from the same passes.
void ShareListOpenedOnCachedPosts(benchmark::State& state)
{
    auto& t = timeline();
    t.storeCachedPosts();
    double totalMs = 0, aloneMs = 0, pageAloneMs = 0;
    for (auto _ : state) {
        // Started before the controller is made, so its construction counts as part of the
        // opening.
        const auto start = BenchClock::now();
        auto list = std::make_shared<QZWorkPostViewController>();
        // The cached list as an appearance shows it, without the pull's fixed
        // 0.2 s before the first one (and its request to the server).
        list->setFirstTimePresent(false);
        t.navigation->pushViewController(list, false);
        // Rows alone are not enough: the load must have ended too, or the layout below could be
        // timed in the middle of it.
        spinUntil([&] { return !list->dataManager()->workArray().empty() && !list->dataManager()->loading(); });
        t.window->layoutIfNeeded();
        list->tableView()->layoutIfNeeded();
        const double ms = benchMsSince(start);
        // Exactly one page: 25 of the 1,000 rows. More or fewer would mean that the time belongs
        // to some other amount of work.
        if (list->dataManager()->workArray().size() != std::size_t(kPage))
            benchFailed("feed timeline", "the first screen did not show a page of cached posts");
        totalMs += ms;
        state.SetIterationTime(ms / 1000);
        // The reported time is the one set by hand above; the pause keeps the clean-up and the
        // bare reads out of the CPU figure.
        state.PauseTiming();
        t.navigation->popViewController(false);
        // The condition never holds, so the loop runs for the whole 0.3 s and what the closed list
        // left on it does not fall into the reads timed next.
        platform::RunLoop::main().runUntil([] { return false; }, 0.3);
        // The cached rows the list opens on, read from the store and parsed,
        // alone: opening must cost no more than twice that, however many
        // rows are stored.
        auto alone = BenchClock::now();
        const Json rows = LocalCache::instance().queryMyListItems("posts", std::nullopt, 0, kCachedPosts);
        benchmark::DoNotOptimize(rows.size());
        aloneMs += benchMsSince(alone);
        if (rows.size() != std::size_t(kCachedPosts))
            benchFailed("feed timeline", "the store did not give back the cached posts");
        // For the record: the first page's rows alone.
        alone = BenchClock::now();
        const Json page = LocalCache::instance().queryMyListItems("posts", std::nullopt, 0, kPage);
        benchmark::DoNotOptimize(page.size());
        pageAloneMs += benchMsSince(alone);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["open_ms"] = totalMs / runs;
    state.counters["rows_alone_ms"] = aloneMs / runs;
    state.counters["page_alone_ms"] = pageAloneMs / runs;
    // Both sums cover the same passes, so their ratio is that of the averages: 150 ms over 100 ms
    // in ten passes is 15 over 10, 1.5x.
    reportGoal("feed timeline: share list on 1,000 cached posts to its first screen / the rows read and parsed alone",
        totalMs / aloneMs, 2, "x");
    reportGoal("feed timeline: share list on 1,000 cached posts to its first screen", totalMs / runs, 30, "ms");
}
BENCHMARK(ShareListOpenedOnCachedPosts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Takes two figures from each pass: the wall time from the pull to the laid-out rows, and the CPU
// time this thread spent on it. Waiting for the service adds to the first and hardly to the
// second.
void ShareListNextPageFromTheService(benchmark::State& state)
{
    auto& t = timeline();
    double totalMs = 0, mainMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Filled again in each pass, because the page fetched in the pass before has been stored
        // as well.
        t.storeCachedPosts();
        auto list = std::make_shared<QZWorkPostViewController>();
        list->setFirstTimePresent(false);
        t.navigation->pushViewController(list, false);
        // The first page must be in before the clock starts; otherwise its loading would be
        // counted as the next page's.
        spinUntil([&] { return !list->dataManager()->workArray().empty() && !list->dataManager()->loading(); });
        t.window->layoutIfNeeded();
        state.ResumeTiming();

        const auto start = BenchClock::now();
        double cpu = benchThreadCpuMs();
        list->afterPullFooterToRefresh();
        double main = benchThreadCpuMs() - cpu;
        auto& loop = platform::RunLoop::main();
        // The first page plus the next: 50 rows with a page of 25. The loop is written out here
        // rather than left to spinUntil because each turn's CPU time has to be sampled.
        while (list->dataManager()->workArray().size() < std::size_t(2 * kPage)) {
            cpu = benchThreadCpuMs();
            loop.runOnce(0.05);
            main += benchThreadCpuMs() - cpu;
            if (benchMsSince(start) > 10000)
                benchFailed("feed timeline", "the next page did not come");
        }
        // The new rows are laid out here, so this belongs to both figures.
        cpu = benchThreadCpuMs();
        list->tableView()->layoutIfNeeded();
        main += benchThreadCpuMs() - cpu;
        const double ms = benchMsSince(start);
        totalMs += ms;
        mainMs += main;
        state.SetIterationTime(ms / 1000);

        state.PauseTiming();
        t.navigation->popViewController(false);
        // Lets the closed list's remaining work run out before the next pass empties and refills
        // the store.
        loop.runUntil([] { return false; }, 0.3);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["page_ms"] = totalMs / runs;
    state.counters["main_ms"] = mainMs / runs;
    reportGoal("feed timeline: next page of 25 from the service, stored, read back and shown", totalMs / runs, 40, "ms");
    reportGoal("feed timeline: next page of 25, time on the main thread", mainMs / runs, 2, "ms");
}
BENCHMARK(ShareListNextPageFromTheService)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
