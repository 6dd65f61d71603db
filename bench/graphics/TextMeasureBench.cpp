// How long label sizing takes for chat and feed cells: 10,000 chat-length
// texts (10 to 120 characters) measured at a cell's text width, drawn from a
// wide corpus — the 3,755 common hanzi of GB2312 level 1 and 5,000 Latin words
// — as a real chat history is. Goal: under 200 ms for all of them the first
// time in a fresh process, when every character and word is new to the width
// caches (what a user's first chat page costs after the app has drawn its
// first screen). Later runs are shown for comparison: "new thread" finds the
// process-wide width caches filled but its own results cache empty; "again"
// measures the same texts once more, as a table does on every reload.
#include "BenchCorpus.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "platform/graphics/TextLayout.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr int kTexts = 10000;
constexpr int kWords = 5000;
constexpr double kWidth = 240;
constexpr double kFontSize = 16;
constexpr double kLimitMs = 200;
constexpr const char* kGoal = "measure 10,000 chat texts (wide corpus), first run in a fresh process";

// Distinct word-like Latin tokens: lower case, capitalised and upper case
// words of one to three syllables, and a few with digits (versions, times).
std::vector<std::string> latinWords(std::mt19937& random)
{
    const char* onsets[] = { "", "b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
        "y", "st", "tr", "pl", "ch", "sh", "th", "wr", "qu", "gr" };
    const char* vowels[] = { "a", "e", "i", "o", "u", "ea", "ou", "ai", "y", "ee" };
    const char* codas[] = { "", "", "n", "r", "s", "t", "l", "ng", "ck", "x" };
    auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < std::size_t(kWords)) {
        std::string word;
        for (int s = 1 + int(random() % 3); s > 0; --s)
            word += pick(onsets) + pick(vowels) + pick(codas);
        char numbered[16];
        switch (random() % 20) {
        case 0:
            std::transform(word.begin(), word.end(), word.begin(), [](char c) { return char(c - 'a' + 'A'); });
            break;
        case 1:
            std::snprintf(numbered, sizeof numbered, "v%u.%u", unsigned(random() % 10), unsigned(random() % 20));
            word = numbered;
            break;
        case 2:
            std::snprintf(numbered, sizeof numbered, "%u:%u", unsigned(random() % 24), unsigned(10 + random() % 50));
            word = numbered;
            break;
        case 3:
        case 4:
        case 5:
            word[0] = char(word[0] - 'a' + 'A');
            break;
        default:
            break;
        }
        if (seen.insert(word).second)
            words.push_back(word);
    }
    return words;
}

std::vector<std::string> chatTexts()
{
    const std::vector<std::string> hanzi = levelOneHanzi(kGoal);
    std::mt19937 random(20261213);
    const std::vector<std::string> words = latinWords(random);
    const std::vector<std::string> punctuation { "，", "。", "！", "？", "、", "：", "；", "“", "”", "（", "）" };
    std::vector<std::string> texts;
    texts.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) {
        int length = std::uniform_int_distribution<int>(10, 120)(random);
        std::string text;
        for (int n = 0; n < length;) {
            auto roll = random() % 10;
            if (roll < 2) {
                const std::string& w = words[random() % words.size()];
                if (!text.empty())
                    text += ' ';
                text += w;
                text += ' ';
                n += int(w.size()) + 2;
            } else if (roll < 3) {
                text += punctuation[random() % punctuation.size()];
                ++n;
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
    Font font = Font::systemFont(kFontSize);
    double total = 0;
    for (const auto& text : texts())
        total += measureText(text, font, kWidth).height;
    return total;
}

double timedMs(double (*work)())
{
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Milliseconds for all texts measured once on a new thread, whose own
// results cache is empty.
double newThreadRun()
{
    double ms = 0;
    std::thread([&] {
        measureText("预热 warm", Font::systemFont(kFontSize), kWidth);
        ms = timedMs(measureAll);
    }).join();
    return ms;
}

void BM_MeasureChatTextsNewThread(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(newThreadRun() / 1000);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_MeasureChatTextsNewThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MeasureChatTextsAgain(benchmark::State& state)
{
    measureAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(measureAll());
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_MeasureChatTextsAgain)->Unit(benchmark::kMillisecond);

// A pasted key or a hostile text: 100,000 letters without a break, wrapped
// between characters. Shown for comparison with the chat texts (no goal).
void BM_MeasureLongUnbrokenText(benchmark::State& state)
{
    const std::string text(100000, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(measureText(text, Font::systemFont(kFontSize), kWidth));
}
BENCHMARK(BM_MeasureLongUnbrokenText)->Unit(benchmark::kMillisecond);

} // namespace

constexpr const char* kFirstRunFlag = "--first-run";

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    texts();
    // The app has drawn its first screen before a chat page opens: the font
    // is loaded, but no character or word of the corpus has been measured.
    auto start = std::chrono::steady_clock::now();
    measureText("预热 warm", Font::systemFont(kFontSize), kWidth);
    double fontMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double first = timedMs(measureAll);
    if (argc > 1 && std::strcmp(argv[1], kFirstRunFlag) == 0) {
        std::printf("first %.4f\n", first);
        return 0;
    }
    std::printf("font loaded in %.1f ms (not part of the goal)\n", fontMs);
    benchReportFreshProcesses(kGoal, { kFirstRunFlag }, "first", kLimitMs, "ms", first);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
