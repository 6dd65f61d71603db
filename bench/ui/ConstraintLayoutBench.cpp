// Solving the constraints of a 20-row list laid out by constraints: each row
// an avatar, a name that hugs, a time that resists compression and a notice
// that wraps. Goal: the first pass of a newly opened list, and measuring the
// 20 rows' heights of a newly loaded page, each well inside one 60 Hz frame
// (16 ms). Every list and page shows texts none before it showed, so no label
// finds its size in the measuring caches; building the views is not timed.
#include "GoalsReporter.h"
#include "UiBench.h"

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

using A = LayoutAttribute;
using R = LayoutRelation;
using C = LayoutConstraint;

constexpr int kRows = 20;

std::shared_ptr<Label> label(const std::string& text, int lines = 1)
{
    auto l = std::make_shared<Label>();
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    l->setText(text);
    l->setNumberOfLines(lines);
    return l;
}

std::shared_ptr<View> buildRow(int i, int serial)
{
    auto row = std::make_shared<View>();
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto avatar = std::make_shared<View>();
    avatar->setTranslatesAutoresizingMaskIntoConstraints(false);
    int item = serial * kRows + i;
    auto name = label("张三" + std::to_string(item));
    auto time = label("2026-03-0" + std::to_string(i % 9 + 1) + " 09:" + std::to_string(10 + item % 50));
    auto notice = label(std::string("审批事项 ") + std::to_string(item)
            + "：出差申请（北京—上海），请在本周五前完成审批，逾期将自动转交部门负责人处理。",
        0);
    name->setContentHuggingPriority(251, LayoutConstraintAxis::Horizontal);
    time->setContentCompressionResistancePriority(751, LayoutConstraintAxis::Horizontal);
    for (auto& v : std::initializer_list<std::shared_ptr<View>> { avatar, name, time, notice })
        row->addSubview(v);
    C::activate({
        C::create(avatar, A::Leading, R::Equal, row, A::Leading, 1, 15),
        C::create(avatar, A::Top, R::Equal, row, A::Top, 1, 10),
        C::create(avatar, A::Width, R::Equal, 40),
        C::create(avatar, A::Height, R::Equal, 40),
        C::create(row, A::Bottom, R::GreaterThanOrEqual, avatar, A::Bottom, 1, 10),
        C::create(name, A::Leading, R::Equal, avatar, A::Trailing, 1, 10),
        C::create(name, A::Top, R::Equal, avatar, A::Top),
        C::create(time, A::Leading, R::GreaterThanOrEqual, name, A::Trailing, 1, 8),
        C::create(row, A::Trailing, R::Equal, time, A::Trailing, 1, 15),
        C::create(time, A::CenterY, R::Equal, name, A::CenterY),
        C::create(notice, A::Leading, R::Equal, name, A::Leading),
        C::create(row, A::Trailing, R::Equal, notice, A::Trailing, 1, 15),
        C::create(notice, A::Top, R::Equal, name, A::Bottom, 1, 4),
        C::create(row, A::Bottom, R::GreaterThanOrEqual, notice, A::Bottom, 1, 10),
    });
    return row;
}

// The rows stacked in a column, each as tall as its content.
std::shared_ptr<View> buildColumn(int serial)
{
    auto column = std::make_shared<View>(Rect(0, 0, 375, 2000));
    std::shared_ptr<View> above;
    for (int i = 0; i < kRows; ++i) {
        auto row = buildRow(i, serial);
        column->addSubview(row);
        C::activate({
            C::create(row, A::Leading, R::Equal, column, A::Leading),
            C::create(row, A::Trailing, R::Equal, column, A::Trailing),
            above ? C::create(row, A::Top, R::Equal, above, A::Bottom) : C::create(row, A::Top, R::Equal, column, A::Top),
            C::create(row, A::Height, R::Equal, 0),
        });
        row->constraints().back()->setPriority(LayoutPriority::FittingSizeLevel);
        above = row;
    }
    return column;
}

int serial = 0;

// The first pass of a new column: every row solved and its labels measured.
void ConstraintColumnLayout(benchmark::State& state)
{
    std::shared_ptr<View> column;
    for (auto _ : state) {
        state.PauseTiming();
        column = buildColumn(++serial);
        state.ResumeTiming();
        column->layoutIfNeeded();
        benchmark::DoNotOptimize(column->subviews().back()->frame());
    }
}

// What a table with self-sizing rows asks of a new page: each row's height
// at the width.
void ConstraintRowFittingHeights(benchmark::State& state)
{
    std::vector<std::shared_ptr<View>> rows;
    for (auto _ : state) {
        state.PauseTiming();
        ++serial;
        rows.clear();
        for (int i = 0; i < kRows; ++i)
            rows.push_back(buildRow(i, serial));
        state.ResumeTiming();
        double total = 0;
        for (auto& row : rows)
            total += row->systemLayoutSizeFitting({ 375, 0 }).height;
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(ConstraintColumnLayout)->Unit(benchmark::kMillisecond)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(ConstraintRowFittingHeights)->Unit(benchmark::kMillisecond)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

std::vector<UiGoal> constraintLayoutGoals()
{
    return {
        { "ConstraintColumnLayout", "first constraint layout of a 20-row list (new texts)", 16 },
        { "ConstraintRowFittingHeights", "fitting heights of 20 constraint rows (new texts)", 16 },
    };
}
