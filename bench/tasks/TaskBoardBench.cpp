// A project board of 5,000 tasks in 50 lists, each figure against a limit
// measured in the same run:
//  (a) opening the board from its cached reply (the JSON text to the sorted
//      lists of task records), against parsing the same text alone (goal:
//      3x or less);
//  (b) the five-criterion filter (keyword, status, principal, priority, due
//      time) with its lists rebuilt at each step, against one pass searching
//      the keyword in every title and description (goal: 2x or less).
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/JsonAccess.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectFilter.h"
#include "tasks/QRBTask.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLists = 50;
constexpr int kTasksPerList = 100;
constexpr double kOpenGoalRatio = 3;
constexpr double kFilterGoalRatio = 2;
// The tasks' dates are built from this fixed moment and each filter step is given it as the
// present, so the due-time results do not depend on the day the benchmark runs.
constexpr std::int64_t kNow = 1'765'000'000'000;
constexpr std::int64_t kDay = 86'400'000;

// Callers pass 0 to 7, giving ids 1000 to 1007, each with its own name. A negative id would index
// before the table.
Json person(int id)
{
    static const char* const kNames[] = { "王小明", "李娜", "张伟", "刘洋", "陈静", "赵磊", "安琪", "欧阳晨" };
    return { { "id", std::to_string(1000 + id) }, { "fullname", kNames[id % 8] }, { "type", "0" }, { "avatar", "" } };
}

