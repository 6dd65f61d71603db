// My tasks' first page from the store, over a store holding 5,000 cached
// rows of the list: the list's whole first page (the page read through the
// store's queue and parsed by the list, the table's first rows made, the
// request started), beside a bare SQLCipher read of the same 25 rows with
// their JSON parsed, on the same file in the same run. Goal: at most twice
// the bare read for the median of repeated openings; the first opening in
// a fresh process (the median of five) within a frame, 16 ms (its bare
// read, a few tenths of a millisecond, is printed beside it: a multiple of
// so small a time says nothing the user feels). Printed beside it: the read
// and parse alone.
#include "BenchDriver.h"
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/JsonParse.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "tasks/MyTaskFilters.h"
#include "tasks/QZMyTaskViewController.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using MyTaskClock = std::chrono::steady_clock;
constexpr int kMyTaskCachedRows = 5000;
constexpr int kMyTaskPage = 25;
constexpr int kMyTaskOpens = 40;
constexpr double kMyTaskRatioGoal = 2;
constexpr const char* kMyTaskGoal = "My tasks' first page of 25 from a store of 5,000 cached rows, against the bare read";
constexpr double kMyTaskFirstGoalMs = 16;
constexpr const char* kMyTaskFirstGoal = "My tasks' first opening in a fresh process, its first page's rows made";
constexpr const char* kMyTaskFirstFlag = "--first-opening";

Json myTaskRow(int i)
{
    const std::string me = "1001";
    return { { "id", "mt" + std::to_string(i) }, { "title", "第" + std::to_string(i) + "项：整理季度销售数据并提交周报" },
             { "status", 0 }, { "priority", i % 3 }, { "createdAt", std::to_string(1765000000000LL + i * 60000LL) },
             { "dueDate", std::to_string(1766000000000LL + i * 3600000LL) },
             { "createdByIdInfo", { { "id", me }, { "type", "0" }, { "fullname", "王小明" } } },
             { "principalIdsInfo", Json::array({ { { "id", "2002" }, { "type", "0" }, { "fullname", "李娜" } } }) },
             { "project", i % 2 ? Json { { "id", "p1" }, { "title", "官网改版" } } : Json(nullptr) } };
}

double myTaskMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs what is ready, then lets the loop come to rest once: where a window
// draws, and where the list sends the request it held back while its stored
// rows were drawn.
void drainMyTaskLoop()
{
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 1000 && loop.runOnce(0); ++i) { }
    loop.runOnce(0.0001);
}

// The 25 rows as the store keeps them, read and parsed with bare statements.
double bareRead(sqlite3* db, const std::string& key)
{
    const auto start = MyTaskClock::now();
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "select content from mylist where api=? order by id asc limit ? offset 0", -1, &query, nullptr)
        != SQLITE_OK)
        benchFailed(kMyTaskGoal, sqlite3_errmsg(db));
    sqlite3_bind_text(query, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(query, 2, kMyTaskPage);
    Json page = Json::array();
    while (sqlite3_step(query) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        page.push_back(platform::parseJson(text ? text : ""));
    }
    sqlite3_finalize(query);
    const double ms = std::chrono::duration<double, std::milli>(MyTaskClock::now() - start).count();
    if (page.size() != std::size_t(kMyTaskPage))
        benchFailed(kMyTaskGoal, "the bare read found " + std::to_string(page.size()) + " rows");
    return ms;
}

