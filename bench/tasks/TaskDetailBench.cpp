// The task detail's redraw after an edit notice for a heavy task: 50
// principals, 200 sub-tasks, a 500-character description with 20 mentions
// and 100 comments loaded, on a 375-point screen in a window. Goal: each
// redraw (the notice to the laid-out header) under one 16 ms frame, with no
// row of the property panel made again after the first draw.
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskPropertyView.h"
#include "tasks/QZTaskDetailViewController2.h"
#include "work/comment/QZCommentTableViewController.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using DetailClock = std::chrono::steady_clock;
constexpr double kDetailFrameGoalMs = 16;
constexpr int kDetailRedraws = 30;

// Person 0 gets id 2000, the id the benchmark sets as the current user, so that user is the task's
// creator, a principal and one of those done.
Json detailPerson(int n)
{
    return { { "id", std::to_string(2000 + n) }, { "type", "0" }, { "fullname", "同事" + std::to_string(n) } };
}

// Only the title depends on the round. The id stays "heavy", which the notice below names as its
// taskId, so each round is a new state of the same task.
Json heavyTask(int round)
{
    Json principals = Json::array(), done = Json::array(), open = Json::array(), mentions = Json::array();
    // Multiples of 3 go to done: 17 of the 50 principals there and 33 in open, so both groups have
    // members to draw.
    for (int i = 0; i < 50; ++i) {
        principals.push_back(detailPerson(i));
        (i % 3 ? open : done).push_back(detailPerson(i));
    }
    std::string description;
    for (int i = 0; i < 20; ++i) {
        mentions.push_back(detailPerson(i));
        description += "@同事" + std::to_string(i) + " 请核对第" + std::to_string(i) + "部分的数据，";
    }
    // size() counts bytes and a hanzi takes three in UTF-8. The 20 mentions make 820 bytes, and 23
    // filler sentences of 30 bytes bring that to 1,510, about 570 characters.
    while (description.size() < 1500)
        description += "并在周五前提交结果。";
    // Every fourth sub-task has status 2, which makes 50 of 200. The completedChildTask of 50
    // below is written by hand and has to follow when these numbers change.
    Json children = Json::array();
    for (int i = 0; i < 200; ++i)
        children.push_back({ { "id", "c" + std::to_string(i) }, { "title", "子任务" + std::to_string(i) },
                             { "status", i % 4 ? 0 : 2 } });
    return { { "id", "heavy" }, { "title", "季度复盘 " + std::to_string(round) }, { "content", description },
             { "status", 0 }, { "priority", 1 }, { "createdByIdInfo", detailPerson(0) },
             { "createdAt", "1765000000000" }, { "dueDate", "1766000000000" }, { "principalIdsInfo", principals },
             { "completedPrincipalIdsInfo", done }, { "uncompletedPrincipalIdsInfo", open },
             { "atScopeInfo", mentions }, { "children", children }, { "completedChildTask", 50 } };
}

// The authors run twice through the 50 principals and the comments are a minute (60,000 ms) apart,
// the first at the task's own createdAt.
Json heavyComments()
{
    Json comments = Json::array();
    for (int i = 0; i < 100; ++i)
        comments.push_back({ { "id", "m" + std::to_string(i) }, { "content", "评论内容 " + std::to_string(i) },
                             { "createdById", std::to_string(2000 + i % 50) }, { "createdByIdInfo", detailPerson(i % 50) },
                             { "createdAt", std::to_string(1765000000000 + i * 60000) }, { "type", "0" } });
    return comments;
}

void BM_TaskDetailRedrawAfterNotice(benchmark::State& state)
{
    // Declared first, so it is destroyed last, after the window and the screen.
    testsupport::TempHome home;
    platform::RunLoop::main().bindToCurrentThread();
    platform::TimeZone::setDefault("Asia/Shanghai");
    // Offline: the screen's own load completes at once and changes nothing.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    QZUser::currentUser().setUserId("2000");
    auto window = std::make_shared<platform::Window>();
    auto detail = QZTaskDetailViewController2::instanceWithTask(QRBModel::objectWithDictionary<QRBTask>(heavyTask(0)));
    window->setRootViewController(platform::NavigationController::create(detail));
    window->makeKeyAndVisible();
    // Work queued by showing the screen gets its turns here, outside the timed part.
    for (int i = 0; i < 20; ++i)
        platform::RunLoop::main().runOnce(0);
    detail->setTask(QRBModel::objectWithDictionary<QRBTask>(heavyTask(0)));
    detail->refreshUI();
    detail->commentList()->setAllComments(heavyComments());
    detail->commentList()->refreshUI();
    window->layoutIfNeeded();
    if (detail->commentList()->commentCount() != 100)
        benchFailed("task detail redraw", "the comments did not load");

    double worst = 0;
    int round = 0;
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < kDetailRedraws; ++i) {
            // Parsed before the clock starts. The notice carries a bare pointer, so saved has to
            // own the task until the redraw is over.
            auto saved = QRBModel::objectWithDictionary<QRBTask>(heavyTask(++round));
            const auto start = DetailClock::now();
            platform::NotificationCenter::defaultCenter().post(KVDProjectManager::kTaskSavedNotification, saved.get(),
                                                               Json { { "taskId", "heavy" } });
            // Runs the layout the notice left pending; without it that work would fall outside the
            // measured time.
            window->layoutIfNeeded();
            const double ms = std::chrono::duration<double, std::milli>(DetailClock::now() - start).count();
            worst = std::max(worst, ms);
            total += ms;
        }
        // Manual time is in seconds and covers 30 redraws: at 10 ms each, total is 300 and the
        // iteration counts as 0.3 s.
        state.SetIterationTime(total / 1000);
    }
    // The title ends in its inline picture after the name and a space.
    if (detail->taskNameLabel()->text().rfind("季度复盘 " + std::to_string(round) + " ", 0) != 0)
        benchFailed("task detail redraw", "the notice did not redraw the title");
    // Every redraw refills the panel's rows; none is made again.
    if (detail->taskPropertyView()->rowViewsLoaded() != QRBTaskPropertyView::kRowCount)
        benchFailed("task detail redraw", "the property panel made its rows again");
    std::printf("task detail redraws after an edit notice: worst %.2f ms over %d\n", worst, round);
    reportGoal("the task detail's redraw after an edit notice (50 principals, 200 sub-tasks, 100 comments), worst",
               worst, kDetailFrameGoalMs, "ms");
    window->setRootViewController(nullptr);
    // The override is process-wide, so it is lifted for whatever runs next.
    platform::Reachability::shared().setOverride(std::nullopt);
}
// The count is fixed, so round ends at 90: 3 iterations of 30 redraws.
BENCHMARK(BM_TaskDetailRedrawAfterNotice)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
