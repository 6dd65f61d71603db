/*
 * Drives a stepper by taps and by calls from code, and compares its value with a running count of
 * ValueChanged events. Each test starts with a fresh stepper on a shown screen and a count of
 * zero. The count tells a step that changed the value from one that was refused at a limit or
 * while disabled.
 */
#include "ScreenFixture.h"

#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"

#include <functional>

using namespace platform;

namespace {

class StepperTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        stepper = std::make_shared<Stepper>(Rect(20, 100, 0, 0));
        root->view()->addSubview(stepper);
        stepper->addTarget(ControlEvent::ValueChanged, [this](Control&) { ++changes; });
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Stepper> stepper;
    int changes = 0;
};

TEST_F(StepperTest, TapsOnEitherHalfStepWithinTheLimitsAndReportOnlyMoves)
{
    stepper->setMinimumValue(0);
    stepper->setMaximumValue(2);
    stepper->setStepValue(1);
    EXPECT_EQ(stepper->frame().size, (Size { 94, 29 }));
    struct Case {
        const char* name;
        Point at;
        double value;
        int changes;
    };
    // The stepper spans x 20 to 114, so its halves meet at 67: x 30 hits minus and x 100 hits
    // plus. The cases build on each other, since neither value nor count is reset between them.
    const Case cases[] {
        { "minus at the minimum moves nothing", { 30, 114 }, 0, 0 },
        { "plus", { 100, 114 }, 1, 1 },
        { "plus to the maximum", { 100, 114 }, 2, 2 },
        { "plus at the maximum moves nothing", { 100, 114 }, 2, 2 },
        { "minus", { 30, 114 }, 1, 3 },
    };
    for (const auto& c : cases) {
        driver.tapAt(c.at);
        EXPECT_EQ(stepper->value(), c.value) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

TEST_F(StepperTest, WrapsClampsAndRefusesBadSettings)
{
    stepper->setMaximumValue(3);
    stepper->setWraps(true);
    stepper->setValue(3);
    stepper->step(true);
    EXPECT_EQ(stepper->value(), 0);
    stepper->step(false);
    EXPECT_EQ(stepper->value(), 3);
    // Only the two wrapping steps count, 3 to 0 and back to 3; the setValue before them adds
    // nothing.
    EXPECT_EQ(changes, 2);
    stepper->setStepValue(0);
    stepper->setStepValue(-1);
    EXPECT_EQ(stepper->stepValue(), 1);
    stepper->setValue(1e9);
    EXPECT_EQ(stepper->value(), 3);
    stepper->setValue(std::nan(""));
    EXPECT_EQ(stepper->value(), 0);
    stepper->setEnabled(false);
    stepper->step(true);
    EXPECT_EQ(stepper->value(), 0);
    EXPECT_EQ(changes, 2) << "setting from code and a disabled stepper send nothing";
}

} // namespace
