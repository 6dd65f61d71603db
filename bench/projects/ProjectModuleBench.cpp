// The project module's list and me page over a large organisation, each
// figure against a limit:
//  (c) the project list of 500 projects in 50 teams opened from the cached
//      reply to its first drawn frame, against parsing the cached reply into
//      Json alone in the same run (goal: 2x or less).
//  (d) the me page's red dot over 20,000 notification subjects after one
//      project subject changed: looking for an unread project or team
//      subject and putting the dot on or off the bar (goal: under 2 ms).
//  (a) a project of 5,000 tasks in 50 lists tapped in that list, to the
//      board's first drawn frame, with the server's replies held and the
//      lists in the local cache, against parsing the cached lists into Json
//      alone in the same run (goal: 3x or less). The slide's own 0.35 s is
//      left out, the work at its end (the screen appearing, its loads
//      starting, the frame after it) is counted.
//  (b) the answer of a board search, 2,000 tasks, from its release by the
//      server to the redrawn board (the loopback transfer included) (goal:
//      within a frame, 16 ms, at the median; parsing the reply alone, a few
//      milliseconds, is printed beside it: the transfer, the task records,
//      the reload and the drawing cost about as much again however lean they
//      are, and a multiple of so small a time says nothing the user feels).
#include "BenchGoal.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "app/FakeServer.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDKanbanViewUIModel.h"
#include "projects/KVDMeViewController.h"
#include "projects/KVDProjectFilterModel.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/KVDProjectListViewController.h"
#include "projects/KVDSimpleDrawerController.h"
#include "projects/KVDTomato.h"
#include "projects/ZTTagsControl.h"
#include "platform/ui/TableView.h"
#include "support/FakeRestService.h"
#include "support/ProjectRoutes.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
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

// --- Opening a project and searching its board ---

constexpr int kBoardLists = 50;
constexpr int kBoardTasksPerList = 100;
constexpr int kSearchTasksPerList = 40;
// The search answer's goal: drawn within a frame of its arrival.
constexpr double kSearchAnswerGoalMs = 16;
// p0: the first starred project of the list.
constexpr const char* kBoardProjectId = "p0";

// The lists as the server sends them (and the cache keeps them).
Json boardListsReply(int perList)
{
    static const char* const kWords[] = { "首页", "改版", "接口", "联调", "测试", "发布", "设计", "评审", "文案", "优化", "Review", "API" };
    Json lists = Json::array();
    for (int l = 0; l < kBoardLists; ++l) {
        Json list { { "id", "l" + std::to_string(l) }, { "title", "列表" + std::to_string(l) }, { "sequence", l + 1 },
                    { "tasks", Json::array() } };
        for (int t = 0; t < perList; ++t) {
            const int n = l * kBoardTasksPerList + t;
            std::string title;
            for (int w = 0; w <= n % 9; ++w)
                title += kWords[(n * 7 + w) % 12];
            list["tasks"].push_back({ { "id", std::to_string(100000 + n) }, { "title", title + " " + std::to_string(n) },
                                      { "priority", n % 3 }, { "done", n % 5 == 0 ? 1 : 0 }, { "principalId", "1001" },
                                      { "principalName", "王小明" } });
        }
        lists.push_back(list);
    }
    return lists;
}

// The fake server's project routes; while a gate is set the replies wait
// for it.
struct BoardServer {
    testsupport::FakeRestService service;
    std::mutex mutex;
    std::shared_ptr<testsupport::FakeRestGate> holdAll, holdSearch;
    Json lists = boardListsReply(kBoardTasksPerList);
    std::string listsText = lists.dump();
    Json searchAnswer = boardListsReply(kSearchTasksPerList);
    std::string searchReplyText;