// The cached reply of the board: lists in shuffled order, tasks as the
// service sends them.
std::string boardText()
{
    static const char* const kWords[] = { "首页", "改版", "接口", "联调", "测试", "发布", "设计", "评审", "文案", "优化" };
    // The fixed seed makes each call build the same board, so both benchmarks work on the same
    // tasks.
    std::mt19937 random(43);
    Json lists = Json::array();
    for (int l = 0; l < kLists; ++l) {
        Json tasks = Json::array();
        for (int t = 0; t < kTasksPerList; ++t) {
            // Numbers the tasks across all lists, and the remainders of n spread the field values.
            // List 2, task 5 gives n = 205: id 100205, priority 1, status 0, principals 1005 and
            // 1000, no due date (205 % 5 is 0) and no attachment.
            const int n = l * kTasksPerList + t;
            std::string title = std::string(kWords[random() % 10]) + kWords[random() % 10] + " " + std::to_string(n);
            // Due dates fall from 20 days before kNow to 39 days after it. The cast to int comes
            // before the subtraction because the generator's values are unsigned and could not go
            // below zero.
            tasks.push_back({ { "id", std::to_string(100000 + n) }, { "title", title },
                { "content", n % 3 ? "请在截止前完成，并在任务里附上结果。" : "" },
                { "createdByIdInfo", person(int(random() % 8)) }, { "createdAt", std::to_string(kNow - 30 * kDay) },
                { "updatedAt", std::to_string(kNow - kDay) },
                { "dueDate", n % 5 ? std::to_string(kNow + (int(random() % 60) - 20) * kDay) : "" },
                { "projectId", "5001" }, { "principalIdsInfo", Json::array({ person(n % 8), person((n + 3) % 8) }) },
                { "completedPrincipalIdsInfo", Json::array() }, { "uncompletedPrincipalIdsInfo", Json::array({ person(n % 8) }) },
                { "scopeInfo", Json::array({ person((n + 5) % 8) }) }, { "priority", n % 3 }, { "status", n % 4 ? 0 : 2 },
                { "commentCount", n % 7 }, { "unread", 0 }, { "completedChildTask", 0 },
                { "attachments", n % 6 ? Json::array() : Json::array({ "https://files.example/pic/a" + std::to_string(n) }) },
                { "likeList", Json::array() } });
        }
        lists.push_back({ { "id", "l" + std::to_string(l) }, { "title", "列表" + std::to_string(l) },
            { "sequence", int(random() % 1000) }, { "tasks", tasks } });
    }
    return lists.dump();
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Parses the text, makes the board records and sorts them. The parse is part of it, so a ratio of
// 3 against parsing alone leaves about two parses' worth of time for the records and the sorting.
KVDProjectBoard::List openBoard(const std::string& text)
{
    return KVDProjectBoard::sortTaskBoardsForBoards(
        QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(dictionaryWithJsonString(text)));
}

// Each iteration times the bare parse and then the whole opening of the same text, and adds both
// to their runs. After the loop the two medians cover all iterations, and their ratio is what the
// goal weighs.
void BM_OpenBoardFromCache(benchmark::State& state)
{
    const std::string text = boardText();
    double med = 0, medParse = 0;
    BenchRuns medRuns, medParseRuns;
    std::size_t tasks = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const Json parsed = dictionaryWithJsonString(text);
        const double parse = msSince(start);
        // Uses the parsed value so the compiler cannot drop the parse being timed.
        benchmark::DoNotOptimize(parsed.size());
        start = Clock::now();
        const auto boards = openBoard(text);
        const double open = msSince(start);
        // Counted after the clock has stopped, and afresh each time, so the check below sees the
        // last opening alone.
        tasks = 0;
        for (const auto& board : boards)
            tasks += board->count();
        med = medRuns.add(open);
        medParse = medParseRuns.add(parse);
        // The library takes seconds: an opening of 45 ms is passed as 0.045.
        state.SetIterationTime(open / 1000);
    }
    if (tasks != std::size_t(kLists * kTasksPerList))
        benchFailed("board opened from the cache", "not every task came out");
    std::printf("board of %d tasks in %d lists: opened in %.1f ms, its text parsed in %.1f ms\n",
        kLists * kTasksPerList, kLists, med, medParse);
    reportGoal("board of 5,000 tasks opened from the cache, as a multiple of parsing its text", med / medParse,
        kOpenGoalRatio, "x");
}
// Manual time makes the library report the opening alone, not the yardstick parse that shares its
// iteration.
BENCHMARK(BM_OpenBoardFromCache)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FiveCriterionFilter(benchmark::State& state)
{
    auto project = std::make_shared<KVDProject>();
    project->setObjectId("5001");
    // The board is opened once, before the loop, so neither the scan nor the chain includes
    // parsing.
    project->setTaskBoards(openBoard(boardText()));
    using K = KVDProjectFilter::Kind;
    // One of the ten title words. Each title draws two, so about 19 in 100 titles hold it (1 - 0.9
    // × 0.9), some 950 of the 5,000.
    const std::string keyword = "改版";
    double med = 0, medScan = 0;
    BenchRuns medRuns, medScanRuns;
    std::size_t kept = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // A task counts once at most: the description is searched only when the title lacks the
        // keyword.
        std::size_t found = 0;
        for (const auto& board : project->taskBoards())
            for (const auto& task : board->tasks())
                found += task->taskName().find(keyword) != std::string::npos
                    || task->taskDesc().find(keyword) != std::string::npos;
        const double scan = msSince(start);
        benchmark::DoNotOptimize(found);

        start = Clock::now();
        // Each step filters the project the step before returned, so the order decides how many
        // tasks the later steps receive. Each iteration starts again from the full project.
        auto filtered = KVDProjectFilter::filterProject(K::Keyword, project, Json::array({ keyword }), kNow);
        filtered = KVDProjectFilter::filterProject(K::Status, filtered, Json::array({ 0 }), kNow);
        filtered = KVDProjectFilter::filterProject(K::Scop, filtered, Json::array({ "1001", "1002", "1003" }), kNow);
        filtered = KVDProjectFilter::filterProject(K::Level, filtered, Json::array({ 0, 1, "2" }), kNow);
        filtered = KVDProjectFilter::filterProject(K::DueTime, filtered, Json::array({ 0, 3 }), kNow);
        const double chain = msSince(start);
        kept = 0;
        for (const auto& board : filtered->taskBoards())
            kept += board->count();
        med = medRuns.add(chain);
        medScan = medScanRuns.add(scan);
        state.SetIterationTime(chain / 1000);
    }
    // A chain that keeps nothing would give its later steps little to do, and its time would say
    // nothing about filtering, so it stops here before a goal is reported.
    if (kept == 0)
        benchFailed("five-criterion filter", "the chain kept no task");
    std::printf("five-criterion filter over 5,000 tasks: %.2f ms (%zu kept), one keyword pass %.2f ms\n", med, kept,
        medScan);
    reportGoal("five-criterion filter over 5,000 tasks, as a multiple of one keyword pass", med / medScan,
        kFilterGoalRatio, "x");
}
BENCHMARK(BM_FiveCriterionFilter)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The benchmarks read their own flags (My tasks' fresh processes): only the
// library's are taken out here.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A missed goal does not change this exit code, as the benchmarks above do not use what
    // reportGoal returns; a failed check has already ended the process through benchFailed.
    return 0;
}
