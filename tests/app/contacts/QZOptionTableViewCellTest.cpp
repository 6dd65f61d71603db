/*
 * Checks a table cell whose accessory is a switch and which reports flips to a delegate. The
 * fixture puts one cell into a visible window so that the driver can tap it, and a recording
 * delegate keeps what it was told. The later tests are about lifetimes: a delegate that is gone, a
 * switch that was replaced and a switch that outlives its cell must all be harmless.
 */
#include "contacts/QZOptionTableViewCell.h"

#include "platform/ui/Switch.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

namespace {

// Copies the row and the switch state at the moment of the call, so later flips don't change what
// was recorded.
struct SwitchTaps : QZOptionTableViewCellDelegate {
    struct Tap {
        platform::IndexPath indexPath;
        bool on;
    };
    void didTapSwitch(QZOptionTableViewCell& cell) override { taps.push_back({ cell.indexPath(), cell.mySwitch()->isOn() }); }
    std::vector<Tap> taps;
};

class QZOptionTableViewCellTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        cell = std::make_shared<QZOptionTableViewCell>();
        // The cell needs a frame inside the window, or there would be nothing on screen to tap.
        cell->setFrame(platform::Rect(0, 100, 320, 44));
        window->addSubview(cell);
        driver->settle();
    }

    std::shared_ptr<platform::Window> window;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    std::shared_ptr<QZOptionTableViewCell> cell;
};

} // namespace

TEST_F(QZOptionTableViewCellTest, TheSwitchIsTheAccessoryAndTheRowIsNotSelectable)
{
    EXPECT_EQ(cell->accessoryView(), cell->mySwitch());
    EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
}

TEST_F(QZOptionTableViewCellTest, EachFlipTellsTheDelegateWhichRowAndWhichWay)
{
    auto delegate = std::make_shared<SwitchTaps>();
    cell->setDelegate(delegate);
    cell->setIndexPath(platform::IndexPath::forRow(0, 2));
    ASSERT_TRUE(driver->tap(cell->mySwitch()));
    ASSERT_TRUE(driver->tap(cell->mySwitch()));
    ASSERT_EQ(delegate->taps.size(), 2u);
    EXPECT_EQ(delegate->taps[0].indexPath, platform::IndexPath::forRow(0, 2));
    // The switch starts off, so the two taps report on and then off.
    EXPECT_TRUE(delegate->taps[0].on);
    EXPECT_FALSE(delegate->taps[1].on);

    // Without a delegate (or once it is gone) a flip only flips.
    delegate.reset();
    // The test held the delegate's one strong reference unless the cell kept another. This third
    // flip from off ends at on.
    ASSERT_TRUE(driver->tap(cell->mySwitch()));
    EXPECT_TRUE(cell->mySwitch()->isOn());
}

TEST_F(QZOptionTableViewCellTest, AReplacedSwitchNoLongerReportsAndTheNewOneDoes)
{
    auto delegate = std::make_shared<SwitchTaps>();
    cell->setDelegate(delegate);
    auto old = cell->mySwitch();
    auto replacement = std::make_shared<platform::Switch>();
    cell->setMySwitch(replacement);
    EXPECT_EQ(cell->accessoryView(), replacement);
    // The old switch has left the cell and can't be tapped, so the event is sent by hand.
    old->sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
    EXPECT_TRUE(delegate->taps.empty());
    replacement->sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
    EXPECT_EQ(delegate->taps.size(), 1u);

    // A switch that outlives its cell reports to nobody.
    cell->removeFromSuperview();
    // The window's reference went with the line above; dropping this one lets the cell die while
    // the local variable keeps the switch alive.
    cell.reset();
    replacement->sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
    EXPECT_EQ(delegate->taps.size(), 1u);
}
