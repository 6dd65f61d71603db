// The project module's list and me page over a large organisation, each
// figure against a limit:
//  (c) the project list of 500 projects in 50 teams opened from the cached
//      reply to its first drawn frame, against parsing the cached reply into
//      Json alone in the same run (goal: 2x or less).
//  (d) the me page's red dot over 20,000 notification subjects after one
//      project subject changed: looking for an unread project or team
//      subject and putting the dot on or off the bar (goal: under 2 ms).
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "projects/KVDMeViewController.h"
#include "projects/KVDProjectListViewController.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using ModuleClock = std::chrono::steady_clock;
constexpr int kModuleTeams = 50;
constexpr int kModuleProjectsPerTeam = 10;
constexpr int kModuleSubjects = 20'000;
constexpr std::array<const char*, 6> kModuleKinds = { "101", "102", "3", "405", "600", "601" };

double moduleMsSince(ModuleClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(ModuleClock::now() - start).count();
}

Json moduleProject(int n)
{
    return { { "id", "p" + std::to_string(n) }, { "title", "项目 " + std::to_string(n) + " 官网改版" }, { "attention", n % 7 == 0 ? 1 : 0 },
        { "visible", 1 }, { "leadersInfo", Json::array({ { { "id", "1001" }, { "fullname", "王小明" } } }) } };
}

Json moduleListReply()
{
    Json stars = Json::array(), personal = Json::array(), teams = Json::array();
    for (int t = 0; t < kModuleTeams; ++t) {
        Json projects = Json::array();
        for (int i = 0; i < kModuleProjectsPerTeam; ++i) {
            const int n = t * kModuleProjectsPerTeam + i;
            projects.push_back(moduleProject(n));
            if (n % 7 == 0)
                stars.push_back(moduleProject(n));
        }
        teams.push_back({ { "id", "t" + std::to_string(t) }, { "title", "团队 " + std::to_string(t) }, { "projects", projects } });
    }
    return { { "stars", stars }, { "personal", personal }, { "team", teams } };
}

Json moduleSubject(int n, unsigned unread)
{
    return { { "id", "n" + std::to_string(n) }, { "objectId", std::to_string(10'000 + n) },
        { "objectType", kModuleKinds[std::size_t(n) % kModuleKinds.size()] }, { "title", "通知 " + std::to_string(n) }, { "status", 1 },
        { "unread", unread }, { "version", "1" },
        { "lastSubjectMessage", { { "createdById", "1002" }, { "operation", "评论了" }, { "createdAt", 1'772'442'000'000LL - n * 1000LL } } } };
}

struct ModuleStage {
    testsupport::TempHome home;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::string cachedList;
};

ModuleStage& moduleStage()
{
    static ModuleStage* s = [] {
        auto* made = new ModuleStage();
        auto& loop = platform::RunLoop::main();
        loop.bindToCurrentThread();
        // Offline: every request answers at once and leaves the cache.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("2001"));
        auto& store = LocalCache::instance();
        if (!store.openCommonDB() || !store.openNotifyCenterDB())
            benchFailed("projects module", "the store did not open");
        if (!loop.runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB(); }, 30))
            benchFailed("projects module", "the notification centre did not load");
        made->cachedList = moduleListReply().dump();
        setCachedProjectValue("projects/query", made->cachedList);
        if (cachedProjectValue("projects/query").value_or("") != made->cachedList)
            benchFailed("projects module", "the list reply was not cached");
        Json all = Json::array();
        // Read project and team subjects only: the dot's look goes through
        // every subject before it answers no.
        for (int i = 0; i < kModuleSubjects; ++i) {
            const std::string kind = kModuleKinds[std::size_t(i) % kModuleKinds.size()];
            all.push_back(moduleSubject(i, kind == "600" || kind == "601" ? 0 : (i % 20 == 0 ? 2 : 0)));
        }
        store.mergeNotifyCenterItems(all);
        if (store.getAllLocalNotifyCenterItems().size() != std::size_t(kModuleSubjects))
            benchFailed("projects module", "the subjects were not stored");
        made->navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        made->window->setRootViewController(made->navigation);
        made->window->makeKeyAndVisible();
        loop.runUntil([] { return false; }, 0.05);
        return made;
    }();
    return *s;
}

void drawModuleScreen(platform::ViewController& screen)
{
    if (auto window = screen.view()->window())
        window->layoutIfNeeded();
    auto image = platform::ViewRenderer::render(*screen.view(), 1);
    benchmark::DoNotOptimize(image);
}

void BM_ProjectListFromCacheToFirstFrame(benchmark::State& state)
{
    auto& s = moduleStage();
    auto& loop = platform::RunLoop::main();
    std::vector<double> openMs, parseMs;
    for (auto _ : state) {
        auto start = ModuleClock::now();
        Json parsed = Json::parse(s.cachedList);
        benchmark::DoNotOptimize(parsed);
        parseMs.push_back(moduleMsSince(start));

        start = ModuleClock::now();
        auto list = std::make_shared<KVDProjectListViewController>();
        s.navigation->pushViewController(list, false);
        // The cached reply is handed over inside the load's call.
        if (list->allProjects().size() != std::size_t(2 + kModuleTeams))
            benchFailed("projects module", "the cached list did not show: " + std::to_string(list->allProjects().size()) + " sections");
        drawModuleScreen(*list);
        const double ms = moduleMsSince(start);
        openMs.push_back(ms);
        state.SetIterationTime(ms / 1000);
        s.navigation->popViewController(false);
        loop.runUntil([] { return false; }, 0.01);
    }
    std::sort(openMs.begin(), openMs.end());
    std::sort(parseMs.begin(), parseMs.end());
    const double open = openMs[openMs.size() / 2], parse = parseMs[parseMs.size() / 2];
    state.counters["parse_ms"] = parse;
    reportGoal("projects: list of 500 projects in 50 teams from cache to first frame / parsing the cached reply alone", open / parse, 2, "x");
}
BENCHMARK(BM_ProjectListFromCacheToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MePageRedDotAfterOneChange(benchmark::State& state)
{
    auto& s = moduleStage();
    auto& loop = platform::RunLoop::main();
    auto me = std::make_shared<KVDMeViewController>();
    s.navigation->pushViewController(me, false);
    loop.runUntil([] { return false; }, 0.02);
    std::vector<double> times;
    int flips = 0;
    for (auto _ : state) {
        // One project subject turns unread, then the same one read again.
        const int n = 4 + 6 * ((flips / 2) % 100);
        Json change = moduleSubject(n, ++flips % 2 ? 1 : 0);
        change["status"] = 4;
        LocalCache::instance().mergeNotifyCenterItems(Json::array({ change }));
        loop.runUntil([] { return false; }, 0.001);
        const auto start = ModuleClock::now();
        me->showUnreadRedDotThingIfNeeded();
        const double ms = moduleMsSince(start);
        if (me->redDotShown() != (flips % 2 == 1))
            benchFailed("projects module", "the red dot does not follow the change: unread found "
                + std::to_string(KVDMeViewController::notifyCenterHasUnreadItemOfTypes({ "600", "601" })) + ", on the bar "
                + std::to_string(me->redDotShown()) + ", in a navigation " + std::to_string(me->navigationController() != nullptr));
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    s.navigation->popViewController(false);
    loop.runUntil([] { return false; }, 0.02);
    std::sort(times.begin(), times.end());
    reportGoal("projects: me page red dot over 20,000 subjects after one change", times[times.size() / 2], 2, "ms");
}
BENCHMARK(BM_MePageRedDotAfterOneChange)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
