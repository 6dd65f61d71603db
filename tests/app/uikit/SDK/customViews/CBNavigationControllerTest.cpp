/*
 * Drives a navigation stack under a virtual clock and checks the guard that refuses a second move
 * while an earlier one is still unfinished. A guarded move sets a mark, which is cleared when the
 * stack hears through its delegate that a screen was shown, or by time two seconds after the mark.
 * The tests separate the two releases by leaving the stack's own delegate in place or putting
 * another there, and by how far they advance the clock. Titles of one letter turn the whole stack
 * into a short string, so a refused move shows as an unchanged string. The remaining tests cover
 * the back action, the edge swipe and the message a pushed screen gets.
 */
#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/customViews/CBNavigationController.h"
#include "platform/ui/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using platform::ViewController;

class CBNavigationControllerTest : public BaseScreenFixture {
protected:
    // A stack of screens named by the letters, shown in the window.
    std::shared_ptr<CBNavigationController> shownStack(const std::string& names)
    {
        // The first letter becomes the root; the loop below pushes the rest in order, so the last
        // letter ends on top.
        auto nav = CBNavigationController::create(namedScreen(names.substr(0, 1)));
        show(nav);
        for (std::size_t i = 1; i < names.size(); ++i) {
            // Pushed without animation, which sets no mark, and settled each time, so a test
            // starts with the stack at rest and the guard idle.
            nav->pushViewController(namedScreen(names.substr(i, 1)), false);
            driver.settle();
        }
        return nav;
    }

    // Reads from the root upwards: "AB" means A is the root and B is on top.
    static std::string titles(const CBNavigationController& nav)
    {
        std::string out;
        for (auto& vc : nav.viewControllers())
            out += vc->title();
        return out;
    }
};

namespace {

// Another object that takes the stack's delegate, as screens sometimes do:
// the stack then never hears that a screen was shown.
class CbnForeignDelegate : public platform::NavigationControllerDelegate { };

// A pushed screen that wants to hear that it will be shown.
class CbnListeningScreen : public NamedScreen, public platform::NavigationControllerDelegate {
public:
    using NamedScreen::NamedScreen;
    void navigationControllerWillShow(platform::NavigationController& nav, ViewController& shown, bool animated) override
    {
        // Keeps plain pointers, so an entry may be compared just as long as the test still holds
        // the stack and the screen.
        heard.push_back({ &nav, &shown, animated });
    }
    struct Heard {
        platform::NavigationController* nav;
        ViewController* shown;
        bool animated;
    };
    std::vector<Heard> heard;
};

} // namespace

TEST_F(CBNavigationControllerTest, SecondAnimatedPushIsDroppedUntilTheFirstIsShown)
{
    auto nav = shownStack("A");
    // B joins the stack as soon as the push is called, before its transition ends. The titles are
    // therefore "AB" without settling, and C is missing because it was refused, not because it is
    // late.
    nav->pushViewController(namedScreen("B"), true);
    EXPECT_FALSE(nav->IsAllowPushPop());
    nav->pushViewController(namedScreen("C"), true);
    EXPECT_EQ(titles(*nav), "AB");

    // The extra 0.01 s carries the clock past the end of the transition, when the stack hears that
    // B is shown.
    clock.advance(ViewController::kTransitionDuration + 0.01);
    EXPECT_TRUE(nav->IsAllowPushPop());
    nav->pushViewController(namedScreen("C"), true);
    driver.settle();
    EXPECT_EQ(titles(*nav), "ABC");
    EXPECT_EQ(driver.topController()->title(), "C");
}

