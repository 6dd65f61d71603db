/*
 * Checks when and on which thread scheduled blocks run, and how the clock functions read time.
 * Immediate calls are followed by testsupport::runUntil, which goes on until the effect shows,
 * while delayed blocks are driven by a VirtualClock that the tests move with advance. The blocks
 * capture locals by reference, so they have to run before their test returns.
 */
#include "SDK/NetClient/Timing.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using platform::RunLoop;
using testsupport::VirtualClock;

TEST(PerformBlockAfterDelay, MainThreadCallsWithoutWaitRunAfterTheCaller)
{
    std::vector<std::string> order;
    performBlockOnMainThreadWaitUntilDone([&] { order.push_back("block"); }, false);
    order.push_back("after call");
    testsupport::runUntil([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<std::string> { "after call", "block" }));
}

TEST(PerformBlockAfterDelay, MainThreadCallsWithWaitRunInsideTheCall)
{
    std::vector<std::string> order;
    // The caller is already on the main thread, so the block has to run in place; queueing it and
    // then waiting would block the thread meant to run it.
    performBlockOnMainThreadWaitUntilDone([&] { order.push_back("block"); }, true);
    order.push_back("after call");
    EXPECT_EQ(order, (std::vector<std::string> { "block", "after call" }));
}

TEST(PerformBlockAfterDelay, BackgroundCallerWaitsForTheMainThread)
{
    std::atomic<bool> ranOnMain { false };
    std::atomic<bool> callerDone { false };
    performBlockOnBackground([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        performBlockOnMainThreadWaitUntilDone([&] { ranOnMain = RunLoop::isMainThread(); }, true);
        // Waiting means the block has already run when the call returns.
        EXPECT_TRUE(ranOnMain.load());
        callerDone = true;
    });
    // The background block waits for the main thread, so this thread has to serve its queue here
    // or callerDone stays false.
    EXPECT_TRUE(testsupport::runUntil([&] { return callerDone.load(); }));
    EXPECT_TRUE(ranOnMain.load());
}

TEST(PerformBlockAfterDelay, DelayedBlocksFollowTheLoopClock)
{
    VirtualClock clock;
    std::vector<std::string> fired;
    performBlock([&] { fired.push_back("loop 2s"); }, 2);
    performBlockOnMainThreadAfterDelay([&] { fired.push_back("main 1s"); }, 1);
    performBlockOnMainThreadAfterDelay([&] { fired.push_back("main 0s"); }, 0);
    EXPECT_TRUE(fired.empty());
    clock.advance(0);
    EXPECT_EQ(fired, (std::vector<std::string> { "main 0s" }));
    // 1.5 s passes the one-second block but not the two-second one; the further 1 s makes 2.5 s in
    // all.
    clock.advance(1.5);
    EXPECT_EQ(fired, (std::vector<std::string> { "main 0s", "main 1s" }));
    clock.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string> { "main 0s", "main 1s", "loop 2s" }));
}

TEST(PerformBlockAfterDelay, DelayedBlockFromAThreadWithoutLoopIsNotLost)
{
    VirtualClock clock;
    std::atomic<bool> fired { false };
    // Joining first means the block is scheduled before the clock moves, and its thread is gone by
    // then, which leaves the main thread to run it.
    std::thread([&] { performBlock([&] { fired = RunLoop::isMainThread(); }, 1); }).join();
    clock.advance(1);
    EXPECT_TRUE(fired.load());
}

TEST(Timing, ClockFunctionsReadTheMainLoopClock)
{
    VirtualClock clock;
    EXPECT_EQ(currentTimeSeconds(), VirtualClock::kDefaultStart);
    EXPECT_EQ(secondsSinceLastCall(), VirtualClock::kDefaultStart);  // first call: the time itself
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(secondsSinceLastCall(), 0.5);
    clock.advance(2.25);
    EXPECT_DOUBLE_EQ(secondsSinceLastCall(), 2.25);
    EXPECT_DOUBLE_EQ(secondsSinceLastCall(), 0);
}
