// Work feed II on the user's path. (c) 提醒 scrolled through 50 pages: 500
// notices of every form sized on the row's prototype, against measuring the
// same rows' texts alone with the text engine in the same run (goal at most
// 1.5x, and under 1 ms a row). Each pass scrolls through notices no
// measurement has seen, as a user's first scroll does, and the texts alone
// are those of the same notices told apart by one character: measured after
// the rows, the rows' own texts would be the text engine's kept sizes, not
// measured at all. The first pass of a fresh process is reported on its own
// too (the median of five processes). (d) A share detail with 300 comments
// opened from its stored copy to its first screen laid out (goal under
// 50 ms), the first opening of a fresh process on its own too (the median of
// five processes; under 100 ms, the budget of any screen's first opening).
#include "BenchDriver.h"
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "work/comment/QRBCommentManager.h"
#include "work/detailPage/QZWorkDetailLoader.h"
#include "work/detailPage/ShareDetailVC.h"
#include "work/unread/QZUnreadComment.h"
#include "work/unread/QZUnreadCommentTableViewCell.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fresh process started by the one that reports: one benchmark alone, the
// figure of its first pass printed.
constexpr const char* kFirstFlag = "--first-pass";

using DetailsClock = std::chrono::steady_clock;

constexpr int kNoticePages = 50;
constexpr int kNoticesPerPage = 10;

const char* const kNoticeTexts[] = {
    "收到，我下午跟进一下。",
    "这个方案我觉得可以，不过接口部分还需要和后端再确认一次，特别是分页和排序的参数。",
    "@李娜 麻烦看一下附件里的数据，和上周的对比有一些出入。",
    "好的",
    "客户那边反馈说演示环境有点慢，我们是否需要在周五之前把缓存策略调整一下？另外登录页的文案也要改，"
    "还有几个埋点没有补上，发布前需要一起检查，麻烦大家在群里同步一下各自的进度，谢谢。",
};

Json person(const std::string& id, const std::string& name)
{
    return { { "id", id }, { "fullname", name } };
}

// Every form the row knows: replies, pictures, files, titled and untitled
// posts. `pass` and `side` make the comment texts new to every measurement.
Json noticeDict(int n, int pass, char side)
{
    Json dict { { "commentId", "c" + std::to_string(n) }, { "objectId", "p" + std::to_string(n / 3) },
        { "objectType", "105" }, { "sourceId", "1002" }, { "sourceIdInfo", person("1002", "李娜") },
        { "commentContent",
            std::string(kNoticeTexts[n % std::size(kNoticeTexts)]) + " #" + std::to_string(pass) + side + std::to_string(n) },
        { "postShortCut", n % 4 == 0 ? "" : "本周迭代的需求评审纪要已经整理好了" }, { "postCreatorId", "1001" },
        { "postCreatorIdInfo", person("1001", "王小明") }, { "unread", n % 3 == 0 ? "1" : "0" },
        { "createdAt", std::to_string(1772442000000LL - n * 60000LL) } };
    if (n % 5 == 1)
        dict["commentAttachments"] = Json::array({ "http://127.0.0.1:9/files/a" + std::to_string(n) });
    if (n % 4 == 0)
        dict["postAttachments"] = Json::array({ "http://127.0.0.1:9/files/p" + std::to_string(n) });
    if (n % 6 == 2)
        dict["postNewAttachments"] = Json::array({ { { "id", "f" + std::to_string(n) }, { "name", "纪要.pdf" } } });
    if (n % 2 == 1) {
        dict["commentToContent"] = kNoticeTexts[(n + 2) % std::size(kNoticeTexts)];
        dict["commentToUserId"] = "1001";
        dict["commentToUserIdInfo"] = person("1001", "王小明");
    }
    return dict;
}

struct DetailsStage {
    testsupport::TempHome home;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
};

Json shareComments(int count)
{
    Json list = Json::array();
    for (int n = 0; n < count; ++n)
        list.push_back({ { "id", std::string("c").append(std::to_string(n)) },
            { "content", std::string(kNoticeTexts[n % std::size(kNoticeTexts)]) + " #" + std::to_string(n) },
            { "createdAt", std::to_string(1772442000000LL - n * 60000LL) }, { "unread", n % 9 == 0 ? "1" : "0" },
            { "createdByIdInfo", person("1002", "李娜") } });
    return list;
}

DetailsStage& detailsStage()
{
    static DetailsStage* s = [] {
        auto* made = new DetailsStage();
        platform::RunLoop::main();
        // Offline: the stored copies are all there is.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        if (!LocalCache::instance().openCommonDB())
            benchFailed("feed details", "the store did not open");
        made->navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        made->window->setRootViewController(made->navigation);
        made->window->makeKeyAndVisible();
        Json pictures = Json::array();
        for (int i = 0; i < 6; ++i)
            pictures.push_back("http://127.0.0.1:9/files/s" + std::to_string(i));
        QZWorkDetailLoader::saveLocalDetailInfo("105", "s1",
            { { "id", "s1" }, { "content", "测试环境已经部署到 2.8.0-rc1，回归用例请按照清单执行。" },
                { "createdAt", "1772442000000" }, { "createdByIdInfo", person("1002", "李娜") }, { "attachments", pictures },
                { "newAttachments", Json::array({ { { "id", "f1" }, { "name", "清单.xlsx" }, { "length", "40960" } } }) },
                { "likeCount", "2" }, { "commentCount", "300" } });
        QRBCommentManager::saveLocalCommentInfo("s1", "105", shareComments(300).dump());
        return made;
    }();
    return *s;
}

