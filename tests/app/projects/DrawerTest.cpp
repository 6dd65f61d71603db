#include "KanbanBoardScreenFixture.h"

#include <cmath>
#include <limits>

#include "platform/ui/MainScreen.h"
#include "projects/KVDSimpleDrawerController.h"

namespace projectclienttest {

TEST(DrawerSettleTest, ASettleIsAlwaysAShortFiniteAnimation)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double fixed = KVDSimpleDrawerController::kFixedSettleDuration;
    struct Case {
        double distance, velocity, duration;
    };
    const Case cases[] = {
        { 100, 1000, 0.2 },   // fast: the floor of 500 points a second
        { 100, 400, 0.25 },   // the finger's own speed
        { 100, 0, fixed },    // a finger that stood still
        { 100, -300, fixed }, // a leftward flick
        { 100, nan, fixed },
        { 100, inf, fixed },
        { nan, 300, fixed },
        { 0, 300, fixed },
        { -60, 300, 0.2 },    // released left of the open place: back over the distance
        { 170, 1, KVDSimpleDrawerController::kLongestSettleDuration }, // a crawl does not hang the pane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.velocity));
        const double d = KVDSimpleDrawerController::settleDuration(c.distance, c.velocity);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_GT(d, 0);
        EXPECT_NEAR(d, c.duration, 1e-9);
    }
}

// The drawer on the navigation stack with a board screen in the centre and
// an information screen in the drawer.
class DrawerTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        center = std::make_shared<platform::ViewController>();
        right = std::make_shared<platform::ViewController>();
        right->setTitle("项目信息");
        drawer = KVDSimpleDrawerController::instanceWithLeftViewController(nullptr, center, right);
        push(drawer);
    }
    void TearDown() override
    {
        drawer.reset();
        TaskScreenFixture::TearDown();
    }
    double paneX() const { return drawer->rightViewController()->view()->frame().x(); }
    bool paneShown() const { return drawer->rightViewController()->view()->superview() != nullptr; }
    std::shared_ptr<platform::ViewController> center, right;
    std::shared_ptr<KVDSimpleDrawerController> drawer;
};

TEST_F(DrawerTest, OpensOverTheMaskAndClosesByTapOrDrag)
{
    EXPECT_TRUE(navigation->isNavigationBarHidden()) << "each pane has its own bar";
    EXPECT_EQ(kvd_drawerController(*center), drawer) << "through the parents";
    EXPECT_FALSE(kvd_drawerController(*opener));
    EXPECT_FALSE(drawer->leftViewController());

    drawer->showRightDrawer();
    drawer->showRightDrawer();
    clock.advance(1);
    driver->settle();
    EXPECT_TRUE(drawer->isRightDrawerOpen());
    EXPECT_EQ(paneX(), KVDSimpleDrawerController::kRightInset);
    EXPECT_DOUBLE_EQ(drawer->maskView()->alpha(), 0.3);
    // The strip of the mask left of the pane closes it.
    ASSERT_TRUE(driver->tapAt({ 10, 300 }));
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(drawer->isRightDrawerOpen());
    EXPECT_FALSE(paneShown());
    EXPECT_EQ(drawer->maskView()->alpha(), 0);

    // Drags from the pane's left edge to half the pane's width ± 1 beyond
    // the open place: one more point closes it.
    const double half = drawer->rightViewControllerWidth() / 2;
    for (const double extra : { -1.0, 1.0 }) {
        SCOPED_TRACE(extra);
        drawer->showRightDrawer();
        clock.advance(1);
        driver->settle();
        // The first step makes the pan begin; the drag is counted from there.
        const platform::Point start { 10, 300 };
        const platform::Point began { 30, 300 };
        const std::vector<platform::Point> path { began, { began.x + (half + extra) / 2, 300 }, { began.x + half + extra, 300 } };
        platform::testing::ScreenDriver::PressAndMove how;
        how.hold = 0;
        how.stepsPerLeg = 1;
        how.stepSeconds = 0.01;
        ASSERT_TRUE(driver->longPressAndMove(start, path, how));
        clock.advance(1);
        driver->settle();
        EXPECT_EQ(drawer->isRightDrawerOpen(), extra < 0);
        EXPECT_EQ(paneShown(), extra < 0);
        if (extra < 0) {
            EXPECT_EQ(paneX(), KVDSimpleDrawerController::kRightInset) << "back to open";
        }
        const double settle = drawer->lastSettleDuration();
        EXPECT_TRUE(std::isfinite(settle) && settle > 0);
    }
}

} // namespace projectclienttest
