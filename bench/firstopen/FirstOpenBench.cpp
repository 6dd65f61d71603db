// What a user waits for when a tap or a tab opens a screen, timed the way the
// user meets it: in a process that has opened nothing yet. The program is a
// driver: it fills one sandbox per screen, then starts itself again as a new
// process for every run, and each of those opens the screen once for the
// first drawn frame of the process and then again for the warm figure, and
// scrolls the list a frame at a time for its slowest frame. Every figure is
// the median of the runs; the machine's load is printed beside it.
//
//   bench_firstopen [--screens=chat,feed,mytasks] [--runs=N] [--all-cores] [--keep=DIR]
//
// --keep fills the sandboxes in DIR once and keeps them for the next run.
//
// To see where a first opening goes, profile one child alone with perf
// recording only the first opening:
//   mkfifo ctl; perf record -D -1 --control fifo:ctl -g --
//     env QUORBEL_BENCH_PERF_CONTROL=ctl bench_firstopen --child=chat --home=DIR
// (one command line)
// (DIR filled first by bench_firstopen --build=chat --home=DIR).
//
// Budgets: first drawn frame in a fresh process <= 100 ms (the chat room
// <= 30 ms), warm <= 16 ms, slowest frame of a scroll <= 16 ms. A list may
// wait 0.2 s before its first refresh from the server, but its stored rows
// must be drawn before that, so the frame timed is the first one showing rows.
#include "BenchChatStore.h"
#include "BenchDisplay.h"
#include "BenchFeedPosts.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatCell.h"
#include "chat/ChatScreens.h"
#include "chat/QZChatRoom.h"
#include "chat/QZThreadViewController.h"
#include "chat/Thread.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "tasks/MyTaskFilters.h"
#include "tasks/QZMyTaskViewController.h"
#include "tasks/TaskScreens.h"
#include "work/WorkFeedScreens.h"
#include "work/feed/QZWorkViewManager.h"
#include "work/lists/QZWorkPostViewController.h"

#include <nlohmann/json.hpp>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRuns = 5;
constexpr int kWarmOpens = 9;
constexpr int kScrollFrames = 40;
constexpr double kScrollStep = 40;
constexpr double kFrameMs = 16;
constexpr double kFreshMs = 100;

// --- The process every screen opens in --------------------------------------

struct Process {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> stack;
};

void settle()
{
    for (int i = 0; i < 1000 && platform::RunLoop::main().runOnce(0); ++i) { }
}

void draw(const Process& p)
{
    benchDrawFrame(*p.window);
}

void signIn(const std::string& home, const std::string& userId, const std::string& organizationId)
{
    platform::Sandbox::setHome(home);
    platform::RunLoop::main().bindToCurrentThread();
    platform::TimeZone::setDefault("Asia/Shanghai");
    // Offline: a screen's request fails at once, so what is timed is the
    // screen and its stored rows, never the network.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    ServerEnvironment::instance().setEnviroment(0);
    QZUser::currentUser().setUserId(userId);
    QZUser::currentUser().setOrganizationId(organizationId);
}

// What launch has done before the user taps: the screens registered, the
// store open, a window with the tab the user landed on drawn once.
Process launched(const std::shared_ptr<platform::ViewController>& landing)
{
    registerChatScreens();
    registerTaskScreens();
    registerWorkFeedScreens();
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openIMDB())
        benchFailed("first openings", "the store did not open");
    store.waitForIntegrityChecks();
    Process p;
    p.window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    p.stack = platform::NavigationController::create(landing);
    p.window->setRootViewController(p.stack);
    p.window->makeKeyAndVisible();
    ScreenShellHook::shared().appWindow = [w = p.window] { return w; };
    p.window->layoutIfNeeded();
    settle();
    draw(p);
    return p;
}

// A plain landing tab with a title and a line of text: the launch has drawn
// text before any screen is opened.
std::shared_ptr<platform::ViewController> plainLanding()
{
    auto landing = std::make_shared<platform::ViewController>();
    landing->setTitle("工作台");
    auto label = std::make_shared<platform::Label>(platform::Rect(16, 80, 300, 24));
    label->setText("今天有 3 项待办");
    landing->view()->addSubview(label);
    return landing;
}

// Runs the loop until `shown` holds, then lays the window out and draws it.
void untilDrawn(const Process& p, const std::function<bool()>& shown, const char* what)
{
    auto& loop = platform::RunLoop::main();
    const auto start = BenchClock::now();
    for (;;) {
        p.window->layoutIfNeeded();
        if (shown())
            break;
        loop.runOnce(0.002);
        if (benchMsSince(start) > 10000)
            benchFailed(what, "the screen showed no rows within 10 s");
    }
    draw(p);
}

