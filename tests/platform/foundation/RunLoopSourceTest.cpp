// The main loop sleeping on descriptors (a window's connection, standard
// input) and telling observers when it is about to sleep after work.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <chrono>
#include <functional>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using platform::RunLoop;

namespace {

struct SourcePipe {
    SourcePipe() { ok = ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }
    ~SourcePipe()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void put() { [[maybe_unused]] auto n = ::write(fds[1], "x", 1); }
    int drain()
    {
        char buffer[64];
        auto n = ::read(fds[0], buffer, sizeof buffer);
        return n > 0 ? int(n) : 0;
    }
    int fds[2] = { -1, -1 };
    bool ok = false;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(RunLoopSourceTest, SleepsUntilADescriptorOrAnotherThreadHasSomething)
{
    testsupport::TempHome home;
    auto& loop = RunLoop::main();
    SourcePipe pipe;
    ASSERT_TRUE(pipe.ok);
    int read = 0;
    auto id = loop.addReadSource(pipe.fds[0], [&] {
        read += pipe.drain();
        return true;
    });
    ASSERT_NE(id, 0u);

    struct Case {
        const char* name;
        std::function<void()> fromAnotherThread;
        std::function<bool()> arrived;
    };
    bool posted = false;
    const std::vector<Case> cases = {
        { "a byte on the descriptor", [&] { pipe.put(); }, [&] { return read == 1; } },
        { "a task posted", [&] { loop.post([&] { posted = true; }); }, [&] { return posted; } },
    };
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.fromAnotherThread();
        });
        // One wait of up to 20 s returns as soon as it arrives.
        while (!c.arrived() && secondsSince(start) < 20)
            loop.runOnce(20);
        other.join();
        EXPECT_TRUE(c.arrived()) << c.name;
        EXPECT_LT(secondsSince(start), 10) << c.name;
    }

    loop.removeSource(id);
    pipe.put();
    loop.runOnce(0.05);
    EXPECT_EQ(read, 1) << "a removed source is not called";
}

TEST(RunLoopSourceTest, ObserversHearOfEachBurstOfWorkOnceBeforeTheLoopSleeps)
{
    testsupport::TempHome home;
    auto& loop = RunLoop::main();
    SourcePipe pipe;
    ASSERT_TRUE(pipe.ok);
    bool changes = true;
    auto source = loop.addReadSource(pipe.fds[0], [&] {
        pipe.drain();
        return changes;
    });
    int observed = 0;
    auto observer = loop.addBeforeWaitingObserver([&] { ++observed; });

    loop.post([] { });
    loop.post([] { });
    while (loop.runOnce(0)) { }
    EXPECT_EQ(observed, 0) << "not while the loop does not wait";
    loop.runOnce(0.01);
    EXPECT_EQ(observed, 1) << "two tasks, one burst";
    loop.runOnce(0.01);
    EXPECT_EQ(observed, 1) << "nothing ran since";

    pipe.put();
    loop.runOnce(0.01);
    loop.runOnce(0.01);
    EXPECT_EQ(observed, 2) << "a source that changed something";
    changes = false;
    pipe.put();
    loop.runOnce(0.01);
    loop.runOnce(0.01);
    EXPECT_EQ(observed, 2) << "a source that only looked";

    loop.removeBeforeWaitingObserver(observer);
    loop.removeSource(source);
    loop.post([] { });
    loop.runOnce(0.01);
    loop.runOnce(0.01);
    EXPECT_EQ(observed, 2);
}

