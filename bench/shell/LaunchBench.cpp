// Launch to the first drawn frame of the chat tab for a signed-in user whose
// store is warm (an organisation of 50,000 members with its departments and
// chat groups; 1,000 / 10,000 / 50,000 conversations, named from it): each
// launch is a fresh process (this program started again as a driver), timed
// from before it is started until it has drawn its window with the
// conversation list in it, the median of its runs (goal under 150 ms at 1,000
// conversations). The time before the driver's main and the key derivations
// of the launch are printed beside it.
#include "BenchDirectory.h"
#include "BenchGoal.h"
#include "BenchTime.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "OAAppDelegate.h"
#include "SDK/NetClient/QZUser.h"
#include "account/AccountScreens.h"
#include "account/AccountSetupScreens.h"
#include "chat/ChatScreens.h"
#include "chat/QZThreadViewController.h"
#include "chat/ThreadCell.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QZContactDoc.h"
#include "chat/Thread.h"
#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaultsWrites.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "shell/NavigatorController.h"
#include "store/LocalCache.h"
#include "store/SqlDatabaseKey.h"
#include "support/TestHome.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kContacts = 50000;
// The chat groups and departments of benchdirectory's organisation.
constexpr int kGroups = kContacts / 100;
constexpr int kDepartments = kContacts / 25;
constexpr int kSizes[] = { 1000, 10000, 50000 };
constexpr int kRuns = 9;
constexpr double kLaunchGoalMs = 150;
constexpr const char* kDriverFlag = "--launch-driver";
// Leaves a warm store of that many conversations in a folder, for one
// launch to be looked at alone: `bench_shell --launch-driver DIR` 3>FILE.
constexpr const char* kWarmStoreFlag = "--warm-store";

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The user's store as a long-used phone has it, grown to `conversations`;
// then closed, as at a cold start.
void warmStore(int conversations)
{
    static int listed = 0;
    auto& store = LocalCache::instance();
    if (listed == 0) {
        auto user = QZUser::createWithData({ { "id", "1001" }, { "access_token", "bench-token" },
            { "fullname", "张三" }, { "organization", { { "id", "2002" }, { "fullname", "演示公司" } } } });
        user->save();
    }
    if (!store.openCommonDB() || !store.openContactDB() || !store.openNotifyCenterDB() || !store.openIMDB())
        benchFailed("launch to the drawn chat tab", "the store did not open");
    if (listed == 0) {
        // The organisation as its sync brings it: members, departments and
        // chat groups, each stored as its item.
        const Json reply = Json::parse(benchdirectory::replyText(kContacts));
        Json directory = Json::array();
        for (const auto& item : reply["data"]["items"]) {
            const std::string id = item["id"];
            directory.push_back({ { "id", id }, { "content", item.dump() } });
        }
        if (!store.insertContacts(directory))
            benchFailed("launch to the drawn chat tab", "the directory was not stored");
    }
    std::vector<std::shared_ptr<Thread>> threads;
    for (int i = listed; i < conversations; ++i) {
        // With colleagues mostly, some chat groups and departments: every
        // conversation's name comes from the directory.
        std::string type = "2", target = "u" + std::to_string(i % kContacts);
        if (i % 10 == 0 && i / 10 < kGroups)
            type = "1", target = "g" + std::to_string(i / 10);
        else if (i % 10 == 1 && i / 10 < kDepartments)
            type = "11", target = "d" + std::to_string(i / 10);
        threads.push_back(Thread::threadWithJsonDictionary({ { "targetId", target }, { "targetType", type },
            { "name", "会话" + std::to_string(i) }, { "unread", "0" },
            { "updatedAt", std::to_string(1772452800000 + std::int64_t(i) * 1000) } }));
    }
    store.saveThreadMsgList(threads);
    listed = conversations;
    store.onEnterBackground();
    store.closeDB();
    store.waitForIntegrityChecks();
}

