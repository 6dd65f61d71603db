/*
 * Drives display links on a virtual clock, which makes tick counts and timestamps predictable, and
 * checks when the callback starts, how often it runs and what stops it: invalidation or release of
 * the link.
 */
#include "platform/ui/DisplayLink.h"

#include "support/TestHome.h"

#include <vector>

using platform::DisplayLink;

TEST(DisplayLinkTest, RefreshesSixtyTimesASecondOnTheLoopClockUntilInvalidated)
{
    testsupport::VirtualClock clock;
    std::vector<double> stamps;
    auto link = DisplayLink::create([&](DisplayLink& l) { stamps.push_back(l.timestamp()); });
    clock.advance(1);
    EXPECT_TRUE(stamps.empty()) << "not added to the loop yet";

    link->addToMainRunLoop();
    link->addToMainRunLoop(); // once is enough
    EXPECT_TRUE(link->isRunning());
    const double start = clock.now();
    // The extra microsecond keeps the sixtieth tick, due at about start + 1, inside the window
    // even if adding up the intervals rounds slightly high.
    clock.advance(1 + 1e-6);
    ASSERT_EQ(stamps.size(), 60u);
    EXPECT_NEAR(stamps.front(), start + DisplayLink::kRefreshInterval, 1e-6);
    EXPECT_NEAR(stamps.back(), start + 1, 1e-6);
    EXPECT_NEAR(link->timestamp(), stamps.back(), 1e-9);

    link->invalidate();
    EXPECT_FALSE(link->isValid());
    clock.advance(1);
    // Even a direct fire must not reach the callback once the link is invalid.
    link->fireAt(5);
    EXPECT_EQ(stamps.size(), 60u);
}

TEST(DisplayLinkTest, ReleasedLinkStopsAndATargetMayInvalidateItself)
{
    testsupport::VirtualClock clock;
    int count = 0;
    {
        auto link = DisplayLink::create([&](DisplayLink&) { ++count; });
        link->addToMainRunLoop();
        clock.advance(0.1);
    }
    const int before = count;
    EXPECT_GT(before, 0);
    clock.advance(1);
    EXPECT_EQ(count, before);

    int calls = 0;
    // The callback works on the reference it is handed, so it needs no owning pointer to its own
    // link.
    auto once = DisplayLink::create([&](DisplayLink& l) {
        ++calls;
        l.invalidate();
    });
    once->addToMainRunLoop();
    clock.advance(1);
    EXPECT_EQ(calls, 1);
}
