// The work feed on the user's path. (a) The 40th next page of a feed: 1,000
// stored rows read back and built into items off the main thread, against
// reading the same rows' texts from the store and parsing them into Json
// alone, in the same run (goal at most 2x), with under 1 ms of it on the
// main thread. (b) Row heights of 1,000 varied posts and announcements on
// the rows' prototypes, against measuring their texts alone with the text
// engine (goal at most 1.5x).
#include "BenchGoal.h"
#include "BenchTime.h"
#include "GoalsReporter.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "work/feed/QZWorkViewItem.h"
#include "work/feed/QZWorkViewManager.h"
#include "work/feed/WorkAnnoucementViewCell.h"
#include "work/feed/WorkPostsViewCell.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr int kRows = 1000;

const char* const kTexts[] = {
    "今天下午的客户演示很顺利，感谢 @李娜 的现场支持！",
    "分享一篇关于移动端性能优化的文章，里面的启动耗时分析思路很值得借鉴 https://blog.qinghe.example/perf",
    "测试环境已经部署到 2.8.0-rc1，回归用例请按照清单执行，有问题随时在群里反馈。周五之前需要给出测试结论，"
    "以便周末安排发布。另外请注意新的埋点规范，所有新页面都需要补充曝光事件。",
    "",
    "收到",
    "项目复盘：这次延期主要是接口变更没有同步，后面我们在需求评审时一起确认接口，并在变更时第一时间通知到前端和移动端。",
};

Json feedItem(int n)
{
    Json pictures = Json::array();
    for (int i = 0; i < n % 10; ++i)
        pictures.push_back("http://files.example/p" + std::to_string(n) + "-" + std::to_string(i));
    Json files = Json::array();
    for (int i = 0; i < n % 3; ++i)
        files.push_back({ { "id", "f" + std::to_string(i) }, { "name", "说明" + std::to_string(i) + ".pdf" }, { "length", "2048" } });
    return { { "id", "p" + std::to_string(n) }, { "objectType", n % 5 == 0 ? "104" : "105" },
        { "createdAt", std::to_string(1772442000000LL - n * 60000LL) }, { "title", "标题" + std::to_string(n) },
        { "content", std::string(kTexts[n % std::size(kTexts)]) + (n % 4 ? " #" + std::to_string(n) : std::string()) }, { "commentCount", std::to_string(n % 7) },
        { "likeCount", std::to_string(n % 4) }, { "likeList", Json::array({ { { "createdById", "1002" } } }) },
        { "attachments", pictures }, { "newAttachments", files }, { "unread", n % 6 == 0 ? "1" : "0" },
        { "createdByIdInfo", { { "id", "1002" }, { "fullname", "李娜" }, { "avatar", "" } } },
        { "scopeInfo", Json::array({ { { "id", "2001" }, { "fullname", "全公司" }, { "type", "3" } } }) },
        { "atUserInfo", Json::array({ { { "id", "1003" }, { "fullname", "张伟" } } }) } };
}

struct Feed {
    testsupport::TempHome home;
    std::shared_ptr<QZWorkViewManager> loader;
};

Feed& feed()
{
    static Feed* f = [] {
        auto* made = new Feed();
        platform::RunLoop::main();
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        auto& store = LocalCache::instance();
        if (!store.openCommonDB())
            benchFailed("feed page", "the store did not open");
        Json items = Json::array();
        for (int n = 0; n < kRows; ++n)
            items.push_back(feedItem(n));
        store.insertMyListItems("posts", std::nullopt, items);
        made->loader = QZWorkViewManager::initWithType("105");
        return made;
    }();
    return *f;
}

// One store load; the time the main thread was busy with it goes to `mainMs`,
// in the thread's own CPU time: other programs on a shared machine must not
// count as the main thread's work.
void storeLoad(QZWorkViewManager& loader, double& mainMs)
{
    bool done = false;
    double start = benchThreadCpuMs();
    loader.requestDataFromDBWithDoneBlock([&] { done = true; });
    mainMs += benchThreadCpuMs() - start;
    auto& loop = platform::RunLoop::main();
    while (!done) {
        // The loop sleeps until the list comes; sleeping takes no CPU time,
        // so the turns count only the main thread's own work.
        start = benchThreadCpuMs();
        loop.runOnce(0.05);
        mainMs += benchThreadCpuMs() - start;
    }
}

