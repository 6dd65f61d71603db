// The approval composer on a form of 300 fields, each figure against a limit
// measured in the same run:
//  (a) opening the form from its reply text to the first laid-out table,
//      against parsing the same text alone (goal: 4x or less);
//  (b) checking every field and packing the 300 values on submit (goal:
//      within a frame, 16 ms; serialising the body, a few hundredths of a
//      millisecond, is printed beside it: a multiple of so small a time says
//      nothing the user feels);
//  (c) opening the half-day picker (7,301 days) under a loaded value (goal:
//      under 10 ms).
#include "ApprovalBenchStage.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/ReviewDateCells.h"
#include "approvals/ReviewTableViewCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

using approvalbench::Clock;
using approvalbench::msSince;
constexpr int kFields = 300;
constexpr double kOpenGoalRatio = 4;
constexpr double kPackGoalMs = 16;
constexpr double kHalfDayGoalMs = 10;
constexpr std::int64_t kMoment = 1'772'442'000'000;

// 300 filled fields of the everyday kinds, as a form definition's reply.
std::string formText()
{
    static const char* const kKinds[] = { "text", "textarea", "number", "amount", "select", "date", "datetime",
        "checkbox", "radio", "url" };
    Json fields = Json::array();
    for (int i = 0; i < kFields; ++i) {
        // The 10 is the length of kKinds and has to change with it; 300 fields give 30 of each
        // kind.
        const std::string kind = kKinds[i % 10];
        // Weights fall from 300 for the first field to 1 for the last. Every third field is
        // required, 100 in all, and since each field gets a value below, validation is expected to
        // return an empty message.
        Json field { { "id", "f" + std::to_string(i) }, { "type", kind }, { "name", "字段" + std::to_string(i) },
            { "weight", std::to_string(kFields - i) },
            { "properties", { { "placeholder", "请填写" }, { "required", i % 3 == 0 } } } };
        if (kind == "select")
            field["properties"]["items"] = Json::array({ "年假", "事假", "病假" });
        if (kind == "checkbox" || kind == "radio")
            field["properties"]["items"] = Json::array({ { { "value", "甲" } }, { { "value", "乙" } } });
        // Every value goes in as text, even the numbers, the moment and the checkbox's list.
        field["value"] = kind == "number" ? "12.5"
            : kind == "amount"            ? "1280.50"
            : kind == "select"            ? "1"
            : kind == "date" || kind == "datetime" ? std::to_string(kMoment)
            : kind == "checkbox"          ? "[0,1]"
            : kind == "radio"             ? "1"
            : kind == "url"               ? "https://example.com/" + std::to_string(i)
                                          : "第" + std::to_string(i) + "项的说明，写得稍微长一些以便换行。";
        fields.push_back(std::move(field));
    }
    return Json { { "id", "big" }, { "type", "big" }, { "name", "大表单" }, { "children", fields } }.dump();
}

// Adds the typed composer to the window and stack, so whoever holds a Screen keeps all three alive
// while it is measured.
struct Screen : approvalbench::Stage {
    std::shared_ptr<NormalReviewCreateViewController> composer;
};

// A sub-form record composer (no request of its own) shown in a window.
Screen showComposer()
{
    Screen made;
    made.composer = NormalReviewCreateViewController::initWithReviewId(NormalReviewCreateViewController::kSubformId,
        Json::object(), Json::array(), false);
    made.composer->subformSucessBlock = [](const std::string&, const Json&, const Json&) { };
    // Assigns the base part alone; the composer set above stays in place.
    static_cast<approvalbench::Stage&>(made) = approvalbench::pushInWindow(made.composer);
    // Runs what showing the screen has queued until nothing is left, so that work does not fall
    // into a caller's timing.
    while (platform::RunLoop::main().runOnce(0)) { }
    return made;
}