// The slowest of a list's frames scrolled a step at a time, each laid out
// and drawn; up when the list opens at its end (a chat room), down otherwise.
double slowestScrollFrame(const Process& p, platform::TableView& table)
{
    table.layoutIfNeeded();
    const double bottom = std::max(0.0, table.contentSize().height - table.bounds().size.height);
    const double direction = table.contentOffset().y >= bottom - 1 && bottom > 0 ? -1 : 1;
    double slowest = 0;
    for (int i = 0; i < kScrollFrames; ++i) {
        const auto start = BenchClock::now();
        auto offset = table.contentOffset();
        offset.y = std::clamp(offset.y + direction * kScrollStep, 0.0, std::max(0.0, table.contentSize().height - table.bounds().size.height));
        table.setContentOffset(offset, false);
        p.window->layoutIfNeeded();
        draw(p);
        settle();
        slowest = std::max(slowest, benchMsSince(start));
    }
    return slowest;
}

// Tells a perf recording started with --control (see the top) to record
// only the first opening.
void perfControl(const char* command)
{
    static const char* fifo = std::getenv("QUORBEL_BENCH_PERF_CONTROL");
    if (!fifo)
        return;
    if (FILE* f = std::fopen(fifo, "w")) {
        std::fprintf(f, "%s\n", command);
        std::fclose(f);
    }
}

struct Figures {
    double first = 0;
    double firstCpu = 0;
    double warm = 0;
    double scroll = 0;
};

// Opens a screen once for the first drawn frame of the process, then
// kWarmOpens times again for the warm figure, and scrolls the last one.
// `open` makes the screen, `shown` says its rows are on it, `list` is the
// list scrolled; `beforeEach` runs outside the clock before every opening.
template <class Opened, class Shown, class List>
Figures measureOpenings(const Process& p, const char* what, const std::function<std::shared_ptr<Opened>()>& open,
    Shown shown, List list, const std::function<void()>& beforeEach = {})
{
    Figures f;
    std::vector<double> warm;
    for (int i = 0; i <= kWarmOpens; ++i) {
        if (beforeEach)
            beforeEach();
        if (i == 0)
            perfControl("enable");
        const auto start = BenchClock::now();
        const double startCpu = benchProcessCpuMs();
        auto screen = open();
        p.stack->pushViewController(screen, false);
        untilDrawn(p, [&] { return shown(*screen); }, what);
        const double ms = benchMsSince(start);
        if (i == 0) {
            perfControl("disable");
            f.firstCpu = benchProcessCpuMs() - startCpu;
        }
        (i == 0 ? f.first : warm.emplace_back()) = ms;
        if (i == kWarmOpens)
            f.scroll = slowestScrollFrame(p, list(*screen));
        p.stack->popToRootViewController(false);
        settle();
    }
    f.warm = benchMedian(warm);
    return f;
}

// --- The screens --------------------------------------------------------------

struct Screen {
    const char* name;
    const char* what;
    double freshGoalMs;
    // Fills the sandbox, in a process of its own.
    std::function<void(const std::string& home)> build;
    // Signs in, launches, opens the screen once cold and then warm.
    std::function<Figures(const std::string& home)> measure;
};

// The chat room: 100,000 messages of a conversation in a database of
// 1,000,000, opened from the conversation list the launch drew.
constexpr int kChatRows = 1000000;

void buildChat(const std::string& home)
{
    signIn(home, "9001", "2002");
    fillBenchChatStore(kChatRows);
    // The common database too, as a signed-in sandbox has it.
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openIMDB())
        benchFailed("chat room database", "the store did not open");
    store.waitForIntegrityChecks();
    store.closeDB();
}

Figures measureChat(const std::string& home)
{
    signIn(home, "9001", "2002");
    // The launch lands on the conversation list and draws it. At the main
    // loop's next turn after it appears (here, while the launch settles) the
    // list readies, on a worker thread, what a room's first frame needs
    // (QZChatRoom::prepareFirstOpening: the rows' pictures, the bubbles'
    // stretched parts, the text patterns), as in the app; the room is opened
    // right after that first frame, so whatever the worker has not finished
    // by then is waited for or done again inside the timed opening.
    const Process p = launched(QZThreadViewController::create());
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(kBenchBigChat);
    thread->setTargetType("1");
    thread->setTitle("大群");
    return measureOpenings<QZChatRoom>(
        p, "chat room",
        [&] {
            auto room = QZChatRoom::create();
            room->setThread(thread);
            return room;
        },
        [](QZChatRoom& room) { return !room.allMsg().empty() && !room.tableView()->visibleCells().empty(); },
        [](QZChatRoom& room) -> platform::TableView& { return *room.tableView(); },
        // Every open measures its rows afresh, as a room of new messages does.
        [] { ChatCell::clearHeightCache(); });
}