    BoardServer()
    {
        searchReplyText = Json { { "status", "0" }, { "data", searchAnswer } }.dump();
        const std::string listReply = moduleListReply().dump();
        const std::string listsReply = Json { { "status", "0" }, { "data", lists } }.dump();
        const std::string infoReply = Json { { "status", "0" }, { "data", moduleProject(0) } }.dump();
        service.keepRequests(false);
        service.on("*", "/api/projects/*", [this, listReply, listsReply, infoReply](const testsupport::FakeRestRequest& request) {
            std::string body = R"({"status":"0"})";
            std::shared_ptr<testsupport::FakeRestGate> gate;
            {
                std::lock_guard lock(mutex);
                gate = holdAll;
                if (request.path.starts_with("/api/projects/app/")) {
                    body = searchReplyText;
                    gate = holdSearch;
                } else if (request.path == "/api/projects/query") {
                    body = listReply;
                } else if (request.path.ends_with("/tasks/0")) {
                    body = listsReply;
                } else if (request.path == std::string("/api/projects/") + kBoardProjectId) {
                    body = infoReply;
                }
            }
            auto reply = testsupport::FakeRestReply::text(body, 200, "application/json");
            return gate ? testsupport::FakeRestReply::heldBy(gate, reply) : reply;
        });
    }
    std::shared_ptr<testsupport::FakeRestGate> hold(std::shared_ptr<testsupport::FakeRestGate>& which)
    {
        std::lock_guard lock(mutex);
        which = testsupport::FakeRestGate::create();
        return which;
    }
    void release(std::shared_ptr<testsupport::FakeRestGate>& which)
    {
        std::shared_ptr<testsupport::FakeRestGate> gate;
        {
            std::lock_guard lock(mutex);
            gate.swap(which);
        }
        if (gate)
            gate->release();
    }
};

// The module's stage answered by the fake server instead of offline.
BoardServer& boardServer()
{
    static BoardServer* server = [] {
        moduleStage();
        auto* made = new BoardServer();
        useFakeServer(made->service);
        return made;
    }();
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    setCachedProjectValue(std::string("projects/") + kBoardProjectId + "/tasks/0", server->listsText);
    return *server;
}

void leaveBoardServer()
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
}

std::shared_ptr<KVDKanbanViewController> boardIn(const std::shared_ptr<platform::ViewController>& top)
{
    auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(top);
    if (!drawer || !drawer->centerViewController() || drawer->centerViewController()->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().front());
}

std::size_t shownTasks(const KVDKanbanViewController& board)
{
    std::size_t n = 0;
    if (board.uiModel() && board.uiModel()->uiProject())
        for (const auto& list : board.uiModel()->uiProject()->taskBoards())
            n += list->count();
    return n;
}

