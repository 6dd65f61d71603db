/*
 * Covers two ways of laying content over a screen. One is a shared mask view that holds a single
 * content view above the whole window; the other is a set of functions that present a child
 * controller over a presenter, with a dimming view behind it. The presenter screen writes the
 * callbacks it receives into a list of strings, which the tests compare to check order and
 * animation flags. The shared mask outlives a single test, so the fixture dismisses it at the end.
 */
#include "SDK/customViews/QZScreenMaskView/MaskViewController.h"
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"

#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <string>
#include <vector>

using platform::Rect;

namespace {

// A screen that records the mask moments it hears.
class MaskPresenterScreen : public platform::ViewController, public MaskViewControllerHooks {
public:
    void maskViewControllerWillAppearAnimated(bool animated) override { log("willAppear", animated); }
    void maskViewControllerDidAppearAnimated(bool animated) override { log("didAppear", animated); }
    void maskViewControllerWillDisappearAnimated(bool animated) override { log("willDisappear", animated); }
    void maskViewControllerDidDisappearAnimated(bool animated) override { log("didDisappear", animated); }
    void maskBackgroundViewTapped(platform::GestureRecognizer&) override { events.push_back("tapped"); }

    // The suffix is added just for animated moments, so "didAppear" and "didAppear animated" are
    // different events to the tests.
    void log(const char* what, bool animated) { events.push_back(std::string(what) + (animated ? " animated" : "")); }
    std::vector<std::string> events;
};

// A panel screen of a fixed size.
class MaskPanelScreen : public platform::ViewController {
public:
    // The height of 200 matters to the tests: resting on the bottom of a 667-point screen puts the
    // panel's centre at 667 - 100 = 567.
    void loadView() override
    {
        auto panel = std::make_shared<platform::View>(Rect(0, 0, 375, 200));
        panel->setBackgroundColor(platform::Color::whiteColor());
        setView(panel);
    }
};

class ScreenMaskTest : public apptest::AppTest {
protected:
    ScreenMaskTest()
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Runs before the members are destroyed, so the window is still alive when the mask leaves it.
    // Without this, content from one test would still be in the shared mask when the next begins.
    ~ScreenMaskTest() override { QZScreenMaskView::sharedInstance()->dismiss(); }