// The work feed's share list on 1,000 cached posts.
constexpr int kCachedPosts = 1000;

void buildFeed(const std::string& home)
{
    signIn(home, "1001", "2001");
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openIMDB())
        benchFailed("feed", "the store did not open");
    Json items = Json::array();
    for (int n = 0; n < kCachedPosts; ++n)
        items.push_back(benchFeedPost(n));
    store.insertMyListItems("posts", std::nullopt, items);
    store.closeDB();
}

Figures measureFeed(const std::string& home)
{
    signIn(home, "1001", "2001");
    const Process p = launched(plainLanding());
    return measureOpenings<QZWorkPostViewController>(
        p, "feed", [] { return std::make_shared<QZWorkPostViewController>(); },
        [](QZWorkPostViewController& list) {
            return !list.dataManager()->workArray().empty() && !list.tableView()->visibleCells().empty();
        },
        [](QZWorkPostViewController& list) -> platform::TableView& { return *list.tableView(); });
}

// My tasks over 5,000 cached rows of its first filter.
constexpr int kMyTaskRows = 5000;
// The flag of the new-feature card the list shows until it is answered.
constexpr const char* kMyTaskFeatureCard = "showTaskFeatureCard";

Json myTaskRow(int i)
{
    return { { "id", "mt" + std::to_string(i) }, { "title", "第" + std::to_string(i) + "项：整理季度销售数据并提交周报" },
        { "status", 0 }, { "priority", i % 3 }, { "createdAt", std::to_string(1765000000000LL + i * 60000LL) },
        { "dueDate", std::to_string(1766000000000LL + i * 3600000LL) },
        { "createdByIdInfo", { { "id", "1001" }, { "type", "0" }, { "fullname", "王小明" } } },
        { "principalIdsInfo", Json::array({ { { "id", "2002" }, { "type", "0" }, { "fullname", "李娜" } } }) },
        { "project", i % 2 ? Json { { "id", "p1" }, { "title", "官网改版" } } : Json(nullptr) } };
}

void buildMyTasks(const std::string& home)
{
    signIn(home, "1001", "2002");
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openIMDB())
        benchFailed("My tasks", "the store did not open");
    const Json param = mytasks::requestParams(mytasks::kFilterTypes[0], mytasks::kStatusTypes[0]);
    Json rows = Json::array();
    for (int i = 0; i < kMyTaskRows; ++i)
        rows.push_back(myTaskRow(i));
    store.replaceMyListItems(mytasks::kApi, param.dump(), rows);
    store.closeDB();
}

Figures measureMyTasks(const std::string& home)
{
    signIn(home, "1001", "2002");
    // Every process starts as a user who has not seen the list's card yet,
    // whatever an earlier run answered in the same sandbox.
    platform::UserDefaults::standard().removeObjectForKey(kMyTaskFeatureCard);
    const Process p = launched(plainLanding());
    platform::testing::ScreenDriver driver(p.window);
    return measureOpenings<QZMyTaskViewController>(
        p, "My tasks", [] { return std::make_shared<QZMyTaskViewController>(); },
        [](QZMyTaskViewController& list) {
            auto table = list.firstTableView();
            return !list.activities(0).empty() && table && !table->visibleCells().empty();
        },
        [](QZMyTaskViewController& list) -> platform::TableView& { return *list.firstTableView(); },
        // The list's first opening shows its new-feature card (drawn in
        // that frame); the user answers it there and then, so the later
        // openings and the scroll show the list without it, as the user
        // meets them.
        [&driver] {
            if (driver.isShown("我知道了") && !driver.tap("我知道了"))
                benchFailed("My tasks", "the new-feature card could not be answered");
        });
}

const std::vector<Screen>& screens()
{
    static const std::vector<Screen> all = {
        { "chat", "the first chat room of a process (100,000 messages)", 30, buildChat, measureChat },
        { "feed", "the work feed's share list on 1,000 cached posts", kFreshMs, buildFeed, measureFeed },
        { "mytasks", "My tasks on 5,000 cached rows", kFreshMs, buildMyTasks, measureMyTasks },
    };
    return all;
}

const Screen* screenNamed(const std::string& name)
{
    for (const auto& s : screens())
        if (name == s.name)
            return &s;
    return nullptr;
}

// --- The driver ---------------------------------------------------------------

std::string self()
{
    char path[4096];
    const auto n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        benchFailed("first openings", "the program cannot find itself");
    return std::string(path, std::size_t(n));
}