// Work held until what the loop did is shown: after the observers of the
// next rest, or at once where no observer draws anything.
TEST(RunLoopSourceTest, WorkWaitingToBeShownRunsAfterTheObserversOfTheNextRest)
{
    testsupport::TempHome home;
    auto& loop = RunLoop::main();
    std::vector<std::string> order;
    loop.runWhenShown([&] { order.push_back("nothing drawn"); });
    EXPECT_EQ(order, std::vector<std::string> { "nothing drawn" }) << "at once";

    order.clear();
    auto observer = loop.addBeforeWaitingObserver([&] { order.push_back("observer"); });
    loop.post([&] {
        order.push_back("work");
        loop.runWhenShown([&] {
            order.push_back("shown");
            loop.runWhenShown([&] { order.push_back("next rest"); });
        });
        loop.post([&] { order.push_back("more work"); });
    });
    while (loop.runOnce(0.01)) { }
    EXPECT_EQ(order, (std::vector<std::string> { "work", "more work", "observer", "shown" }));
    loop.post([] { });
    while (loop.runOnce(0.01)) { }
    EXPECT_EQ(order, (std::vector<std::string> { "work", "more work", "observer", "shown", "observer", "next rest" }));

    // A loop turned without waiting runs it once it finds nothing to do.
    order.clear();
    loop.post([&] { loop.runWhenShown([&] { order.push_back("polled"); }); });
    EXPECT_TRUE(loop.runOnce(0));
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(loop.runOnce(0));
    EXPECT_EQ(order, std::vector<std::string> { "polled" });
    loop.removeBeforeWaitingObserver(observer);
}

// An outside event loop (the web engine's toolkit) served by the main loop:
// its descriptors wake the loop, the wait it asks for bounds the sleep, every
// prepare gets its dispatch, and a wait inside its own work still serves it.
TEST(RunLoopSourceTest, ServesAnOutsideLoopsDescriptorsTimeoutsAndNestedWaits)
{
    testsupport::TempHome home;
    auto& loop = RunLoop::main();
    SourcePipe pipe;
    ASSERT_TRUE(pipe.ok);
    int prepares = 0;
    int dispatches = 0;
    int readable = 0;
    int askedWaitMs = -1;
    int timersRun = 0;
    std::function<void()> onReadable;
    RunLoop::PollSource outside;
    outside.prepare = [&](std::vector<RunLoop::PollDescriptor>& fds) {
        ++prepares;
        fds.push_back({ pipe.fds[0], POLLIN, 0 });
        return askedWaitMs;
    };
    outside.dispatch = [&](std::vector<RunLoop::PollDescriptor>& fds) {
        ++dispatches;
        if (fds.size() != 1 || !(fds[0].revents & POLLIN)) {
            // A timer of its own that fell due.
            timersRun += askedWaitMs >= 0;
            return askedWaitMs >= 0;
        }
        pipe.drain();
        ++readable;
        if (auto work = std::exchange(onReadable, nullptr))
            work();
        return true;
    };
    auto id = loop.addPollSource(std::move(outside));
    ASSERT_NE(id, 0u);

    // A byte from another thread wakes a long wait.
    auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pipe.put();
    });
    while (readable == 0 && secondsSince(start) < 20)
        loop.runOnce(20);
    writer.join();
    EXPECT_EQ(readable, 1);
    EXPECT_LT(secondsSince(start), 10);

    // Its own timeout ends a wait the loop would have made much longer.
    askedWaitMs = 20;
    start = std::chrono::steady_clock::now();
    loop.runOnce(30);
    EXPECT_LT(secondsSince(start), 15);
    EXPECT_EQ(timersRun, 1);
    askedWaitMs = -1;

    // A bounded wait inside its work (a script's answer) is served by it too.
    bool nestedArrived = false;
    onReadable = [&] {
        pipe.put();
        nestedArrived = loop.runUntil([&] { return readable == 3; }, testsupport::scaled(5));
    };
    pipe.put();
    ASSERT_TRUE(loop.runUntil([&] { return readable >= 2; }, testsupport::scaled(5)));
    EXPECT_TRUE(nestedArrived);
    EXPECT_EQ(prepares, dispatches);

    loop.removeSource(id);
    pipe.put();
    const int before = dispatches;
    loop.runOnce(0.01);
    EXPECT_EQ(dispatches, before);
}