    std::shared_ptr<platform::View> panel(double w, double h)
    {
        auto view = std::make_shared<platform::View>(Rect(0, 0, w, h));
        view->setBackgroundColor(platform::Color::whiteColor());
        return view;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<MaskPresenterScreen> root = std::make_shared<MaskPresenterScreen>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(ScreenMaskTest, ShowsOneViewCentredOverTheWholeWindowAndReplacesIt)
{
    auto mask = QZScreenMaskView::sharedInstance();
    EXPECT_EQ(mask, QZScreenMaskView::sharedInstance());
    auto first = panel(200, 100);
    mask->setContentView(first);
    driver.settle();
    EXPECT_EQ(mask->superviewPtr(), window.get());
    EXPECT_EQ(window->subviews().back(), mask);
    EXPECT_EQ(mask->frame(), window->bounds());
    // Works out to an origin of (87.5, 283.5), so the tap at (5, 5) further down falls outside the
    // content.
    EXPECT_EQ(first->frame(), Rect((375 - 200) / 2.0, (667 - 100) / 2.0, 200, 100)) << "keeps its size, centred";
    EXPECT_EQ(mask->backgroundColor(), (platform::Color { 0, 0, 0, 0.5 }));
    EXPECT_EQ(mask->constraints2SuperView().size(), 4u);
    // Two constraints are enough to centre the content, which keeps the size it came with.
    EXPECT_EQ(mask->constraints2ContentView().size(), 2u);

    // Touches outside the content stop at the mask.
    bool tapped = false;
    root->view()->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([&](platform::GestureRecognizer&) { tapped = true; }));
    driver.tapAt({ 5, 5 });
    EXPECT_FALSE(tapped);

    auto second = panel(100, 100);
    mask->setContentView(second);
    driver.settle();
    EXPECT_FALSE(first->superviewPtr());
    EXPECT_EQ(mask->subviews(), std::vector<std::shared_ptr<platform::View>> { second });
    // Four and not eight: replacing the content must not pile up a second set of edges.
    EXPECT_EQ(window->constraints().size(), 4u) << "the old edges left the window";

    // Another view on top: keepOnTop brings the mask back above it.
    window->addSubview(panel(10, 10));
    mask->keepOnTop();
    EXPECT_EQ(window->subviews().back(), mask);
}

TEST_F(ScreenMaskTest, LogoutEmptiesTheMask)
{
    auto mask = QZScreenMaskView::sharedInstance();
    auto content = panel(200, 100);
    mask->setContentView(content);
    // Nothing settles or advances the clock after the post, so the mask has to be emptied before
    // post returns.
    platform::NotificationCenter::defaultCenter().post(kUserDidLogoutNotification);
    EXPECT_FALSE(mask->superviewPtr());
    EXPECT_FALSE(mask->contentView());
    EXPECT_FALSE(content->superviewPtr());

    // An empty mask stays out of the window.
    mask->keepOnTop();
    EXPECT_FALSE(mask->superviewPtr());
}

TEST_F(ScreenMaskTest, ChildSlidesUpToRestOnTheBottomOrInTheMiddle)
{
    struct Case {
        bool withMask, isCenter, animated;
        double centerY;
        double dimAlpha;
        std::vector<std::string> events;
    };
    // The first child rests on the bottom, centre at 567, over a visible dimming; the second rests
    // in the middle, centre at 333.5. Without the mask the dimming view is still created, but ends
    // with alpha 0.
    const Case cases[] = {
        { true, false, true, 667 - 100, 0.6, { "willAppear animated", "didAppear animated" } },
        { false, true, false, 667 / 2.0, 0, { "willAppear", "didAppear" } },
    };
    for (const auto& c : cases) {
        // The presenter is shared by both cases, so the events of the previous one are dropped
        // first.
        root->events.clear();
        auto child = std::make_shared<MaskPanelScreen>();
        presentMaskViewController(*root, child, c.withMask, root->view(), c.isCenter, c.animated);
        EXPECT_EQ(maskViewController(*root), child);
        EXPECT_EQ(maskBaseViewController(*child), root);
        auto dim = maskBackgroundView(*root);
        ASSERT_TRUE(dim);
        // Reaches 2 points beyond the screen on all four sides: 375 + 4 = 379 and 667 + 4 = 671.
        EXPECT_EQ(dim->frame(), Rect(-2, -2, 379, 671));
        driver.settle();
        EXPECT_EQ(child->view()->center().y, c.centerY);
        EXPECT_DOUBLE_EQ(dim->alpha(), c.dimAlpha);
        EXPECT_EQ(child->appearance(), platform::ViewController::Appearance::Appeared);
        EXPECT_EQ(root->events, c.events);

        dismissMaskViewControllerAnimated(*root, c.animated);
        driver.settle();
        EXPECT_FALSE(child->view()->superviewPtr());
        EXPECT_FALSE(dim->superviewPtr());
        // The links must be cleared in both directions, and the dimming view forgotten, before the
        // same presenter is used for the next case.
        EXPECT_FALSE(maskViewController(*root));
        EXPECT_FALSE(maskBaseViewController(*child));
        EXPECT_FALSE(maskBackgroundView(*root));
        EXPECT_EQ(root->events.back(), c.animated ? "didDisappear animated" : "didDisappear");
    }
}

TEST_F(ScreenMaskTest, DimmingTapReachesThePresenterAndInnerChildGoesFirst)
{
    // This child is itself a recording presenter, so it can be shown by the root and then show an
    // inner child of its own.
    auto child = std::make_shared<MaskPresenterScreen>();
    child->loadViewIfNeeded();
    child->view()->setFrame(Rect(0, 0, 375, 300));
    presentMaskViewController(*root, child, true, root->view(), false, false);
    // The child is 300 high and rests on the bottom, so it starts at y = 367 and this point lies
    // on the dimming above it.
    driver.tapAt({ 100, 50 });
    EXPECT_EQ(root->events.back(), "tapped");

    auto inner = std::make_shared<MaskPanelScreen>();
    presentMaskViewController(*child, inner, true, child->view(), true, false);
    ASSERT_EQ(inner->view()->superviewPtr(), child->view().get());
    // The clock does not move before the next two checks: the inner child has to go without
    // animation, hence "didDisappear" with no suffix, even though the outer dismissal is animated.
    dismissMaskViewControllerAnimated(*root, true);
    EXPECT_FALSE(inner->view()->superviewPtr()) << "the inner child went at once";
    EXPECT_EQ(child->events.back(), "didDisappear");
    // The outer child is still sliding until the clock moves; 0.2 s must be enough to finish it.
    clock.advance(0.2);
    EXPECT_FALSE(child->view()->superviewPtr());
}
