// The main loop sleeping on descriptors (a window's connection, standard
// input) and telling observers when it is about to sleep after work.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <chrono>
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
