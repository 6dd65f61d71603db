// A frame that changed the screen holds the next one back a whole interval; a
// frame that changed nothing holds it back a quarter, so that a tap coming
// just after one is drawn at once while frames that find nothing stay spaced.
#include <gtest/gtest.h>

#include "platform/ui/display/FramePacing.h"

#include <chrono>
#include <string>

using platform::FramePacing;

namespace {

constexpr double kInterval = 1.0 / 60;

FramePacing::Clock::time_point at(double milliseconds)
{
    return FramePacing::Clock::time_point {} + std::chrono::microseconds(static_cast<long long>(milliseconds * 1000));
}

} // namespace

TEST(FramePacingTest, TheFirstFrameIsDueAtOnce)
{
    FramePacing pacing(kInterval);
    EXPECT_FALSE(pacing.hasDrawn());
    EXPECT_EQ(pacing.secondsUntilNext(at(0)), 0);
}

TEST(FramePacingTest, HoldsTheNextFrameBackByWhatTheLastOneChanged)
{
    struct Case {
        std::string name;
        bool changed;
        double askedAfterMs;
        double expectedWaitMs;
    };
    const double quarterMs = kInterval * FramePacing::kIdleShare * 1000;
    const Case cases[] = {
        { "changed, just after", true, 2, kInterval * 1000 - 2 },
        { "changed, half an interval after", true, kInterval * 500, kInterval * 500 },
        { "changed, an interval after", true, kInterval * 1000, 0 },
        // The console's line woke the loop and drew an unchanged frame just
        // before the tap: the tap's frame must not wait a whole interval.
        { "unchanged, just after", false, 2, quarterMs - 2 },
        { "unchanged, a quarter after", false, quarterMs, 0 },
        { "unchanged, long after", false, 250, 0 },
    };
    for (const auto& c : cases) {
        FramePacing pacing(kInterval);
        pacing.frameDrawn(at(1000), c.changed);
        EXPECT_TRUE(pacing.hasDrawn()) << c.name;
        EXPECT_NEAR(pacing.secondsUntilNext(at(1000 + c.askedAfterMs)) * 1000, c.expectedWaitMs, 0.01) << c.name;
    }
}

TEST(FramePacingTest, AChangedFrameAfterAnUnchangedOneHoldsBackAWholeIntervalAgain)
{
    FramePacing pacing(kInterval);
    pacing.frameDrawn(at(0), true);
    pacing.frameDrawn(at(100), false);
    EXPECT_GT(pacing.secondsUntilNext(at(101)), 0);
    EXPECT_EQ(pacing.secondsUntilNext(at(105)), 0);
    pacing.frameDrawn(at(105), true);
    EXPECT_NEAR(pacing.secondsUntilNext(at(110)) * 1000, kInterval * 1000 - 5, 0.01);
}