// --- The driver: one launch in a process of its own ---

// Writes "<ms in main until drawn> <monotonic ns at main> <key derivations>"
// to fd 3 once the first frame is drawn, then shuts down in order.
int runDriver(const char* home, Clock::time_point mainStart)
{
    platform::Sandbox::setHome(home);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    const auto derivationsBefore = SqlDatabaseKey::derivations();
    // As the app's main does: the settings a launch sets are written once
    // per turn of the main loop, and the store's integrity checks wait for
    // the first frame.
    platform::coalesceUserDefaultsWrites();
    LocalCache::instance().holdIntegrityChecks();
    registerChatScreens();
    registerContactsScreens();
    registerAccountScreens();
    registerAccountSetupScreens();
    // Login success calls it right after the store's opens have returned.
    Clock::time_point opened;
    auto& lifecycleHooks = AppLifecycleHooks::shared();
    lifecycleHooks.openContactDoc = [&opened, openDoc = lifecycleHooks.openContactDoc] {
        opened = Clock::now();
        if (openDoc)
            openDoc();
    };
    auto delegate = OAAppDelegate::create();
    delegate->awakeFromNib();
    auto& application = platform::AppLifecycle::shared();
    application.setDelegate(delegate);
    const auto launchStart = Clock::now();
    application.launch();
    const auto launched = Clock::now();
    auto frame = delegate->tabBarController();
    if (!frame) {
        std::fprintf(stderr, "launch driver: no tab frame in %s (signed in: %d)\n", home, QZUser::isLogin() ? 1 : 0);
        return 2;
    }
    frame->setSelectedTab(NavigatorController::kChatTab);
    auto window = delegate->window();
    window->layoutIfNeeded();
    const auto laidOut = Clock::now();
    platform::Canvas canvas(window->bounds().size, 2);
    platform::ViewRenderer::draw(*window, canvas);
    const auto drawn = Clock::now();
    LocalCache::instance().releaseIntegrityChecks();
    // The steps of one launch, for a look at where it goes.
    if (std::getenv("QUORBEL_LAUNCH_STEPS"))
        std::fprintf(stderr,
            "launch driver: %.1f ms to the launch, %.1f launching (the store open after %.1f), %.1f the chat tab laid "
            "out, %.1f drawn\n",
            msBetween(mainStart, launchStart), msBetween(launchStart, launched), msBetween(launchStart, opened),
            msBetween(launched, laidOut), msBetween(laidOut, drawn));
    auto list = std::dynamic_pointer_cast<QZThreadViewController>(frame->chatController());
    const bool listed = list && !list->allThreads().empty() && !list->tableView()->visibleCells().empty();
    if (!listed)
        std::fprintf(stderr, "launch driver: the chat tab shows %s\n", list ? "an empty list" : "another screen");
    if (listed && std::getenv("QUORBEL_LAUNCH_STEPS")) {
        // Rows the first frame could not name show the generic titles.
        int rows = 0, named = 0;
        for (const auto& cell : list->tableView()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<ThreadCell>(cell); row && row->titleLabel) {
                ++rows;
                const auto& title = row->titleLabel->text();
                named += title != "聊天" && title != "群组";
            }
        std::fprintf(stderr, "launch driver: the first frame names %d of its %d rows\n", named, rows);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%.3f %lld %llu %d\n", msBetween(mainStart, drawn),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(mainStart.time_since_epoch()).count()),
        static_cast<unsigned long long>(SqlDatabaseKey::derivations() - derivationsBefore), listed ? 1 : 0);
    if (write(3, line, std::strlen(line)) < 0)
        return 3;
    close(3);
    application.terminate();
    delegate->mqtt_disconnect();
    // The directory's restore may still be reading: it ends before the store
    // closes and the process exits.
    QZContactDoc::instance().waitForMerges();
    QZContactDoc::instance().closeContactDoc();
    LocalCache::instance().closeDB();
    LocalCache::instance().waitForIntegrityChecks();
    OAAppDelegate::waitForSettingsOnDisk();
    return 0;
}