void FeedPageFromStore(benchmark::State& state)
{
    auto& f = feed();
    double mainMs = 0;
    // The list grows a page at a time until it shows every row: the 40th page.
    while (f.loader->workArray().size() < std::size_t(kRows))
        storeLoad(*f.loader, mainMs);
    double total = 0, mainTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        mainMs = 0;
        const auto start = BenchClock::now();
        storeLoad(*f.loader, mainMs);
        total += benchMsSince(start);
        mainTotal += mainMs;
        ++runs;
        benchmark::DoNotOptimize(f.loader->workArray().size());
    }
    if (f.loader->workArray().size() != std::size_t(kRows))
        benchFailed("feed page", "the list does not show every stored row");
    state.counters["main_ms"] = mainTotal / runs;
    state.counters["load_ms"] = total / runs;
}
BENCHMARK(FeedPageFromStore)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);


void FeedRowsParsedAlone(benchmark::State& state)
{
    feed();
    auto& store = LocalCache::instance();
    for (auto _ : state) {
        const Json rows = store.queryMyListItems("posts", std::nullopt, 0, kRows + 25);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(FeedRowsParsedAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

// 1,000 items whose texts no measurement has seen yet: a refresh brings
// new posts, so both sides measure cold texts.
std::vector<std::shared_ptr<QZWorkViewItem>> freshItems()
{
    static int batch = 0;
    ++batch;
    std::vector<std::shared_ptr<QZWorkViewItem>> items;
    for (int n = 0; n < kRows; ++n) {
        Json dict = feedItem(n);
        const std::string content = dict["content"];
        dict["content"] = content + " " + std::to_string(batch) + "." + std::to_string(n);
        items.push_back(std::make_shared<QZWorkViewItem>(dict));
    }
    return items;
}

void FeedRowHeights(benchmark::State& state)
{
    feed();
    for (auto _ : state) {
        state.PauseTiming();
        const auto items = freshItems();
        state.ResumeTiming();
        double sum = 0;
        for (const auto& item : items)
            sum += item->objectType() == "104" ? WorkAnnoucementViewCell::heightForItem(*item)
                                               : WorkPostsViewCell::heightForItem(*item);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(FeedRowHeights)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

void FeedTextsMeasuredAlone(benchmark::State& state)
{
    const platform::Font font = platform::Font::systemFont(QZWorkViewCell::kContentFontSize);
    const double width = platform::Screen::main().width() - 28;
    for (auto _ : state) {
        state.PauseTiming();
        const auto items = freshItems();
        state.ResumeTiming();
        double sum = 0;
        for (const auto& item : items)
            sum += platform::measureText(item->contentExplained(), font, width, 0, platform::LineBreakMode::WordWrap).height;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(FeedTextsMeasuredAlone)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GoalsReporter reporter([](const GoalsReporter& runs) {
        const double pageMs = runs.time("FeedPageFromStore"), pageMainMs = runs.counter("FeedPageFromStore", "main_ms");
        const double parseMs = runs.time("FeedRowsParsedAlone");
        const double heightsMs = runs.time("FeedRowHeights"), textsMs = runs.time("FeedTextsMeasuredAlone");
        if (pageMs > 0 && parseMs > 0)
            reportGoal("feed: 40th page from the store / the rows read and parsed alone", pageMs / parseMs, 2, "x");
        if (pageMs > 0)
            reportGoal("feed: 40th page, time on the main thread", pageMainMs, 1, "ms");
        if (heightsMs > 0 && textsMs > 0)
            reportGoal("feed: 1,000 row heights / their texts measured alone", heightsMs / textsMs, 1.5, "x");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    LocalCache::instance().closeDB();
    return 0;
}