// Each round shows a fresh composer before the clock starts, then times the bare parse and the
// full opening one after the other. Only the opening is handed to the library as the round's time;
// the parse serves as the yardstick.
void BM_OpenForm(benchmark::State& state)
{
    testsupport::TempHome home;
    const std::string text = formText();
    double med = 0, medParse = 0;
    BenchRuns medRuns, medParseRuns;
    std::size_t cells = 0;
    for (auto _ : state) {
        auto screen = showComposer();
        auto start = Clock::now();
        const Json parsed = dictionaryWithJsonString(text);
        const double parse = msSince(start);
        // Uses the result, so the compiler cannot drop the parse being timed.
        benchmark::DoNotOptimize(parsed.size());

        start = Clock::now();
        // The text is parsed again here on purpose of the measure: opening starts from the reply
        // text, so its time contains one parse. A parse of 2 ms and an opening of 7 ms would give
        // 3.5x, within the goal of 4x.
        screen.composer->updateUIWith(dictionaryWithJsonString(text));
        screen.composer->tableView()->layoutIfNeeded();
        const double open = msSince(start);
        cells = screen.composer->cells().size();
        med = medRuns.add(open);
        medParse = medParseRuns.add(parse);
        // The library takes seconds, hence the division: 7 ms is passed as 0.007.
        state.SetIterationTime(open / 1000);
    }
    // Checks the last round's cells, so a form that opened quickly by leaving fields out does not
    // count as a good figure.
    if (cells != std::size_t(kFields))
        benchFailed("form of 300 fields opened", "not every field became a cell");
    std::printf("form of %d fields: opened to a laid-out table in %.1f ms, its text parsed in %.2f ms\n", kFields,
        med, medParse);
    reportGoal("form of 300 fields opened to the first laid-out table, as a multiple of parsing its text",
        med / medParse, kOpenGoalRatio, "x");
}
// Manual time keeps the building of the window and composer, done inside the loop, out of the
// reported figure.
BENCHMARK(BM_OpenForm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One composer is filled once, before the loop, and every round validates and packs that same
// form; opening it is no part of the figure.
void BM_ValidateAndPack(benchmark::State& state)
{
    testsupport::TempHome home;
    auto screen = showComposer();
    screen.composer->updateUIWith(dictionaryWithJsonString(formText()));
    double med = 0, medDump = 0;
    BenchRuns medRuns, medDumpRuns;
    std::size_t packed = 0;
    for (auto _ : state) {
        Json body;
        auto start = Clock::now();
        const std::string message = screen.composer->validateInput();
        // The callback writes to this round's body by reference, and the lines below read it
        // straight away. It therefore has to run before the call returns: a later call would miss
        // the timing and write to a variable that no longer exists.
        screen.composer->batchUploadCellsImages([&](bool, Json made) { body = std::move(made); });
        const double pack = msSince(start);
        if (!message.empty())
            benchFailed("validating 300 fields", message);
        // The clock restarts here, so serialising is measured apart and does not count towards the
        // 16 ms goal.
        start = Clock::now();
        const std::string text = body.dump();
        const double dump = msSince(start);
        benchmark::DoNotOptimize(text.size());
        // Counts the entries under "properties"; the check after the loop expects one for each of
        // the 300 fields.
        packed = jsonDictionaryAtPath(body, "properties").size();
        med = medRuns.add(pack);
        medDump = medDumpRuns.add(dump);
        state.SetIterationTime(pack / 1000);
    }
    if (packed != std::size_t(kFields))
        benchFailed("packing 300 fields", "not every value was packed");
    std::printf("300 fields validated and packed in %.2f ms, the body serialised in %.2f ms (%.2fx)\n", med, medDump,
        med / medDump);
    reportGoal("validating and packing 300 fields on submit (median)", med, kPackGoalMs, "ms");
}
BENCHMARK(BM_ValidateAndPack)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Builds a new cell every round, so the time covers creating it from the field, expanding it and
// laying out both the cell and its picker.
void BM_OpenHalfDayPicker(benchmark::State& state)
{
    testsupport::TempHome home;
    const Json field { { "id", "h" }, { "type", "halfDay" }, { "name", "半天" },
        { "value", std::to_string(kMoment) }, { "properties", Json::object() } };
    double med = 0;
    BenchRuns medRuns;
    for (auto _ : state) {
        auto start = Clock::now();
        // The "halfDay" type has to produce this very class; for another one the cast gives null,
        // and the lines below use the cell without a test.
        auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_halfDay>(ReviewTableViewCell::cellWithDict(field, true));
        cell->setFrame({ 0, 0, 375, 242 });
        cell->setExpanded(true);
        cell->layoutIfNeeded();
        // The picker gets a layout call of its own before the clock is read, so its work is part
        // of the figure.
        cell->datePicker()->layoutIfNeeded();
        const double open = msSince(start);
        // Checked after the clock has stopped: the goal is meant for the full range, and a shorter
        // one would make the time meaningless.
        if (cell->datePicker()->daysCount() != 7301)
            benchFailed("half-day picker", "the picker does not offer 7,301 days");
        med = medRuns.add(open);
        state.SetIterationTime(open / 1000);
    }
    std::printf("half-day picker of 7,301 days opened in %.2f ms\n", med);
    reportGoal("half-day picker opened", med, kHalfDayGoalMs, "ms");
}
BENCHMARK(BM_OpenHalfDayPicker)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The benchmarks read their own flags (the claim's fresh processes): only
// the library's are taken out here.
int main(int argc, char** argv)
{
    // Has to run first: it reads the library's flags, such as a filter, which decide what the next
    // call runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