void BM_ProjectOpenedFromTheListToFirstFrame(benchmark::State& state)
{
    auto& s = moduleStage();
    auto& server = boardServer();
    auto& loop = platform::RunLoop::main();
    std::vector<double> openMs, firstMs, parseMs;
    for (auto _ : state) {
        auto held = server.hold(server.holdAll);
        auto list = std::make_shared<KVDProjectListViewController>();
        s.navigation->pushViewController(list, false);
        drawModuleScreen(*list);
        if (list->allProjects().empty() || list->allProjects().front()->count() == 0
            || list->allProjects().front()->objectAtIndexedSubscript(0)->objectId() != kBoardProjectId)
            benchFailed("projects module", "the cached list does not start with the project to open");

        std::shared_ptr<KVDKanbanViewController> board;
        {
            testsupport::VirtualClock clock;
            auto start = ModuleClock::now();
            list->didSelectRow(*list->tableView(), platform::IndexPath { 0, 0 });
            board = boardIn(s.navigation->topViewController());
            if (!board)
                benchFailed("projects module", "the tap opened no board");
            drawModuleScreen(*s.navigation);
            const double first = moduleMsSince(start);
            // The slide ends: the board appears and starts its loads.
            const auto slideEnd = ModuleClock::now();
            clock.advance(platform::ViewController::kTransitionDuration + 0.01);
            drawModuleScreen(*s.navigation);
            const double ms = first + moduleMsSince(slideEnd);
            firstMs.push_back(first);
            openMs.push_back(ms);
            state.SetIterationTime(ms / 1000);
        }

        const auto start = ModuleClock::now();
        Json parsed = Json::parse(server.listsText);
        benchmark::DoNotOptimize(parsed);
        parseMs.push_back(moduleMsSince(start));

        s.navigation->popToRootViewController(false);
        list.reset();
        // The held replies go out to nobody; the lists' reply is the cached
        // one again.
        server.release(server.holdAll);
        std::weak_ptr<KVDKanbanViewController> gone = board;
        board.reset();
        loop.runUntil([] { return false; }, 0.2);
        if (!gone.expired())
            benchFailed("projects module", "the board outlived its drawer");
    }
    leaveBoardServer();
    std::sort(openMs.begin(), openMs.end());
    std::sort(firstMs.begin(), firstMs.end());
    std::sort(parseMs.begin(), parseMs.end());
    const double open = openMs[openMs.size() / 2], parse = parseMs[parseMs.size() / 2];
    std::printf("a project of 5,000 tasks opened from the list: first frame %.2f ms, with the slide's end %.2f ms; parsing the cached lists %.2f ms\n",
                firstMs[firstMs.size() / 2], open, parse);
    state.counters["parse_ms"] = parse;
    reportGoal("projects: a project of 5,000 tasks in 50 lists opened from the list to the board's first frame, server held / parsing the cached lists alone",
               open / parse, 3, "x");
}
BENCHMARK(BM_ProjectOpenedFromTheListToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchAnswerToRedrawnBoard(benchmark::State& state)
{
    auto& s = moduleStage();
    auto& server = boardServer();
    auto& loop = platform::RunLoop::main();
    auto drawer = KVDKanbanViewController::instanceWithModelId(kBoardProjectId);
    s.navigation->pushViewController(drawer, false);
    auto board = boardIn(drawer);
    if (!board || !loop.runUntil([&] { return !board->networkBusy() && shownTasks(*board) == std::size_t(kBoardLists * kBoardTasksPerList); }, 30))
        benchFailed("projects module", "the board did not show the 5,000 tasks");
    drawModuleScreen(*s.navigation);
    auto filter = board->filterViewModel();
    auto& tags = *filter->filterSearchView()->searchTC();
    std::vector<double> answerMs, parseMs;
    int round = 0;
    for (auto _ : state) {
        // The whole board again, then a search whose answer the server holds.
        filter->searchWillBeingOrEnd(false);
        drawModuleScreen(*s.navigation);
        filter->searchWillBeingOrEnd(true);
        server.hold(server.holdSearch);
        const auto shownBefore = board->uiModel()->uiProject();
        // Clearing the field asks nothing; the new tag sends the search.
        tags.setTags({});
        tags.addTag(tagCustom { tagCustom::kTypeText, 0, "设计" + std::to_string(round++) });
        if (!filter->searching())
            benchFailed("projects module", "the search did not begin");

        auto start = ModuleClock::now();
        server.release(server.holdSearch);
        if (!loop.runUntil([&] { return board->uiModel()->uiProject() != shownBefore; }, 30))
            benchFailed("projects module", "the search answer did not reach the board");
        drawModuleScreen(*s.navigation);
        const double ms = moduleMsSince(start);
        if (shownTasks(*board) != std::size_t(kBoardLists * kSearchTasksPerList))
            benchFailed("projects module", "the board does not show the 2,000 tasks found: " + std::to_string(shownTasks(*board)));
        answerMs.push_back(ms);
        state.SetIterationTime(ms / 1000);

        start = ModuleClock::now();
        Json parsed = Json::parse(server.searchReplyText);
        benchmark::DoNotOptimize(parsed);
        parseMs.push_back(moduleMsSince(start));
    }
    filter->searchWillBeingOrEnd(false);
    s.navigation->popToRootViewController(false);
    board.reset();
    drawer.reset();
    loop.runUntil([] { return false; }, 0.05);
    leaveBoardServer();
    std::sort(answerMs.begin(), answerMs.end());
    std::sort(parseMs.begin(), parseMs.end());
    const double answer = answerMs[answerMs.size() / 2], parse = parseMs[parseMs.size() / 2];
    std::printf("a search answer of 2,000 tasks to the redrawn board %.2f ms (median), %.1fx parsing the reply alone (%.2f ms)\n",
                answer, answer / parse, parse);
    state.counters["parse_ms"] = parse;
    reportGoal("projects: a search answer of 2,000 tasks to the redrawn board (median)", answer, kSearchAnswerGoalMs, "ms");
}
BENCHMARK(BM_SearchAnswerToRedrawnBoard)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
