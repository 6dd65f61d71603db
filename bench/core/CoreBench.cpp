// Core services throughput: pinyin of Chinese names (the contact directory
// converts every name at each synchronisation) and the JSON path readers on a
// large reply. Goal: 50,000 names converted (whole text and initials) in
// under 0.25 s on one core the first time in a fresh process — what a user's
// first directory load costs, setting up ICU included when a reading needs it.
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringPinyin.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <random>

namespace {

constexpr int kNames = 50000;
constexpr double kPinyinGoalMs = 250;

std::string utf8Of(char32_t c)
{
    std::string s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

// Two to four characters drawn from the whole basic CJK block: the widest
// spread of characters, so the reading table meets as many as it can.
const std::vector<std::string>& randomNames()
{
    static const std::vector<std::string> names = [] {
        std::mt19937 rng(7);
        std::vector<std::string> out;
        out.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            std::string name;
            int length = 2 + static_cast<int>(rng() % 3);
            for (int j = 0; j < length; ++j)
                name += utf8Of(0x4E00 + rng() % (0x9FA5 - 0x4E00 + 1));
            out.push_back(std::move(name));
        }
        return out;
    }();
    return names;
}

std::size_t convertAll()
{
    std::size_t bytes = 0;
    for (const auto& name : randomNames())
        bytes += toPinyin(name, "").size() + toPinyinFirstChar(name).size();
    return bytes;
}

// Later passes, for comparison with the first.
void PinyinNames(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(convertAll());
    state.counters["names/s"] = benchmark::Counter(static_cast<double>(kNames) * state.iterations(), benchmark::Counter::kIsRate);
}

// A list reply of about 1 MB.
const std::string& largeReplyText()
{
    static const std::string text = [] {
        Json items = Json::array();
        for (int i = 0; items.dump().size() < 1'000'000; ++i)
            items.push_back({ { "id", std::to_string(100000 + i) }, { "name", "任务名称 " + std::to_string(i) },
                { "count", std::to_string(i % 97) }, { "createdAt", "1772442000000" }, { "amount", 12.5 + i },
                { "owner", { { "id", i }, { "name", "张三" }, { "avatar", "http://img.example/" + std::to_string(i) } } },
                { "tags", { "a", "b", "c" } } });
        return Json { { "status", "0" }, { "message", "" }, { "data", { { "items", items } } } }.dump();
    }();
    return text;
}

void JsonParseReply(benchmark::State& state)
{
    const std::string& text = largeReplyText();
    for (auto _ : state)
        benchmark::DoNotOptimize(dictionaryWithJsonString(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void JsonPathReaders(benchmark::State& state)
{
    const Json reply = dictionaryWithJsonString(largeReplyText());
    const std::size_t count = jsonArrayAtPath(reply, "data/items").size();
    std::vector<std::string> prefixes;
    for (std::size_t i = 0; i < count; ++i)
        prefixes.push_back("data/items/" + std::to_string(i) + "/");
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const auto& prefix : prefixes) {
            sum += jsonStringAtPath(reply, prefix + "name").size();
            sum += static_cast<std::size_t>(jsonIntegerAtPath(reply, prefix + "count", 0));
            sum += jsonStringAtPath(reply, prefix + "owner/name").size();
            sum += static_cast<std::size_t>(jsonDoubleAtPath(reply, prefix + "amount", 0));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["items/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["items"] = static_cast<double>(count);
}

} // namespace

BENCHMARK(PinyinNames)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonParseReply)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonPathReaders)->Unit(benchmark::kMillisecond);

constexpr const char* kFirstRunFlag = "--first-run";

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    // The goal first, before anything else in the process has read a name.
    randomNames();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(convertAll());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (argc > 1 && std::strcmp(argv[1], kFirstRunFlag) == 0) {
        std::printf("first %.4f\n", ms);
        return 0;
    }
    benchReportFreshProcesses("pinyin of 50,000 names (whole text and initials), first pass in a fresh process",
        { kFirstRunFlag }, "first", kPinyinGoalMs, "ms", ms);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