void UnreadRowsOnThePrototype(benchmark::State& state)
{
    detailsStage();
    const auto font16 = platform::Font::systemFont(16);
    const auto font14 = platform::Font::systemFont(14);
    const double width = platform::Screen::main().width() - 32;
    // The app has drawn screens in these sizes before 提醒 opens: the text
    // engine's start (font configuration, faces) is not the list's to pay,
    // and whichever side measured first would pay it alone.
    for (const double size : { 12.0, 14.0, 15.0, 16.0 })
        benchmark::DoNotOptimize(platform::measureText("提醒 Reminders", platform::Font::systemFont(size), width));
    double rowsMs = 0, textsMs = 0, firstRowsMs = 0, firstTextsMs = 0;
    int pass = 0;
    std::vector<Json> notices, alone;
    for (auto _ : state) {
        notices.clear();
        alone.clear();
        for (int n = 0; n < kNoticePages * kNoticesPerPage; ++n) {
            notices.push_back(noticeDict(n, pass, '.'));
            alone.push_back(noticeDict(n, pass, ':'));
        }
        // As the list does: a notice is read from its dictionary for each row.
        auto start = DetailsClock::now();
        std::int64_t sum = 0;
        for (const auto& dict : notices)
            sum += QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(dict));
        benchmark::DoNotOptimize(sum);
        const double passRowsMs = std::chrono::duration<double, std::milli>(DetailsClock::now() - start).count();
        rowsMs += passRowsMs;

        // The same rows' texts alone: the comment (six lines), the quote (one)
        // and the post's line (two).
        start = DetailsClock::now();
        double heights = 0;
        for (const auto& dict : alone) {
            heights += platform::measureText(dict["commentContent"].get<std::string>(), font16, width, 6,
                platform::LineBreakMode::TruncatingTail).height;
            if (dict.contains("commentToContent"))
                heights += platform::measureText("王小明：" + dict["commentToContent"].get<std::string>(), font16, width, 1,
                    platform::LineBreakMode::TruncatingTail).height;
            heights += platform::measureText("王小明：" + dict["postShortCut"].get<std::string>(), font14, width - 60, 2,
                platform::LineBreakMode::TruncatingTail).height;
        }
        benchmark::DoNotOptimize(heights);
        const double passTextsMs = std::chrono::duration<double, std::milli>(DetailsClock::now() - start).count();
        textsMs += passTextsMs;
        if (pass++ == 0) {
            firstRowsMs = passRowsMs;
            firstTextsMs = passTextsMs;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["rows_ms"] = rowsMs / iterations;
    state.counters["texts_ms"] = textsMs / iterations;
    state.counters["first_rows_ms"] = firstRowsMs;
    state.counters["first_texts_ms"] = firstTextsMs;
    if (benchStartedWith(kFirstFlag)) {
        // A fresh process started by the one that reports.
        std::printf("first %.6f\n", firstRowsMs / firstTextsMs);
        return;
    }
    reportGoal("feed details: 500 unread-comment rows on the prototype / their texts measured alone", rowsMs / textsMs, 1.5, "x");
    benchReportFreshProcesses("feed details: 500 unread-comment rows, first pass of a fresh process / their texts measured alone",
        { "--benchmark_filter=^UnreadRowsOnThePrototype/", kFirstFlag }, "first", 1.5, "x",
        firstRowsMs / firstTextsMs);
    reportGoal("feed details: one unread-comment row on the prototype", rowsMs / iterations / double(notices.size()), 1, "ms");
}
BENCHMARK(UnreadRowsOnThePrototype)->Unit(benchmark::kMillisecond)->Iterations(5);

void ShareDetailFromStoredCopyToFirstScreen(benchmark::State& state)
{
    auto& s = detailsStage();
    double totalMs = 0, firstMs = -1;
    for (auto _ : state) {
        auto detail = std::make_shared<ShareDetailVC>();
        detail->setShareId("s1");
        const auto start = DetailsClock::now();
        s.navigation->pushViewController(detail, false);
        auto& loop = platform::RunLoop::main();
        while (!detail->requestData().is_object() || detail->allCommentsList().size() != 300)
            loop.runOnce(0);
        s.window->layoutIfNeeded();
        detail->myTableView()->layoutIfNeeded();
        const double ms = std::chrono::duration<double, std::milli>(DetailsClock::now() - start).count();
        totalMs += ms;
        if (firstMs < 0)
            firstMs = ms;
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        s.navigation->popViewController(false);
        loop.runUntil([] { return false; }, 0.01);
        state.ResumeTiming();
    }
    if (benchStartedWith(kFirstFlag)) {
        std::printf("first %.4f\n", firstMs);
        return;
    }
    reportGoal("feed details: share detail with 300 comments from its stored copy to the first screen",
        totalMs / double(state.iterations()), 50, "ms");
    // A fresh process has drawn nothing before: its first opening pays for
    // the first text layout, the first image and the first statement of the
    // store, within the budget of every screen's first opening.
    benchReportFreshProcesses(
        "feed details: share detail with 300 comments from its stored copy to the first screen, first opening of a fresh process",
        { "--benchmark_filter=^ShareDetailFromStoredCopyToFirstScreen/", kFirstFlag }, "first", 100,
        "ms", firstMs);
}
BENCHMARK(ShareDetailFromStoredCopyToFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