// Runs this program again as a new process and returns what it printed.
std::string runChild(const std::string& arguments)
{
    const std::string command = "'" + self() + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        benchFailed("first openings", "the child did not start");
    std::string out;
    char buffer[4096];
    while (const auto n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    if (pclose(pipe) != 0)
        benchFailed("first openings", "a child failed: " + arguments + "\n" + out);
    return out;
}

// Two cores, as a phone's app gets on a busy machine: the first two this
// process may use. The children inherit it.
void pinToTwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    sched_setaffinity(0, sizeof two, &two);
}

std::vector<std::string> split(const std::string& text, char by)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

int drive(const std::vector<std::string>& names, int runs, const std::string& kept)
{
    char pattern[] = "/tmp/quorbel-firstopen-XXXXXX";
    const char* root = kept.empty() ? mkdtemp(pattern) : kept.c_str();
    if (!root)
        benchFailed("first openings", "no temporary folder");
    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    std::printf("first openings: %d fresh processes per screen, on %d cores\n", runs, CPU_COUNT(&cores));
    for (const auto& name : names) {
        const Screen* screen = screenNamed(name);
        if (!screen)
            benchFailed("first openings", "no screen named " + name);
        const std::string home = std::string(root) + "/" + name;
        if (kept.empty() || !std::filesystem::exists(home))
            runChild("--build=" + name + " --home='" + home + "'");
        std::vector<double> first, warm, scroll, cpu;
        std::vector<std::string> loads;
        for (int r = 0; r < runs; ++r) {
            loads.push_back(benchLoadAverage());
            const std::string out = runChild("--child=" + name + " --home='" + home + "'");
            const auto at = out.find("FIGURES ");
            double a = 0, b = 0, c = 0, d = 0;
            if (at == std::string::npos || std::sscanf(out.c_str() + at, "FIGURES %lf %lf %lf %lf", &a, &b, &c, &d) != 4)
                benchFailed(screen->what, "the child printed no figures:\n" + out);
            first.push_back(a);
            warm.push_back(b);
            scroll.push_back(c);
            cpu.push_back(d);
        }
        std::printf("%s: first drawn frame of a fresh process", screen->what);
        for (double v : first)
            std::printf(" %.1f", v);
        std::printf(" ms (CPU of all threads");
        for (double v : cpu)
            std::printf(" %.1f", v);
        std::printf(" ms); warm");
        for (double v : warm)
            std::printf(" %.1f", v);
        std::printf(" ms; slowest scroll frame");
        for (double v : scroll)
            std::printf(" %.1f", v);
        std::printf(" ms; load %s .. %s\n", loads.front().c_str(), loads.back().c_str());
        const std::string runsText = " (median of " + std::to_string(runs) + " processes)";
        reportGoal(std::string(screen->what) + ", first drawn frame in a fresh process" + runsText, benchMedian(first),
            screen->freshGoalMs, "ms");
        std::printf("%s: CPU time of the first opening, median %.1f ms\n", screen->what, benchMedian(cpu));
        reportGoal(std::string(screen->what) + ", opened again, drawn" + runsText, benchMedian(warm), kFrameMs, "ms");
        reportGoal(std::string(screen->what) + ", slowest frame of a scroll" + runsText, benchMedian(scroll), kFrameMs, "ms");
    }
    std::error_code ignored;
    if (kept.empty())
        std::filesystem::remove_all(root, ignored);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.starts_with("--"))
            continue;
        const auto eq = arg.find('=');
        options[arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)] =
            eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    }
    if (options.contains("build")) {
        const Screen* screen = screenNamed(options["build"]);
        if (!screen)
            return 2;
        screen->build(options["home"]);
        return 0;
    }
    if (options.contains("child")) {
        const Screen* screen = screenNamed(options["child"]);
        if (!screen)
            return 2;
        const Figures f = screen->measure(options["home"]);
        std::printf("FIGURES %.3f %.3f %.3f %.3f\n", f.first, f.warm, f.scroll, f.firstCpu);
        LocalCache::instance().closeDB();
        std::fflush(stdout);
        // The screens' singletons need no orderly end in a measuring child.
        _exit(0);
    }
    if (!options.contains("all-cores"))
        pinToTwoCores();
    std::vector<std::string> names;
    if (options.contains("screens"))
        names = split(options["screens"], ',');
    else
        for (const auto& s : screens())
            names.push_back(s.name);
    const int runs = options.contains("runs") ? std::max(5, std::atoi(options["runs"].c_str())) : kDefaultRuns;
    return drive(names, runs, options["keep"]);
}
