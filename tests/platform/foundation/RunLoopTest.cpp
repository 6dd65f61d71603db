/*
 * Covers the main run loop and the dispatch queues that work beside it. Tests of delays mostly use
 * a virtual clock, so timers fire when the test advances time and not after real waiting. Tests
 * that involve worker threads keep the main loop turning until a flag is set, because work handed
 * to the main thread runs only when that loop does. The queue tests rely on an empty sync block as
 * a barrier: once it returns, the tasks queued before it on that serial queue are done.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <atomic>
#include <thread>
#include <vector>

using platform::DispatchQueue;
using platform::RunLoop;
using testsupport::VirtualClock;

TEST(RunLoop, DelayedCallsFireInTimeOrderAndCancelledKeyNeverFires)
{
    VirtualClock clock;
    auto& loop = RunLoop::main();
    std::vector<std::string> fired;
    std::vector<double> at;
    auto note = [&](std::string name) {
        // The name is copied into the returned handler because the parameter is gone by the time
        // the timer fires; the two lists and the loop outlive it and are held by reference.
        return [&, name] {
            fired.push_back(name);
            at.push_back(loop.now() - VirtualClock::kDefaultStart);
        };
    };
    loop.schedule(3.0, note("c"));
    loop.schedule(1.0, note("a"));
    loop.schedule("ack-fallback", 2.0, note("cancelled"));
    loop.schedule(2.0, note("b"));
    loop.schedule(1.0, note("a2"));  // same time: in scheduling order
    loop.cancel("ack-fallback");

    // At 1.5 only the two timers due at 1.0 have come up.
    clock.advance(1.5);
    EXPECT_EQ(fired, (std::vector<std::string> { "a", "a2" }));
    // One large step to 21.5 still runs b at 2.0 and c at 3.0: the recorded times show that the
    // clock stands at each timer's due time while its handler runs.
    clock.advance(20);
    EXPECT_EQ(fired, (std::vector<std::string> { "a", "a2", "b", "c" }));
    EXPECT_EQ(at, (std::vector<double> { 1.0, 1.0, 2.0, 3.0 }));
    EXPECT_DOUBLE_EQ(loop.now(), VirtualClock::kDefaultStart + 21.5);
    EXPECT_FALSE(loop.isScheduled("ack-fallback"));
}

TEST(RunLoop, CoalescingFiveCallsWithinTheDelayRunsOnce)
{
    VirtualClock clock;
    auto& loop = RunLoop::main();
    int runs = 0;
    const std::string key = platform::timerKey(&runs, "pullChatsAndMsgs");
    // Calls are made at 0, 0.05, 0.10, 0.15 and 0.20, and each replaces the one waiting under the
    // same key. After the loop the time is 0.25, past the first call's due time of 0.2, yet
    // nothing has run. The last call is due at 0.40, which the step to 0.44 passes.
    for (int i = 0; i < 5; ++i) {
        loop.schedule(key, 0.2, [&] { ++runs; });
        clock.advance(0.05);
    }
    EXPECT_EQ(runs, 0);
    clock.advance(0.19);
    EXPECT_EQ(runs, 1);
    clock.advance(5);
    EXPECT_EQ(runs, 1);
}

TEST(RunLoop, RepeatingTimerFiresEachIntervalUntilItCancelsItself)
{
    VirtualClock clock;
    auto& loop = RunLoop::main();
    int ticks = 0;
    // Declared before the timer is made so that the handler can capture it by reference and cancel
    // itself; the id is assigned before the clock first moves.
    RunLoop::TimerId id = 0;
    id = loop.scheduleRepeating(15, [&] {
        if (++ticks == 3)
            loop.cancel(id);
    });
    // Ticks fall at 15 and 30, and the third at 45 lies just ahead. Without the cancel, the next
    // step to 144.9 would bring the count to 9.
    clock.advance(44.9);
    EXPECT_EQ(ticks, 2);
    clock.advance(100);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(loop.isScheduled(id));
}

TEST(RunLoop, TimersScheduledByTimersFireLaterInTheSameAdvance)
{
    VirtualClock clock;
    auto& loop = RunLoop::main();
    std::vector<int> order;
    loop.schedule(1, [&] {
        order.push_back(1);
        // Already due when scheduled, yet it runs after the task posted on the next line, and both
        // still run within the one advance.
        loop.schedule(0, [&] { order.push_back(2); });
        loop.post([&] { order.push_back(3); });
    });
    clock.advance(1);
    EXPECT_EQ(order, (std::vector<int> { 1, 3, 2 }));
}

TEST(RunLoop, PostAndWaitFromWorkerReturnsAfterMainRanIt)
{
    auto& loop = RunLoop::main();
    std::atomic<bool> ranOnMain { false };
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        loop.postAndWait([&] { ranOnMain = RunLoop::isMainThread(); });
        EXPECT_TRUE(ranOnMain);
        returned = true;
    });
    // The main loop must turn before the join: the worker is blocked until main runs its block, so
    // joining first would leave each waiting for the other.
    EXPECT_TRUE(testsupport::runUntil([&] { return returned.load(); }));
    worker.join();
}

TEST(RunLoop, PostAndWaitOnMainRunsInsideTheCallAndPostRunsNextTurn)
{
    auto& loop = RunLoop::main();
    std::vector<int> order;
    loop.post([&] { order.push_back(2); });
    // Called on the main thread, it runs the block on the spot, ahead of the task that was queued
    // earlier. Waiting for a turn of the loop here would never end.
    loop.postAndWait([&] { order.push_back(1); });
    EXPECT_EQ(order, (std::vector<int> { 1 }));
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST(RunLoop, WallClockTimerFiresWhileRunning)
{
    auto& loop = RunLoop::main();
    bool fired = false;
    loop.schedule(0.02, [&] { fired = true; });
    EXPECT_TRUE(testsupport::runUntil([&] { return fired; }, 5));
}

TEST(RunLoop, RunUntilGivesUpAfterItsLimit)
{
    EXPECT_FALSE(testsupport::runUntil([] { return false; }, 0.05));
}

TEST(DispatchQueue, SerialQueueRunsInOrderOnOneThread)
{
    auto queue = DispatchQueue::createSerial("db_queue");
    std::vector<int> seen;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 100; ++i)
        queue->async([&, i] {
            seen.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    // Waits for the 100 tasks queued before it. After that the list and the set can be read
    // without a lock, as one thread at a time has touched them.
    queue->sync([] {});
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(DispatchQueue, SyncOntoTheCurrentSerialQueueIsRefused)
{
    auto queue = DispatchQueue::createSerial("mqtt_queue");
    bool innerRan = false;
    bool refused = false;
    bool sawCurrent = false;
    queue->sync([&] {
        sawCurrent = queue->isCurrent();
        // The outer block occupies the queue, so waiting for an inner one could never finish. The
        // call returns false and drops the block.
        refused = !queue->sync([&] { innerRan = true; });
    });
    EXPECT_TRUE(sawCurrent);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(innerRan);

    // From another queue the same call is fine.
    auto other = DispatchQueue::createSerial("other");
    bool ran = false;
    other->sync([&] { EXPECT_TRUE(queue->sync([&] { ran = true; })); });
    EXPECT_TRUE(ran);
}

TEST(DispatchQueue, AsyncAfterOnASerialQueueWaitsForTheVirtualClock)
{
    VirtualClock clock;
    auto queue = DispatchQueue::createSerial("later");
    std::atomic<bool> ran { false };
    queue->asyncAfter(2.0, [&] { ran = true; });
    clock.advance(1.9);
    // The clock only makes the task due, and it runs on the queue's own thread. The empty sync
    // lets it finish, so the flag is read at a settled moment both at 1.9 and at 2.0.
    queue->sync([] {});
    EXPECT_FALSE(ran);
    clock.advance(0.1);
    queue->sync([] {});
    EXPECT_TRUE(ran);
}

TEST(DispatchQueue, MainQueueAsyncFromWorkerRunsOnMain)
{
    std::atomic<bool> onMain { false };
    std::atomic<bool> done { false };
    DispatchQueue::global().async([&] {
        EXPECT_EQ(DispatchQueue::current(), &DispatchQueue::global());
        DispatchQueue::main().async([&] {
            onMain = RunLoop::isMainThread();
            done = true;
        });
    });
    EXPECT_TRUE(testsupport::runUntil([&] { return done.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(DispatchQueue, QueueReleasedFromItsOwnTaskDoesNotDeadlock)
{
    auto queue = DispatchQueue::createSerial("self-release");
    std::atomic<bool> done { false };
    // Taken before the move below, which leaves queue empty; the call still needs a way to reach
    // the object.
    auto* raw = queue.get();
    raw->async([q = std::move(queue), &done]() mutable {
        q.reset();  // still referenced by this task's own copy until it ends
        done = true;
    });
    EXPECT_TRUE(testsupport::runUntil([&] { return done.load(); }));
}

TEST(DispatchQueue, SyncKeepsOrderBehindQueuedWorkAndExcludesTheWorker)
{
    auto queue = DispatchQueue::createSerial("db_queue");
    std::vector<int> order;
    std::atomic<bool> release { false };
    // Holds the queue in its first task until release is set. Whether the other thread's sync
    // arrives during the hold or after it, the async task was queued first, so the order is 1, 2.
    queue->async([&] {
        while (!release)
            std::this_thread::yield();
        order.push_back(1);
    });
    std::thread other([&] { queue->sync([&] { order.push_back(2); }); });
    release = true;
    other.join();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));

    // Idle queue: the block runs at once, as the queue, and no async task runs
    // beside it.
    std::atomic<int> inside { 0 };
    std::atomic<bool> overlapped { false };
    for (int i = 0; i < 200; ++i)
        queue->async([&] {
            // The counter is above 1 only if two blocks are inside at once, whether they came
            // through async or sync.
            if (++inside > 1)
                overlapped = true;
            --inside;
        });
    for (int i = 0; i < 200; ++i)
        queue->sync([&] {
            EXPECT_TRUE(queue->isCurrent());
            if (++inside > 1)
                overlapped = true;
            --inside;
        });
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
}
