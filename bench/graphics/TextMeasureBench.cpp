// How long label sizing takes for chat and feed cells: 10,000 chat-length
// texts (mixed Chinese and Latin, 10 to 120 characters) measured at a cell's
// text width. Limit: 200 ms for all of them. "Cold" measures each text for the
// first time (on a fresh thread, whose results cache is empty); "warm"
// measures them again, as a table does on every reload.
#include "platform/graphics/TextLayout.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace platform;

namespace {

constexpr int kTexts = 10000;
constexpr double kWidth = 240;
constexpr double kLimitMs = 200;

std::vector<std::string> chatTexts()
{
    const std::vector<std::string> hanzi { "今", "天", "下", "午", "三", "点", "在", "号", "会", "议", "室", "开", "请",
        "准", "时", "参", "加", "谢", "审", "批", "流", "程", "已", "通", "过", "客", "户", "合", "同", "任", "务", "完",
        "成", "了", "吗", "好", "的", "收", "到", "，", "。", "！" };
    const std::vector<std::string> words { "OK", "meeting", "CRM", "PDF", "v2.3", "2048", "email", "Quorbel", "@张三",
        "http://oa.example.com/x", "10:30", "iPhone" };
    std::mt19937 random(20261213);
    std::vector<std::string> texts;
    texts.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) {
        int length = std::uniform_int_distribution<int>(10, 120)(random);
        std::string text;
        for (int n = 0; n < length;) {
            if (random() % 5 == 0) {
                const std::string& w = words[random() % words.size()];
                text += (text.empty() ? "" : " ") + w + " ";
                n += int(w.size()) + 2;
            } else {
                text += hanzi[random() % hanzi.size()];
                ++n;
            }
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

const std::vector<std::string>& texts()
{
    static const std::vector<std::string> all = chatTexts();
    return all;
}

double measureAll()
{
    Font font = Font::systemFont(16);
    double total = 0;
    for (const auto& text : texts())
        total += measureText(text, font, kWidth).height;
    return total;
}

// Milliseconds for all texts measured once on a new thread (fonts loaded first).
double coldRun()
{
    double ms = 0;
    std::thread([&] {
        measureText("预热 warm", Font::systemFont(16), kWidth);
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(measureAll());
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }).join();
    return ms;
}

void BM_MeasureChatTextsCold(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(coldRun() / 1000);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_MeasureChatTextsCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MeasureChatTextsWarm(benchmark::State& state)
{
    measureAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(measureAll());
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_MeasureChatTextsWarm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The very first run also fills the process-wide caches of character and
    // word widths, which later cold runs (new threads) find filled.
    texts();
    double first = coldRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double cold = 1e9, warm = 1e9;
    measureAll();
    for (int round = 0; round < 5; ++round) {
        cold = std::min(cold, coldRun());
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(measureAll());
        warm = std::min(warm, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("measure %d chat texts at width %.0f, first time in the process: %.1f ms (limit %.0f ms, ratio %.2f)\n",
        kTexts, kWidth, first, kLimitMs, first / kLimitMs);
    std::printf("measure %d chat texts at width %.0f, first time: %.1f ms (limit %.0f ms, ratio %.2f)\n", kTexts,
        kWidth, cold, kLimitMs, cold / kLimitMs);
    std::printf("measure %d chat texts at width %.0f, again: %.1f ms (limit %.0f ms, ratio %.2f)\n", kTexts, kWidth,
        warm, kLimitMs, warm / kLimitMs);
    return 0;
}
