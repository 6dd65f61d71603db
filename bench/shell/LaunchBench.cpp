// Launch to the main tab frame for a user whose store is warm: 50,000
// directory entries and 1,000 conversations (goal under 150 ms), with the
// share of that time spent deriving the databases' keys.
#include "BenchGoal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "OAAppDelegate.h"
#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kContacts = 50000;
constexpr int kConversations = 1000;
constexpr double kLaunchGoalMs = 150;

struct LaunchFigures {
    double launchMs = 0;
    double opensDoneMs = 0;  // launch start to the four databases open
    double derivationMs = 0;
} launchFigures;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The user's store as a long-used phone has it; then closed, as at a cold
// start.
void warmStore()
{
    auto user = QZUser::createWithData({ { "id", "1001" }, { "access_token", "bench-token" }, { "fullname", "张三" },
        { "organization", { { "id", "2002" }, { "fullname", "演示公司" } } } });
    user->save();
    auto& store = LocalCache::instance();
    if (!store.openCommonDB() || !store.openContactDB() || !store.openNotifyCenterDB() || !store.openIMDB())
        benchFailed("launch to tab frame", "the store did not open");
    Json directory = Json::array();
    for (int i = 0; i < kContacts; ++i) {
        const std::string id = std::to_string(100000 + i);
        directory.push_back({ { "id", id }, { "content", Json({ { "id", id }, { "fullname", "同事" + std::to_string(i) },
                                                               { "status", "1" }, { "mobile", "138" + id } }).dump() } });
    }
    if (!store.insertContacts(directory))
        benchFailed("launch to tab frame", "the directory was not stored");
    std::vector<std::shared_ptr<Thread>> threads;
    for (int i = 0; i < kConversations; ++i)
        threads.push_back(Thread::threadWithJsonDictionary({ { "targetId", "c" + std::to_string(i) },
            { "targetType", i % 3 == 0 ? "1" : "2" }, { "name", "会话" + std::to_string(i) }, { "unread", "0" } }));
    store.saveThreadMsgList(threads);
    store.onEnterBackground();
    store.closeDB();
}

void launchToTabFrame(benchmark::State& state)
{
    testsupport::TempHome home;
    // Offline: the launch's requests answer at once and nothing waits on a
    // server.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    warmStore();
    auto& store = LocalCache::instance();
    double totalMs = 0, opensMs = 0;
    Clock::time_point start;
    // Called by login success right after the store's opens returned.
    AppLifecycleHooks::shared().openContactDoc = [&] { opensMs += msSince(start); };
    for (auto _ : state) {
        auto delegate = OAAppDelegate::create();
        delegate->awakeFromNib();
        auto& application = platform::AppLifecycle::shared();
        application.setDelegate(delegate);
        start = Clock::now();
        application.launch();
        const double ms = msSince(start);
        totalMs += ms;
        if (delegate->window()->rootViewController() != delegate->rootNavigationController()
            || !delegate->tabBarController() || !store.isMsgListItemExist("c999"))
            benchFailed("launch to tab frame", "the launch did not show the tab frame with the conversations");

        state.PauseTiming();
        application.terminate();
        delegate->mqtt_disconnect();
        store.closeDB();
        // A cold start has no check of an earlier open still reading files.
        store.waitForIntegrityChecks();
        OAAppDelegate::waitForSettingsOnDisk();
        loop.runUntil([] { return false; }, 0.01);
        delegate.reset();
        state.ResumeTiming();
    }
    launchFigures.launchMs = totalMs / static_cast<double>(state.iterations());
    launchFigures.opensDoneMs = opensMs / static_cast<double>(state.iterations());
    AppLifecycleHooks::shared().openContactDoc = nullptr;

    // One keyed connection's first statement: what each database's open
    // spends deriving its key.
    store.openIMDB();
    const auto path = store.getIMDbPath();
    store.closeDB();
    const auto derivationStart = Clock::now();
    constexpr int kDerivations = 5;
    for (int i = 0; i < kDerivations; ++i) {
        auto db = SqlDatabase::open(path);
        if (!db || !db->setKey(LocalCache::databaseKey()) || !db->verifyKey())
            benchFailed("key derivation", "the file did not open with the key");
    }
    launchFigures.derivationMs = msSince(derivationStart) / kDerivations;
}
BENCHMARK(launchToTabFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (launchFigures.launchMs > 0) {
        const double derivation = launchFigures.derivationMs;
        std::printf("launch to tab frame: %.1f ms, of which %.1f ms until the four databases were open; one key "
                    "derivation %.1f ms: %.0f%% of the launch side by side (%.0f%% if one after the other)\n",
            launchFigures.launchMs, launchFigures.opensDoneMs, derivation, 100 * derivation / launchFigures.launchMs,
            400 * derivation / launchFigures.launchMs);
        reportGoal("launch to tab frame, 50,000 contacts and 1,000 conversations", launchFigures.launchMs, kLaunchGoalMs,
            "ms");
    }
    return 0;
}