TEST_F(CBNavigationControllerTest, GuardLetsGoTwoSecondsAfterAShowThatNeverCame)
{
    // One guarded move, with the titles the stack must have after it and keep while later moves
    // are refused.
    struct Case {
        const char* name;
        std::function<void(CBNavigationController&)> mark;
        std::string stackAfterMark;
    };
    // From "ABC": the push adds X; the pop to root removes B and C, hence 2; the pop to index 1,
    // which is B, removes C, hence 1. The last move is not animated and sets the mark all the
    // same.
    const std::vector<Case> cases {
        { "animated push", [](CBNavigationController& nav) { nav.pushViewController(namedScreen("X"), true); }, "ABCX" },
        { "animated pop to root", [](CBNavigationController& nav) { EXPECT_EQ(nav.popToRootViewController(true).size(), 2u); }, "A" },
        { "plain pop to a screen", [](CBNavigationController& nav) { EXPECT_EQ(nav.popToViewController(nav.viewControllers()[1].get(), false).size(), 1u); }, "AB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nav = shownStack("ABC");
        auto foreign = std::make_shared<CbnForeignDelegate>();
        // Replaced after the stack is built, so that from here no shown message can clear the mark
        // and time alone can.
        nav->setDelegate(foreign);
        // Taken before the move because settling may itself use up virtual time. The later advance
        // is reckoned from this moment: had settling used 0.4 s, it would add 1.5 s to reach 1.9
        // s.
        const double markedAt = clock.now();
        c.mark(*nav);
        driver.settle();
        EXPECT_EQ(titles(*nav), c.stackAfterMark);

        // Every guarded move is refused while the mark holds.
        clock.advance(markedAt + 1.9 - clock.now());
        // A pop returns the screens it removed, so an empty result means nothing was popped. When
        // the stack is already just "A" both pops would be empty without a mark too; there the
        // refused push of Y is what proves the guard.
        nav->pushViewController(namedScreen("Y"), true);
        EXPECT_TRUE(nav->popToRootViewController(true).empty());
        EXPECT_TRUE(nav->popToViewController(nav->viewControllers().front().get(), true).empty());
        EXPECT_EQ(titles(*nav), c.stackAfterMark);

        // Past 2 s from the mark the next push goes through and marks anew.
        clock.advance(0.2);
        // 1.9 s plus 0.2 s is 2.1 s after the mark, just beyond the limit.
        EXPECT_TRUE(nav->IsAllowPushPop());
        nav->pushViewController(namedScreen("Z"), true);
        driver.settle();
        EXPECT_EQ(titles(*nav), c.stackAfterMark + "Z");
        // Z has settled, yet its shown message went to the other delegate, so the new mark still
        // stands.
        EXPECT_FALSE(nav->IsAllowPushPop());
    }
}

TEST_F(CBNavigationControllerTest, UnguardedMovesLeaveTheGuardIdle)
{
    struct Case {
        const char* name;
        std::function<void(CBNavigationController&)> act;
        std::string stack;
    };
    // Starting from "AB", the moves leave "ABX", "A" and "A". The last one shows that popping a
    // single screen sets no mark even when animated, unlike the animated pop to root.
    const std::vector<Case> cases {
        { "plain push", [](CBNavigationController& nav) { nav.pushViewController(namedScreen("X"), false); }, "ABX" },
        { "plain pop to root", [](CBNavigationController& nav) { nav.popToRootViewController(false); }, "A" },
        { "animated single pop", [](CBNavigationController& nav) { nav.popViewController(true); }, "A" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nav = shownStack("AB");
        nav->setDelegate(std::make_shared<CbnForeignDelegate>());
        c.act(*nav);
        // The clock has not been advanced by the test and the other delegate hides any shown
        // message, so a free guard here means that no mark was set.
        EXPECT_TRUE(nav->IsAllowPushPop());
        // A push right after goes through.
        nav->pushViewController(namedScreen("Q"), true);
        driver.settle();
        EXPECT_EQ(titles(*nav), c.stack + "Q");
    }

    // Pop to root on a stack of one screen does nothing and marks nothing.
    auto single = shownStack("A");
    // With the delegate replaced, a mark set by mistake would stay and make the last check fail.
    single->setDelegate(std::make_shared<CbnForeignDelegate>());
    EXPECT_TRUE(single->popToRootViewController(true).empty());
    EXPECT_TRUE(single->popToViewController(single->viewControllers().front().get(), true).empty());
    EXPECT_TRUE(single->IsAllowPushPop());
}

TEST_F(CBNavigationControllerTest, PlainPopToAScreenIsReleasedOnceTheStackHearsItShown)
{
    // The stack keeps its own delegate in this test, in contrast to the timed cases above.
    auto nav = CBNavigationController::create(namedScreen("A"));
    nav->pushViewController(namedScreen("B"), false);
    nav->pushViewController(namedScreen("C"), false);
    show(nav);
    // The stack hears the screen shown at once: the mark is cleared again.
    EXPECT_EQ(nav->popToViewController(nav->viewControllers().front().get(), false).size(), 2u);
    // No time is advanced between the pop and this check, so the release comes from the shown
    // message and not from the two second limit.
    EXPECT_TRUE(nav->IsAllowPushPop());
    EXPECT_EQ(titles(*nav), "A");
}

TEST_F(CBNavigationControllerTest, BackActionsAreNeverRefused)
{
    auto nav = shownStack("AB");
    nav->pushViewController(namedScreen("C"), true);
    // Makes sure the guard really holds; otherwise the back action below would prove nothing.
    ASSERT_FALSE(nav->IsAllowPushPop());
    ASSERT_TRUE(driver.goBack());
    EXPECT_EQ(titles(*nav), "AB");
    EXPECT_EQ(driver.topController()->title(), "B");
}

TEST_F(CBNavigationControllerTest, SwipeBackNeverStartsOnTheFirstScreenNorWhileAPushRuns)
{
    auto nav = shownStack("A");
    auto gesture = nav->interactivePopGestureRecognizer();
    // With one screen there is nothing to go back to, so the stack itself must answer no.
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin(*gesture));
    // A drag to the right from 5 points off the left edge. The same drag is repeated at the end
    // with two screens, where it pops B, so the depth of the stack makes the difference.
    driver.drag({ 5, 300 }, { 250, 300 });
    EXPECT_EQ(titles(*nav), "A");

    nav->pushViewController(namedScreen("B"), true);
    // During the push the recogniser is switched off altogether; it comes back once the transition
    // is over.
    EXPECT_FALSE(gesture->isEnabled());
    clock.advance(ViewController::kTransitionDuration + 0.01);
    EXPECT_TRUE(gesture->isEnabled());
    EXPECT_TRUE(nav->gestureRecognizerShouldBegin(*gesture));

    // Other recognisers are left alone.
    platform::TapGestureRecognizer tap;
    EXPECT_TRUE(nav->gestureRecognizerShouldBegin(tap));

    driver.drag({ 5, 300 }, { 250, 300 });
    driver.settle();
    EXPECT_EQ(titles(*nav), "A");
}

TEST_F(CBNavigationControllerTest, PushedScreenHearsItWillBeShown)
{
    auto nav = shownStack("A");
    auto listener = std::make_shared<CbnListeningScreen>("L");
    nav->pushViewController(listener, true);
    // Checked without settling: the message arrives during the push call, before the transition
    // has run.
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].nav, nav.get());
    EXPECT_EQ(listener->heard[0].shown, listener.get());
    EXPECT_TRUE(listener->heard[0].animated);

    // A refused push tells it nothing.
    auto late = std::make_shared<CbnListeningScreen>("M");
    // The push of L still holds the guard, as the clock has not moved.
    nav->pushViewController(late, true);
    EXPECT_TRUE(late->heard.empty());
}

TEST_F(CBNavigationControllerTest, PushOfAScreenAlreadyStackedHoldsNoGuard)
{
    auto nav = shownStack("AB");
    // The root is pushed a second time. The stack ignores it, and must not set a mark either,
    // since no shown message would follow to clear it.
    nav->pushViewController(nav->viewControllers().front(), true);
    EXPECT_TRUE(nav->IsAllowPushPop());
    EXPECT_EQ(titles(*nav), "AB");
    // A null screen is ignored in the same way.
    nav->pushViewController(nullptr, true);
    EXPECT_TRUE(nav->IsAllowPushPop());
}