struct Launch {
    double outsideMs = 0;   // before the start of the process until drawn
    double beforeMainMs = 0;
    double insideMs = 0;    // main until drawn
    unsigned long long derivations = 0;
};

Launch launchOnce(const std::string& self, const std::string& home)
{
    int fds[2];
    if (pipe(fds) != 0)
        benchFailed("launch to the drawn chat tab", "no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end first: it may itself be descriptor 3.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<char*> argv { const_cast<char*>(self.c_str()), const_cast<char*>(kDriverFlag),
        const_cast<char*>(home.c_str()), nullptr };
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        benchFailed("launch to the drawn chat tab", "the driver did not start");
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        reply.append(buffer, static_cast<std::size_t>(n));
        if (reply.find('\n') != std::string::npos)
            break;
    }
    const auto drawn = Clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Launch launch;
    long long mainNs = 0;
    int listed = 0;
    if (std::sscanf(reply.c_str(), "%lf %lld %llu %d", &launch.insideMs, &mainNs, &launch.derivations, &listed) != 4
        || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !listed)
        benchFailed("launch to the drawn chat tab", "the driver did not draw the conversation list (status "
            + std::to_string(status) + ": " + reply + ")");
    launch.outsideMs = msBetween(start, drawn);
    launch.beforeMainMs = msBetween(start, Clock::time_point(std::chrono::nanoseconds(mainNs)));
    return launch;
}

struct Curve {
    double outsideMs = 0, beforeMainMs = 0, insideMs = 0;
    unsigned long long derivations = 0;
};
std::map<int, Curve> curve;

void runLaunches(const std::string& self)
{
    testsupport::TempHome home;
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    platform::RunLoop::main().bindToCurrentThread();
    for (int size : kSizes) {
        warmStore(size);
        std::vector<double> outside, beforeMain, inside;
        Curve c;
        for (int run = 0; run < kRuns; ++run) {
            const auto launch = launchOnce(self, home.path());
            outside.push_back(launch.outsideMs);
            beforeMain.push_back(launch.beforeMainMs);
            inside.push_back(launch.insideMs);
            c.derivations = launch.derivations;
        }
        c.outsideMs = benchMedian(outside);
        c.beforeMainMs = benchMedian(beforeMain);
        c.insideMs = benchMedian(inside);
        curve[size] = c;
        std::printf("launch to the drawn chat tab, %d conversations: %.1f ms from outside (%.1f before main, %.1f in "
                    "main), %llu key derivations; runs:",
            size, c.outsideMs, c.beforeMainMs, c.insideMs, c.derivations);
        for (double ms : outside)
            std::printf(" %.0f", ms);
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto mainStart = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], kDriverFlag) == 0) {
        // As the app's main does first.
        platform::tuneHeapForApp();
        return runDriver(argv[2], mainStart);
    }
    if (argc == 4 && std::strcmp(argv[1], kWarmStoreFlag) == 0) {
        platform::Sandbox::setHome(argv[2]);
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        platform::RunLoop::main().bindToCurrentThread();
        warmStore(std::atoi(argv[3]));
        return 0;
    }
    char self[4096];
    const auto n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        benchFailed("launch to the drawn chat tab", "the program cannot find itself");
    self[n] = '\0';
    runLaunches(self);
    std::printf("launch to the drawn chat tab (median of %d fresh processes):", kRuns);
    for (auto& [size, c] : curve)
        std::printf("  %d: %.1f ms", size, c.outsideMs);
    std::printf("\n");
    if (curve.count(1000))
        reportGoal("launch to the drawn chat tab, fresh process, 50,000 contacts and 1,000 conversations",
            curve[1000].outsideMs, kLaunchGoalMs, "ms");
    return 0;
}
