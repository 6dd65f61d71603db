/*
 * Exercises the process-wide reachability object through forced states instead of the machine's
 * real network. The fixture forces a starting state, then records each change notification with
 * its status, its thread and its sender, and the tests compare those records with the changes they
 * made. One test steps through overrides from the main thread and from another, one runs the
 * polling notifier on a virtual clock, and one covers the list of interface names.
 */
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <thread>

using platform::NetworkStatus;
using platform::Reachability;

namespace {

// One received notification, reduced to what the tests compare. The object pointer is compared for
// identity and not followed.
struct Posted {
    int status;
    bool onMain;
    const void* object;
};

} // namespace

class ReachabilityTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        // Start from a known state whatever the machine's network is.
        reachability.setOverride(NetworkStatus::NotReachable);
        // Registered after the override above, which posts before returning on the main thread, so
        // the fixture's own change does not land in posted.
        platform::NotificationCenter::defaultCenter().addObserver(this, platform::kReachabilityChangedNotification,
            [this](const platform::Notification& n) {
                // A missing status is recorded as -1, which the comparison with the expected
                // status then exposes.
                posted.push_back({ n.userInfo.value("status", -1), platform::RunLoop::isMainThread(), n.object });
            });
    }
    // The handler captures this and the default center outlives the fixture, so it must be gone
    // before the fixture is destroyed.
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    Reachability& reachability = Reachability::shared();
    std::vector<Posted> posted;
};

TEST_F(ReachabilityTest, OverrideChangesArePostedOnceOnTheMainThread)
{
    struct Step {
        NetworkStatus set;
        bool fromOtherThread;
        int expectedPosts;
    };
    // Each step starts from the state the one before it left, so the order matters. From
    // NotReachable, the first WWAN step is a change and posts once; repeating it posts nothing.
    // The last two rows do the same from another thread.
    const Step steps[] = {
        { NetworkStatus::ReachableViaWWAN, false, 1 },
        { NetworkStatus::ReachableViaWWAN, false, 0 },
        { NetworkStatus::ReachableViaWiFi, false, 1 },
        { NetworkStatus::NotReachable, true, 1 },
        { NetworkStatus::NotReachable, true, 0 },
    };
    for (const auto& step : steps) {
        posted.clear();
        if (step.fromOtherThread) {
            std::thread([&] { reachability.setOverride(step.set); }).join();
            // From another thread the notification still has to arrive on the main thread, so the
            // main loop is run until nothing is pending before the posts are counted.
            testsupport::runUntil([] { return platform::RunLoop::main().pendingCount() == 0; });
        } else {
            reachability.setOverride(step.set);  // posts before returning
        }
        ASSERT_EQ(posted.size(), static_cast<std::size_t>(step.expectedPosts)) << static_cast<int>(step.set);
        EXPECT_EQ(reachability.status(), step.set);
        if (!posted.empty()) {
            EXPECT_EQ(posted[0].status, static_cast<int>(step.set));
            EXPECT_TRUE(posted[0].onMain);
            EXPECT_EQ(posted[0].object, &reachability);
        }
    }
    EXPECT_FALSE(reachability.isReachable());
    reachability.setOverride(NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(reachability.isReachable());
    EXPECT_TRUE(reachability.isReachableViaWiFi());
}

TEST_F(ReachabilityTest, NotifierPollsOnTheMainLoopOnlyWhileStarted)
{
    testsupport::VirtualClock clock;
    // Counted beforehand, since other work may already be pending; the notifier's share is the
    // difference.
    std::size_t idle = platform::RunLoop::main().pendingCount();
    reachability.startNotifier();
    // Starting twice must leave a single poll pending, hence idle + 1 below, and a single stop
    // must take it away again.
    reachability.startNotifier();
    EXPECT_TRUE(reachability.isNotifierRunning());
    EXPECT_EQ(platform::RunLoop::main().pendingCount(), idle + 1);

    // A poll that finds the same status posts nothing.
    clock.advance(Reachability::kPollIntervalSeconds * 3);
    EXPECT_TRUE(posted.empty());

    reachability.stopNotifier();
    EXPECT_FALSE(reachability.isNotifierRunning());
    EXPECT_EQ(platform::RunLoop::main().pendingCount(), idle);
}

TEST_F(ReachabilityTest, ListsTheInterfacesThatAreUp)
{
    auto names = reachability.upInterfaceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "lo"), names.end());  // loopback is always up

    // The repeated name must come back twice: an override is returned as given, without removing
    // duplicates.
    reachability.setInterfaceNamesOverride(std::vector<std::string> { "en0", "pdp_ip0", "pdp_ip0" });
    EXPECT_EQ(reachability.upInterfaceNames(), (std::vector<std::string> { "en0", "pdp_ip0", "pdp_ip0" }));
    // An empty optional ends the override, and the names read at the start are expected again.
    reachability.setInterfaceNamesOverride(std::nullopt);
    EXPECT_EQ(reachability.upInterfaceNames(), names);
}
