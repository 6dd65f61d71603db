// How long a feed or chat page's rich labels take: 1,000 chat-length texts
// (10 to 120 characters of common hanzi and punctuation; a third of them with
// one to three emoji codes, a quarter starting with an @mention, and links,
// phone numbers, e-mail addresses and topics in a few, as a chat history
// mixes them) given to one rich label, as a reused cell's label gets them,
// and sized at a bubble's text width. Goal: under 100 ms for all of them the
// first time in a fresh process (the median of five processes): the emoji
// table is read, the patterns compiled and every character is new to the
// width caches.
//
// The ratio to plain text layout of the same texts compares like with like:
// each side on a new thread of its own, after the first run filled the
// process-wide width caches, with nothing of its own measured before.
#include "BenchCorpus.h"
#include "BenchDriver.h"
#include "BenchGoal.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/graphics/TextLayout.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTexts = 1000;
constexpr double kWidth = 240;
constexpr double kFontSize = 16;
constexpr double kLimitMs = 100;
constexpr const char* kGoal = "parse + lay out 1,000 rich chat texts, first run in a fresh process";

std::vector<std::string> richTexts()
{
    const std::vector<std::string> hanzi = levelOneHanzi(kGoal);
    // Codes the table knows and a few it does not, as people type them.
    const std::vector<std::string> codes { "[微笑]", "[呲牙]", "[强]", "[握手]", "[玫瑰]", "[偷笑]", "[流泪]",
        "[OK]", "[爱心]", "[抱拳]", "[捂脸]", "[旺柴]" };
    const std::vector<std::string> punctuation { "，", "。", "！", "？", "、", "：" };
    const std::vector<std::string> links { "http://oa.quorbel.cn/work/report/20261213", "https://www.quorbel.com/h5/vote.html?id=88",
        "www.example.com.cn/docs", "ftp://files.quorbel.cn/a.zip" };
    std::mt19937 random(20261214);
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    auto someHanzi = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += hanzi[random() % hanzi.size()];
        return s;
    };
    std::vector<std::string> texts;
    texts.reserve(kTexts);
    for (int i = 0; i < kTexts; ++i) {
        const int length = std::uniform_int_distribution<int>(10, 120)(random);
        std::vector<std::string> pieces;
        for (int n = 0; n < length; ++n)
            pieces.push_back(random() % 8 == 0 ? punctuation[random() % punctuation.size()] : hanzi[random() % hanzi.size()]);
        // A third of the messages carry one to three emoji, anywhere in them.
        if (chance(35)) {
            for (int e = 1 + int(random() % 3); e > 0; --e)
                pieces.insert(pieces.begin() + std::ptrdiff_t(random() % (pieces.size() + 1)), codes[random() % codes.size()]);
        }
        std::string text;
        if (chance(25))
            text += "@" + someHanzi(2 + int(random() % 2)) + " ";
        if (chance(3))
            text += "#" + someHanzi(4) + "#";
        for (const auto& piece : pieces)
            text += piece;
        if (chance(15))
            text += " " + links[random() % links.size()] + " ";
        if (chance(5))
            text += "电话" + std::to_string(13800000000LL + random() % 100000000) + "。";
        if (chance(3))
            text += "邮件 li" + std::to_string(random() % 1000) + "@quorbel.com";
        texts.push_back(std::move(text));
    }
    return texts;
}

const std::vector<std::string>& texts()
{
    static const std::vector<std::string> all = richTexts();
    return all;
}

double layOutRich()
{
    auto label = std::make_shared<MZEmojiLabel>();
    label->setFont(platform::Font::systemFont(kFontSize));
    double total = 0;
    for (const auto& text : texts()) {
        label->setText(text);
        total += label->preferredSizeWithMaxWidth(kWidth).height;
    }
    return total;
}

double layOutPlain()
{
    const platform::Font font = platform::Font::systemFont(kFontSize);
    double total = 0;
    for (const auto& text : texts())
        total += platform::measureText(text, font, kWidth).height;
    return total;
}

double timedMs(double (*work)())
{
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Milliseconds for the work on a new thread whose font is loaded but which
// has measured nothing else.
double onNewThread(double (*work)())
{
    double ms = 0;
    std::thread([&] {
        platform::measureText("预热 warm", platform::Font::systemFont(kFontSize), kWidth);
        ms = timedMs(work);
    }).join();
    return ms;
}

void BM_RichTextsNewThread(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(onNewThread(layOutRich) / 1000);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_RichTextsNewThread)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlainTextsNewThread(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(onNewThread(layOutPlain) / 1000);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_PlainTextsNewThread)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

constexpr const char* kFirstRunFlag = "--first-run";

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    texts();
    // The app has drawn its first screen before a feed opens: the font is
    // loaded, but nothing of the corpus has been measured.
    platform::measureText("预热 warm", platform::Font::systemFont(kFontSize), kWidth);
    const double first = timedMs(layOutRich);
    if (argc > 1 && std::strcmp(argv[1], kFirstRunFlag) == 0) {
        std::printf("first %.4f\n", first);
        return 0;
    }
    benchReportFreshProcesses(kGoal, { kFirstRunFlag }, "first", kLimitMs, "ms", first);

    const double rich = onNewThread(layOutRich);
    const double plain = onNewThread(layOutPlain);
    std::printf("same texts on new threads: rich %.1f ms, plain %.1f ms, ratio rich/plain %.2f\n", rich, plain,
        plain > 0 ? rich / plain : 0.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
