#include "platform/ui/UIAnimation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class UIAnimationTest : public testsupport::QuorbelTest {
protected:
    testsupport::VirtualClock clock;
};

} // namespace

// A completion whose timer the loop drops unrun is no longer waited for: a
// later screen's settle neither waits for it nor moves the clock to its time.
TEST_F(UIAnimationTest, ACompletionTheLoopDroppedIsNoLongerPending)
{
    bool ran = false;
    platform::UIAnimation::finishAfter(5, [&](bool) { ran = true; });
    ASSERT_EQ(platform::UIAnimation::pendingCount(), 1u);
    EXPECT_DOUBLE_EQ(platform::UIAnimation::lastDueTime(), clock.now() + 5);

    platform::RunLoop::main().discardTimersForTesting();
    EXPECT_EQ(platform::UIAnimation::pendingCount(), 0u);
    EXPECT_EQ(platform::UIAnimation::lastDueTime(), 0);

    const double before = clock.now();
    platform::testing::ScreenDriver driver(std::make_shared<platform::Window>());
    driver.settle();
    EXPECT_EQ(clock.now(), before) << "nothing left to wait for";
    EXPECT_FALSE(ran);

    // One that runs leaves nothing pending either.
    platform::UIAnimation::run(0.3, [&] { ran = true; });
    driver.settle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(platform::UIAnimation::pendingCount(), 0u);
}
