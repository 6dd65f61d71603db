/*
 * Checks that qzdpAddSubViewController links a child to its parent both as controller and as view,
 * and that the child's view keeps the size of the parent's, in a shown stack as well as in a panel
 * that is resized later.
 */
#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/QZAddSubViewController.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

class QZAddSubViewControllerTest : public BaseScreenFixture { };

namespace {

class QasChild : public QZViewController {
public:
    // Records the call without passing it on to the base class; the test expects exactly one
    // entry, the parent.
    void didMoveToParentViewController(platform::ViewController* parent) override { movedTo.push_back(parent); }
    std::vector<platform::ViewController*> movedTo;
};

} // namespace

TEST_F(QZAddSubViewControllerTest, ChildFillsTheParentAndFollowsItsSize)
{
    auto parent = namedScreen("A");
    show(wrapInNavigationController(parent));
    auto child = std::make_shared<QasChild>();
    qzdpAddSubViewController(*parent, child);
    driver.settle();

    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_EQ(child->view()->superview(), parent->view());
    EXPECT_EQ(child->movedTo, std::vector<platform::ViewController*> { parent.get() });
    EXPECT_EQ(child->view()->frame(), parent->view()->bounds());
    // The window is 667 high and the status strip and bar take 64, which leaves 603.
    EXPECT_EQ(child->view()->frame().height(), 667 - 64);

    // A parent of another size (a panel inside a page): the child goes along.
    auto panel = namedScreen("B");
    panel->view()->setFrame(platform::Rect(0, 0, 320, 480));
    auto inner = std::make_shared<QasChild>();
    qzdpAddSubViewController(*panel, inner);
    // The panel is in no window, so its layout is run by hand after each change of size.
    panel->view()->layoutIfNeeded();
    EXPECT_EQ(inner->view()->frame(), platform::Rect(0, 0, 320, 480));
    panel->view()->setFrame(platform::Rect(0, 0, 300, 200));
    panel->view()->layoutIfNeeded();
    EXPECT_EQ(inner->view()->frame(), platform::Rect(0, 0, 300, 200));
}