void BM_MyTasksFirstPageFromTheStore(benchmark::State& state)
{
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    platform::TimeZone::setDefault("Asia/Shanghai");
    // Offline: each opening's request completes at once and changes nothing.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    ServerEnvironment::instance().setEnviroment(0);
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2002");
    auto& store = LocalCache::instance();
    if (!store.openCommonDB())
        benchFailed(kMyTaskGoal, "cannot open the store");
    const Json param = mytasks::requestParams(mytasks::kFilterTypes[0], mytasks::kStatusTypes[0]);
    Json rows = Json::array();
    for (int i = 0; i < kMyTaskCachedRows; ++i)
        rows.push_back(myTaskRow(i));
    store.replaceMyListItems(mytasks::kApi, param.dump(), rows);
    if (store.queryMyListItems(mytasks::kApi, param.dump(), 0, kMyTaskPage).size() != std::size_t(kMyTaskPage))
        benchFailed(kMyTaskGoal, "the cached rows were not stored");

    sqlite3* db = nullptr;
    const auto path = store.getCommonDBPath();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        benchFailed(kMyTaskGoal, "open");
    const std::string key = LocalCache::databaseKey();
    if (sqlite3_key(db, key.data(), int(key.size())) != SQLITE_OK)
        benchFailed(kMyTaskGoal, "key");
    const std::string listKey = LocalCache::getKeyForMyList(mytasks::kApi, param.dump());
    bareRead(db, listKey);

    auto window = std::make_shared<platform::Window>();
    auto root = std::make_shared<platform::ViewController>();
    auto navigation = platform::NavigationController::create(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    double ratio = 0;
    double firstOpening = -1, firstBare = 0;
    for (auto _ : state) {
        std::vector<double> screenTimes, dataTimes, bareTimes;
        for (int i = 0; i < kMyTaskOpens; ++i) {
            auto list = std::make_shared<QZMyTaskViewController>();
            navigation->pushViewController(list, false);
            window->layoutIfNeeded();
            drainMyTaskLoop();
            const auto start = MyTaskClock::now();
            list->requestTableViewDataSource(0, 0);
            const double ms = std::chrono::duration<double, std::milli>(MyTaskClock::now() - start).count();
            if (list->activities(0).size() != std::size_t(kMyTaskPage))
                benchFailed(kMyTaskGoal, "the list shows " + std::to_string(list->activities(0).size()) + " tasks");
            screenTimes.push_back(ms);
            // The same page the way the list takes it from the store: its
            // read through the store's queue and its own parse of the rows.
            const auto dataStart = MyTaskClock::now();
            const Json parsed = list->parseArrayOfDictionary(store.queryMyListItems(mytasks::kApi, param.dump(), 0, kMyTaskPage));
            dataTimes.push_back(std::chrono::duration<double, std::milli>(MyTaskClock::now() - dataStart).count());
            if (parsed.size() != std::size_t(kMyTaskPage))
                benchFailed(kMyTaskGoal, "the store read found " + std::to_string(parsed.size()) + " rows");
            bareTimes.push_back(bareRead(db, listKey));
            drainMyTaskLoop();
            navigation->popToViewController(root.get(), false);
            drainMyTaskLoop();
        }
        const double screen = myTaskMedian(screenTimes), data = myTaskMedian(dataTimes), bare = myTaskMedian(bareTimes);
        if (firstOpening < 0) {
            firstOpening = screenTimes.front();
            firstBare = bareTimes.front();
        }
        // The user waits for the list's first page, its rows made: that is
        // what the goal weighs.
        ratio = bare > 0 ? screen / bare : 0;
        state.SetIterationTime(screen / 1000);
        state.counters["bare_ms"] = bare;
        state.counters["ratio"] = ratio;
        state.counters["read_parse_ms"] = data;
        std::printf("My tasks' first page from the store: %.3f ms with the table's first rows made (bare %.3f ms, "
                    "ratio %.2f); %.3f ms of it the read and parse (ratio %.2f)\n",
                    screen, bare, ratio, data, bare > 0 ? data / bare : 0);
    }
    if (benchStartedWith(kMyTaskFirstFlag)) {
        // A fresh process started by the one that reports.
        std::printf("first %.4f\n", firstOpening);
    } else {
        std::printf("My tasks' first opening in this process: %.3f ms with its rows made (bare read %.3f ms, ratio %.2f)\n",
                    firstOpening, firstBare, firstBare > 0 ? firstOpening / firstBare : 0);
        reportGoal(kMyTaskGoal, ratio, kMyTaskRatioGoal, "×");
        benchReportFreshProcesses(kMyTaskFirstGoal,
            { "--benchmark_filter=^BM_MyTasksFirstPageFromTheStore/", kMyTaskFirstFlag }, "first",
            kMyTaskFirstGoalMs, "ms");
    }
    sqlite3_close(db);
    window->setRootViewController(nullptr);
    platform::Reachability::shared().setOverride(std::nullopt);
}
BENCHMARK(BM_MyTasksFirstPageFromTheStore)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
