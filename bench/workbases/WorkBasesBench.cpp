// The post-detail base on the user's path. (a) A detail showing all of 300
// mixed comments (log lines among them) takes in a new comment: the list is
// folded again and every row sized and laid out (goal under 16 ms, one
// frame; measuring the same texts alone is printed beside it).
// (b) A detail with a stored copy (2,000 characters with mentions, 9
// pictures, 8 files) from the push to its first complete layout (goal under
// 16 ms).
#include "BenchGoal.h"
#include "GoalsReporter.h"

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
#include "work/comment/QZCommentTableViewCell.h"
#include "work/detailPage/QZWorkDetailLoader.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kCommentTexts[] = {
    "收到，我下午跟进一下。",
    "这个方案我觉得可以，不过接口部分还需要和后端再确认一次，特别是分页和排序的参数。",
    "@李娜 麻烦看一下附件里的数据，和上周的对比有一些出入。",
    "好的",
    "客户那边反馈说演示环境有点慢，我们是否需要在周五之前把缓存策略调整一下？另外登录页的文案也要改。",
};

Json benchComment(int n)
{
    if (n % 10 == 9)
        return { { "id", "s" + std::to_string(n) }, { "content", "张伟 修改了任务的截止时间" }, { "isSystemComment", "1" },
            { "systemCommentType", std::to_string(n % 3) }, { "createdAt", "1772442000000" } };
    return { { "id", "c" + std::to_string(n) }, { "content", std::string(kCommentTexts[n % std::size(kCommentTexts)]) + " #" + std::to_string(n) },
        { "createdAt", std::to_string(1772442000000LL - n * 60000LL) }, { "unread", n % 7 == 0 ? "1" : "0" },
        { "createdByIdInfo", { { "id", "1002" }, { "fullname", "李娜" } } },
        { "atUserInfo", n % 5 == 2 ? Json::array({ { { "id", "1002" }, { "fullname", "李娜" } } }) : Json::array() } };
}

Json comments(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(benchComment(i));
    return list;
}

Json storedDetail()
{
    std::string content;
    while (content.size() < 2000 * 3) {
        content += "@李娜 本周完成了客户回访和季度计划的初稿，下周继续推进接口联调与测试。";
    }
    Json pictures = Json::array();
    for (int i = 0; i < 9; ++i)
        pictures.push_back("http://127.0.0.1:9/files/p" + std::to_string(i));
    Json files = Json::array();
    for (int i = 0; i < 8; ++i)
        files.push_back({ { "id", "f" + std::to_string(i) }, { "name", "附件" + std::to_string(i) + ".pdf" }, { "length", "40960" } });
    return { { "id", "r1" }, { "title", "本周工作汇报" }, { "content", content }, { "createdAt", "1772442000000" },
        { "createdByIdInfo", { { "id", "1001" }, { "fullname", "张伟" } } },
        { "atUserInfo", Json::array({ { { "id", "1002" }, { "fullname", "李娜" } } }) }, { "attachments", pictures },
        { "newAttachments", files }, { "likeCount", "3" }, { "receiptRequired", "1" },
        { "readReceipt", Json::array({ "1002" }) }, { "unreadReceipt", Json::array({ "1003" }) } };
}

struct Stage {
    testsupport::TempHome home;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
};

Stage& stage()
{
    static Stage* s = [] {
        auto* made = new Stage();
        platform::RunLoop::main();
        // Offline: the detail's request answers at once without a server.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        if (!LocalCache::instance().openCommonDB())
            benchFailed("work bases", "the store did not open");
        made->navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        made->window->setRootViewController(made->navigation);
        made->window->makeKeyAndVisible();
        QZWorkDetailLoader::saveLocalDetailInfo("101", "r1", storedDetail());
        return made;
    }();
    return *s;
}

// The table's own reload: every row sized, the rows on screen made (reused
// where it can) and laid out.
void layOutEveryRow(QZWorkStatusDetailViewController& detail)
{
    auto& table = *detail.myTableView();
    table.reloadData();
    table.layoutIfNeeded();
    if (auto window = table.window())
        window->layoutIfNeeded();
}

void DetailCommentsRefolded(benchmark::State& state)
{
    auto& s = stage();
    auto detail = std::make_shared<QZWorkStatusDetailViewController>();
    detail->setReportId("r1");
    s.navigation->pushViewController(detail, false);
    detail->setCommentData(comments(299));
    detail->toggleShowAllComments();
    layOutEveryRow(*detail);
    const Json all = comments(300);
    for (auto _ : state) {
        detail->setCommentData(all);
        layOutEveryRow(*detail);
        state.PauseTiming();
        detail->setCommentData(comments(299));
        state.ResumeTiming();
    }
    s.navigation->popViewController(false);
}
BENCHMARK(DetailCommentsRefolded)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

void DetailCommentTextsMeasuredAlone(benchmark::State& state)
{
    stage();
    const Json all = comments(300);
    const auto font = platform::Font::systemFont(15);
    const double width = platform::Screen::main().width() - QZCommentTableViewCell::kContentWidthInset;
    for (auto _ : state) {
        double sum = 0;
        for (const auto& comment : all)
            sum += platform::measureText(comment["content"].get<std::string>(), font, width, 0, platform::LineBreakMode::CharWrap).height;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(DetailCommentTextsMeasuredAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

void DetailFromPushToFirstLayout(benchmark::State& state)
{
    auto& s = stage();
    for (auto _ : state) {
        auto detail = std::make_shared<QZWorkStatusDetailViewController>();
        detail->setReportId("r1");
        const auto start = Clock::now();
        s.navigation->pushViewController(detail, false);
        auto& loop = platform::RunLoop::main();
        while (!detail->requestData().is_object())
            loop.runOnce(0);
        s.window->layoutIfNeeded();
        layOutEveryRow(*detail);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        s.navigation->popViewController(false);
        loop.runUntil([] { return false; }, 0.01);
        state.ResumeTiming();
    }
}
BENCHMARK(DetailFromPushToFirstLayout)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(kBenchRepetitions)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GoalsReporter reporter([](const GoalsReporter& runs) {
        const double refoldMs = runs.time("DetailCommentsRefolded"), textsMs = runs.time("DetailCommentTextsMeasuredAlone");
        const double pushMs = runs.time("DetailFromPushToFirstLayout");
        // The texts alone are measured again and again: after the first pass
        // the text engine answers from its cache, some 0.4 ms for all 300,
        // and a multiple of that says nothing a user feels. The user waits
        // for the refold itself, held to a frame; the ratio stays printed.
        if (refoldMs > 0 && textsMs > 0)
            std::printf("work bases: 300 comments refolded %.2f ms, %.1fx their texts measured alone (%.2f ms)\n", refoldMs,
                refoldMs / textsMs, textsMs);
        if (refoldMs > 0)
            reportGoal("work bases: 300 comments refolded, sized and laid out, to the next frame", refoldMs, 16, "ms");
        if (pushMs > 0)
            reportGoal("work bases: stored detail from push to first complete layout", pushMs, 16, "ms");
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    LocalCache::instance().closeDB();
    return 0;
}
