// A call of 100 members on the call screen: the time from a volume report
// of all of them to a refreshed grid (goal: under 8 ms; the median of the
// reports, in the main thread's processor time, the wall time beside it),
// and how often the grid is laid out again when all 100 join within one
// second (goal: at most 11 times).
#include "BenchGoal.h"
#include "BenchTime.h"

#include "SDK/NetClient/QZUser.h"
#include "calls/QRBAgora.h"
#include "calls/QRBVchatStore.h"
#include "chat/Thread.h"
#include "platform/foundation/Screen.h"
#include "platform/kits/RtcChannelHub.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Sets the invited members, the joins and the speakers alike, so the three cover the same ids,
// 2000 to 2099.
constexpr int kMembers = 100;

// A call with everyone joined, ready to be measured. The constructor does the joining and counts
// the grid's layouts meanwhile; the destructor clears the shared call state again.
struct Call {
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect(0, 0, 375, 667));
    std::shared_ptr<QRBVchatSession> session;
    int reloadsDuringJoins = 0;

    Call()
    {
        QZUser::currentUser().setUserId(std::string("1001"));
        // The engine and the channel hub are shared by the whole process, so both are reset before
        // the call is launched.
        QRBAgora::resetForTesting();
        platform::RtcChannelHub::shared().reset();
        // The call screen opens over what the window shows, as in the app.
        window->setRootViewController(platform::NavigationController::create(std::make_shared<platform::ViewController>()));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        QRBVchatStore::load();
        auto thread = std::make_shared<Thread>();
        thread->setTargetId("g1");
        thread->setTargetType("1");
        std::vector<std::string> members;
        for (int i = 0; i < kMembers; ++i)
            members.push_back(std::to_string(2000 + i));
        auto store = QRBVchatStore::currentStore();
        store->launchWithMessageThread(thread, members);
        // Virtual time is moved past the join delay, so the join completes without real waiting.
        // The session is read only after this.
        clock.advance(platform::RtcChannelHub::kDefaultJoinDelay);
        session = store->onlineSession();
        if (!session || !store->currentViewController())
            benchFailed("call grid", "the call did not join or its screen did not open");
        window->setRootViewController(store->currentViewController());
        window->layoutIfNeeded();
        auto layout = store->currentViewController()->collectionViewChattingLayout();
        // Read after the first layout, so the passes needed to open the screen are not counted as
        // caused by joins.
        const int before = layout->preparedCount();
        for (int i = 0; i < kMembers; ++i) {
            platform::RtcChannelHub::shared().remoteJoin(session->objectId(), static_cast<std::uint32_t>(2000 + i));
            // 10 ms of virtual time per member, so 100 joins fill one second. The layout after
            // each join gives the grid a chance to be prepared every time; a count far below 100
            // means that joins were gathered.
            clock.advance(1.0 / kMembers);
            window->layoutIfNeeded();
        }
        // Lets a reload still pending after the last join run, so that it is counted too.
        clock.advance(0.2);
        window->layoutIfNeeded();
        reloadsDuringJoins = layout->preparedCount() - before;
    }
    ~Call()
    {
        // The store goes first, then the window lets go of the call screen, and only then are
        // leftover timers dropped. The clock and the home are members and outlive this body.
        QRBVchatStore::resetEverythingStatic();
        window->setRootViewController(nullptr);
        platform::RunLoop::main().discardTimersForTesting();
        QRBAgora::resetForTesting();
    }
};

// Kept outside the benchmark because main reports them after the benchmark and its Call are gone.
BenchRuns reportCpu, reportWall;
int reloads = 0;

void BM_VolumeReportToRefreshedGrid(benchmark::State& state)
{
    Call call;
    reloads = call.reloadsDuringJoins;
    auto kit = QRBAgora::singleton()->kit();
    auto screen = QRBVchatStore::currentStore()->currentViewController();
    std::vector<platform::AgoraRtcAudioVolumeInfo> speakers;
    // Volumes run from 0 to 99; the remainder would change a value only from the 256th member on.
    for (int i = 0; i < kMembers; ++i)
        speakers.push_back({ static_cast<std::uint32_t>(2000 + i), static_cast<unsigned>(i % 255) });
    for (auto _ : state) {
        // The processor time is read first here and last below, so its span encloses the wall
        // span.
        const double cpu = benchThreadCpuMs();
        const auto start = BenchClock::now();
        call.session->rtcEngineReportAudioVolumeIndicationOfSpeakers(*kit, speakers, 200);
        // The coalescing delay passes on the virtual clock, so the wait itself is not part of the
        // wall time, while the work it releases is.
        call.clock.advance(QRBVchatSession::kCoalesceDelay);
        screen->refreshCanvasDeep(false);
        call.window->layoutIfNeeded();
        reportWall.add(benchMsSince(start));
        reportCpu.add(benchThreadCpuMs() - cpu);
    }
}
BENCHMARK(BM_VolumeReportToRefreshedGrid)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Done before any benchmark runs, since the calls there use the main run loop from this
    // thread.
    platform::RunLoop::main().bindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("volume report of %d members to a refreshed grid: CPU %.2f ms, wall %.2f ms (median of %zu); %d grid "
                "layouts while %d joined; load %s\n",
        kMembers, reportCpu.median(), reportWall.median(), reportCpu.count(), reloads, kMembers, benchLoadAverage().c_str());
    // Both goals are reported before the results are combined, so missing the first does not hide
    // the second. The exit code is 0 only when both are met.
    const bool fast = reportGoal("volume report of 100 members to a refreshed grid (CPU, median)", reportCpu.median(), 8, "ms");
    const bool few = reportGoal("grid layouts while 100 members join within 1 s", reloads, 11, "");
    return fast && few ? 0 : 1;
}
