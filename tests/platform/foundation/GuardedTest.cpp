/*
 * Checks that a guarded value can be changed, read and copied without lost updates or half-made
 * states. Changes go through a callback under the lock or through a view that holds the lock for
 * as long as it lives. The tests use fields that have to agree, or the order of entries, so that a
 * change slipping past the lock would show.
 */
#include "platform/foundation/Guarded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using platform::Guarded;

namespace {

// The last text is the total written out, so a reader can tell a half-made change from a finished
// one.
struct Counts {
    int unread = 0;
    int total = 0;
    std::string last;
};

TEST(Guarded, ReadModifyWritesFromManyThreadsLoseNothing)
{
    constexpr int kThreads = 6;
    constexpr int kEach = 2000;
    Guarded<Counts> counts;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Even threads use the callback and odd ones the view, so the two ways have to
                // exclude each other as well.
                if (t % 2 == 0) {
                    counts.withLock([&](Counts& c) {
                        c.unread = c.unread + 1;
                        c.total = c.total + 1;
                        c.last = std::to_string(c.total);
                    });
                } else {
                    // The view ends with this branch, which gives up the lock before the read
                    // below asks for it.
                    auto c = counts.lock();
                    c->unread = c->unread + 1;
                    c->total = c->total + 1;
                    c->last = std::to_string(c->total);
                }
                // A reader on the same state always sees the fields agree.
                const auto seen = counts.get();
                ASSERT_EQ(seen.last, seen.total ? std::to_string(seen.total) : "");
            }
        });
    for (auto& thread : threads)
        thread.join();
    const auto final = counts.get();
    EXPECT_EQ(final.unread, kThreads * kEach);
    // 6 threads with 2000 rounds each make 12000; a single lost update would leave less.
    EXPECT_EQ(final.total, kThreads * kEach);
    EXPECT_EQ(counts.get(&Counts::last), std::to_string(kThreads * kEach));
}

TEST(Guarded, AViewHoldsTheLockUntilItEnds)
{
    Guarded<std::vector<std::string>> log;
    std::promise<void> started;
    // Declared outside the block on purpose: a future from std::async waits for its task when
    // destroyed. Declared after the view inside the block, it would go first and wait for a writer
    // that the view still keeps out.
    std::future<void> writer;
    {
        auto view = log.lock();
        view->push_back("view");
        writer = std::async(std::launch::async, [&] {
            started.set_value();
            log.withLock([](std::vector<std::string>& entries) { entries.push_back("writer"); });
        });
        // Waits until the writer thread runs, so that the timeout below is not merely a late
        // start.
        started.get_future().wait();
        // The writer cannot get in while the view lives, however long it
        // is given.
        EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        view->push_back("view again");
    }
    writer.wait();
    EXPECT_EQ(log.get(), (std::vector<std::string> { "view", "view again", "writer" }));
}

TEST(Guarded, CopiesAndExchangesAreSnapshots)
{
    Guarded<Counts> counts(Counts { 3, 3, "3" });
    Guarded<Counts> copy = counts;
    counts.set(&Counts::unread, 0);
    EXPECT_EQ(copy.get(&Counts::unread), 3);
    // The copy has a mutex of its own, so holding one value does not hold up the other.
    EXPECT_NE(&copy.mutex(), &counts.mutex());

    Guarded<std::vector<int>> pending(std::vector<int> { 1, 2 });
    // Hands back the old list and leaves the new, empty one in its place.
    EXPECT_EQ(pending.exchange({}), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(pending.get().empty());
    const auto& constant = counts;
    // A constant value can still be locked, and its callback gets a const reference. The total is
    // 3 because only the unread count was set.
    EXPECT_EQ(constant.withLock([](const Counts& c) { return c.total; }), 3);
}

} // namespace
