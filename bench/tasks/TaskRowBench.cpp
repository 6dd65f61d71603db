// The card-row heights of 5,000 tasks with varied titles at two widths,
// against measuring the titles alone at the title's width with the same text
// engine in the same run (goal: 1.5x or less). Every round brings titles no
// measurement has seen yet, on both sides.
#include "BenchGoal.h"
#include "BenchTime.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCell.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using RowClock = std::chrono::steady_clock;
constexpr int kRowTasks = 5000;
constexpr double kRowWidths[] = { 320, 414 };
constexpr double kRowGoalRatio = 1.5;
// This and the 28 points taken off the width below stand for the cell's title, so they have to
// follow its font and margins; otherwise the two sides break lines differently.
constexpr double kRowTitleFontSize = 15;

double rowMsSince(RowClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(RowClock::now() - start).count();
}

// Titles of 1 to 14 words, some with principals, due dates or pictures.
std::vector<std::shared_ptr<QRBTask>> rowTasks(int round)
{
    static const char* const kTitleWords[] = { "整理", "季度", "销售", "数据", "并", "提交", "周报", "Review", "API",
        "接口", "联调", "客户", "回访", "记录", "design", "发布", "上线", "检查" };
    // The seed comes from the round alone, so a round gives the same titles in every run of the
    // program.
    std::mt19937 random(unsigned(round) * 7919u + 17u);
    std::vector<std::shared_ptr<QRBTask>> tasks;
    tasks.reserve(kRowTasks);
    for (int n = 0; n < kRowTasks; ++n) {
        std::string title;
        const int words = 1 + int(random() % 14);
        for (int w = 0; w < words; ++w)
            title += kTitleWords[random() % std::size(kTitleWords)];
        // Makes each title unique even when the words repeat: task 12 of round 3 ends in " 3.12".
        title += " " + std::to_string(round) + "." + std::to_string(n);
        Json dict { { "id", "t" + std::to_string(n) }, { "title", title }, { "status", n % 5 == 0 ? 2 : 0 },
            { "priority", n % 3 } };
        // The extras depend on the index, not on random, so the mix is the same in each round:
        // 2,500 tasks with principals, 1,667 with a due date, 715 with a picture.
        if (n % 2 == 0)
            dict["principalIdsInfo"] = Json::array({ { { "id", "u" + std::to_string(n % 9) } } });
        if (n % 3 == 0)
            dict["dueDate"] = "1772676000000";
        if (n % 7 == 0)
            dict["attachments"] = Json::array({ "http://img/p" + std::to_string(n) });
        tasks.push_back(QRBModel::objectWithDictionary<QRBTask>(dict));
    }
    return tasks;
}

void BM_TaskCardRowHeights(benchmark::State& state)
{
    const platform::Font font = platform::Font::systemFont(kRowTitleFontSize);
    double med = 0, medAlone = 0;
    BenchRuns medRuns, medAloneRuns;
    int round = 0;
    for (auto _ : state) {
        // Even rounds go to the rows and odd ones to the titles alone, 0 and 1 in the first
        // iteration, 2 and 3 in the next. Sharing a round would let the first side fill any text
        // cache for the second.
        const auto rows = rowTasks(2 * round);
        const auto alone = rowTasks(2 * round + 1);
        ++round;
        double sum = 0;
        auto start = RowClock::now();
        for (double width : kRowWidths)
            for (const auto& task : rows)
                sum += QRBTaskCell::heightForTask(task, width);
        const double heights = rowMsSince(start);
        start = RowClock::now();
        for (double width : kRowWidths)
            for (const auto& task : alone)
                sum += platform::measureText(task->taskName(), font, width - 28, 0, platform::LineBreakMode::WordWrap).height;
        const double measured = rowMsSince(start);
        // Uses the sum so that the compiler can't drop the measuring calls.
        benchmark::DoNotOptimize(sum);
        med = medRuns.add(heights);
        medAlone = medAloneRuns.add(measured);
        // Only the row heights count as the iteration's time; the titles alone enter through the
        // ratio.
        state.SetIterationTime(heights / 1000);
    }
    // Guards the division below, where 30 ms of heights against 20 ms alone would give 1.5, just
    // the goal.
    if (medAlone <= 0)
        benchFailed("task card rows", "the titles measured alone took no time");
    std::printf("%d task card rows at two widths: heights in %.1f ms, their titles measured alone in %.1f ms\n", kRowTasks,
        med, medAlone);
    reportGoal("card-row heights of 5,000 tasks at two widths, as a multiple of measuring their titles alone",
        med / medAlone, kRowGoalRatio, "x");
}
BENCHMARK(BM_TaskCardRowHeights)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
