/*
 * Exercises the helpers that dress a screen's navigation item, find the top screen, close a screen
 * and colour its bar. Many of them take a screen and leave their result in its navigation item,
 * its stack or its bar, so the tests build a small stack, call a helper and read those objects
 * back. Where a button is tapped, the test settles the driver after attaching it so that the bar
 * shows it. The two title tests show no screen, since a navigation item can be filled and read
 * without one.
 */
#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/CBNavigationController.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZNavigationLogoView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using platform::NavigationController;
using platform::ViewController;

class NavigationAdditionTest : public BaseScreenFixture {
protected:
    std::shared_ptr<platform::Label> titleLabel(ViewController& screen)
    {
        // The cast gives null both for a missing title view and for one of another class.
        return std::dynamic_pointer_cast<platform::Label>(screen.navigationItem().titleView());
    }
};

namespace {

// Counts the calls of qz_back without closing anything itself, so a dismissal seen by a test comes
// from the button's own handling.
class NavBackScreen : public NamedScreen, public QZBackHandler {
public:
    using NamedScreen::NamedScreen;
    void qz_back() override { ++backs; }
    int backs = 0;
};

} // namespace

TEST_F(NavigationAdditionTest, LongTitlesBreakIntoTwoLinesAndReadBackUnchanged)
{
    struct Case {
        std::string title;
        std::string shown;
        double pointSize;
    };
    // Ten units or fewer stay on one line at 17 points. Beyond that the first break leaves ten
    // units for the second line but comes no later than after the eighth: eleven letters break
    // after the first, twenty characters after the eighth. What follows the eighteenth unit goes
    // behind a second break and three dots. In the emoji case a break after unit eight would split
    // the pair, so it moves back to seven and the second line holds eleven units.
    const std::vector<Case> cases {
        { "一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾", "一二三四五六七八\n九十壹贰叁肆伍陆柒捌\n...玖拾", 14 },
        { "ABCDEFGHIJK", "A\nBCDEFGHIJK", 14 },
        { "一二三四五六七八九十", "一二三四五六七八九十", 17 },
        { "销售周报", "销售周报", 17 },
        // 18 units: the second break only comes after the 18th.
        { "123456789012345678", "12345678\n9012345678", 14 },
        // A character outside the basic plane counts two units and is never split.
        { "一二三四五六七😀九十壹贰叁肆伍陆柒捌", "一二三四五六七\n😀九十壹贰叁肆伍陆柒\n...捌", 14 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = namedScreen("A");
        setLongNavigationTitle(*screen, c.title);
        auto label = titleLabel(*screen);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.shown);
        EXPECT_EQ(label->font().pointSize(), c.pointSize);
        // The limit is two lines even for a title whose text holds a third piece, and reading the
        // title back has to undo the breaks and dots.
        EXPECT_EQ(label->numberOfLines(), 2);
        EXPECT_EQ(label->frame().size, (platform::Size { 180, 44 }));
        EXPECT_EQ(longNavigationTitle(*screen), c.title);
    }

    // An existing label title view is reused; a screen without one reads
    // its item's title.
    auto screen = namedScreen("B");
    screen->navigationItem().setTitle("审批");
    EXPECT_EQ(longNavigationTitle(*screen), "审批");
    attachTitle(*screen, "旧标题");
    auto label = titleLabel(*screen);
    setLongNavigationTitle(*screen, "新标题");
    EXPECT_EQ(titleLabel(*screen), label);
    EXPECT_EQ(label->text(), "新标题");
}

TEST_F(NavigationAdditionTest, LogoTitleCutsLongTitlesAtTwelve)
{
    struct Case {
        std::string title;
        unsigned style;
        std::string shown;
        bool logo;
    };
    // Thirteen characters are cut to twelve with three dots added, twelve stay whole, and style 3
    // shows the title with the logo view hidden and without an image.
    const std::vector<Case> cases {
        { "一二三四五六七八九十壹贰叁", 0, "一二三四五六七八九十壹贰...", true },
        { "一二三四五六七八九十壹贰", 0, "一二三四五六七八九十壹贰", true },
        { "公告", 3, "公告", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = namedScreen("A");
        attachTitleLogoStyle(*screen, c.title, c.style);
        auto logo = std::dynamic_pointer_cast<QZNavigationLogoView>(screen->navigationItem().titleView());
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->title(), c.shown);
        EXPECT_EQ(!logo->logoView()->isHidden(), c.logo);
        EXPECT_EQ(logo->logoView()->image() != nullptr, c.logo);
        EXPECT_EQ(logo->frame().origin, (platform::Point { 0, 0 }));
        EXPECT_GT(logo->frame().width(), logo->titleLabel()->sizeThatFits({ 0, 0 }).width - 1);
    }
}

TEST_F(NavigationAdditionTest, BackButtonsOnlyOnTheFirstScreenUnlessForced)
{
    auto a = namedScreen("A");
    auto nav = wrapInNavigationController(a);
    show(nav);
    attachBackButton(*a);
    ASSERT_TRUE(a->navigationItem().leftBarButtonItem());
    EXPECT_EQ(a->navigationItem().leftBarButtonItem()->title(), "返回");
    EXPECT_EQ(a->navigationItem().leftBarButtonItem()->tintColor(), platform::Color::whiteColor());

    auto b = namedScreen("B");
    openViewController(b);
    driver.settle();

    // B is the second screen of the stack, so both unforced calls leave its left item empty,
    // whether or not an action is passed.
    attachBackButtonTitle(*b, "取消");
    attachBackButtonTitleWithSelector(*b, "取消", nullptr);
    EXPECT_FALSE(b->navigationItem().leftBarButtonItem());
    attachBackButtonTitleForce(*b, "取消");
    ASSERT_TRUE(b->navigationItem().leftBarButtonItem());
    EXPECT_EQ(b->navigationItem().leftBarButtonItem()->title(), "取消");

    // The forced button closes the screen like the bar's own.
    driver.settle();
    ASSERT_TRUE(driver.tap("取消"));
    EXPECT_EQ(driver.topController(), a);

    // Plain items are neither styled nor attached.
    auto plain = normalBarButtonItem(nullptr, "编辑");
    EXPECT_EQ(plain->title(), "编辑");
    EXPECT_EQ(plain->style(), platform::BarButtonItemStyle::Plain);
}

TEST_F(NavigationAdditionTest, BackButtonOfAPresentedScreenAsksItThenDismisses)
{
    show(wrapInNavigationController(namedScreen("A")));
    auto screen = std::make_shared<NavBackScreen>("P");
    presentOnTop(screen);
    driver.settle();
    attachBackButton(*screen);
    driver.settle();
    ASSERT_TRUE(driver.tap("返回"));
    // The handler is told once and the screen still goes away: qz_back accompanies the dismissal
    // and does not replace it.
    EXPECT_EQ(screen->backs, 1);
    EXPECT_FALSE(window->rootViewController()->presentedViewController());
    EXPECT_EQ(driver.topController()->title(), "A");

    // A custom action replaces the closing.
    auto second = namedScreen("Q");
    presentOnTop(second);
    driver.settle();
    int custom = 0;
    attachBackButtonTitleWithSelector(*second, "关闭", [&](platform::BarButtonItem&) { ++custom; });
    driver.settle();
    ASSERT_TRUE(driver.tap("关闭"));
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(driver.topController(), second);
}

TEST_F(NavigationAdditionTest, TopScreenIsTheLastOfThePresentedStack)
{
    auto a = namedScreen("A");
    show(wrapInNavigationController(a));
    EXPECT_EQ(qrb_getCurrentTopViewController(), a);
    auto b = namedScreen("B");
    presentOnTop(b);
    driver.settle();
    EXPECT_EQ(qrb_getCurrentTopViewController(), b);
    EXPECT_TRUE(qrb_isCurrentTopViewController(*b));
    EXPECT_FALSE(qrb_isCurrentTopViewController(*a));
    auto m = namedScreen("M");
    // B presents M directly, with no stack around it, so the search has to go on from the top of a
    // stack to whatever that screen presents.
    b->presentViewController(m, false);
    driver.settle();
    EXPECT_EQ(qrb_getCurrentTopViewController(), m);
}

TEST_F(NavigationAdditionTest, DismissSafelyClosesOnlyTheTopScreen)
{
    struct Case {
        const char* what;
        std::vector<std::string> presented;  // a stack presented over A, "" for none
        bool plainModal;  // a plain screen M presented over that
        const char* closing;
        const char* top;  // after
    };
    // In the first three cases the named screen closes: a modal is dismissed, Q is popped back to
    // P, and the only screen of a presented stack takes the stack with it. In the last three
    // nothing closes, because the screen is covered by another or is the root.
    const std::vector<Case> cases {
        { "the presented plain screen", { "P" }, true, "M", "P" },
        { "the last of a presented stack of two", { "P", "Q" }, false, "Q", "P" },
        { "the only screen of a presented stack", { "P" }, false, "P", "A" },
        { "a screen below the top of the stack", { "P", "Q" }, false, "P", "Q" },
        { "a screen under a plain modal", { "P" }, true, "P", "M" },
        { "the root stack's only screen", {}, false, "A", "A" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::shared_ptr<ViewController>> screens;
        screens["A"] = namedScreen("A");
        show(wrapInNavigationController(screens["A"]));
        if (!c.presented.empty()) {
            for (auto& name : c.presented)
                screens[name] = namedScreen(name);
            auto stack = wrapInNavigationController(screens[c.presented.front()]);
            for (std::size_t i = 1; i < c.presented.size(); ++i)
                stack->pushViewController(screens[c.presented[i]], false);
            presentOnTop(stack);
        }
        driver.settle();
        if (c.plainModal) {
            screens["M"] = namedScreen("M");
            // This reads the last name of the list, so a case with plainModal set needs at least
            // one presented screen.
            screens[c.presented.back()]->presentViewController(screens["M"], false);
            driver.settle();
        }
        // Reset so that the light style checked below cannot be left over from an earlier case; it
        // is expected even where nothing closes.
        platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
        qrb_dismissSafely(*screens[c.closing]);
        driver.settle();
        EXPECT_EQ(driver.topController()->title(), c.top);
        EXPECT_EQ(platform::Application::shared().statusBarStyle(), platform::StatusBarStyle::LightContent);
    }
}

TEST_F(NavigationAdditionTest, ColouringTheBar)
{
    const auto red = platform::Color::rgb(230, 60, 60);
    auto a = namedScreen("A");
    auto nav = wrapInNavigationController(a);
    show(nav);
    auto bar = std::dynamic_pointer_cast<CRGradientNavigationBar>(nav->navigationBar());
    ASSERT_TRUE(bar);

    // No colour means the shared bar colour without a gradient.
    qrb_setNavigationBarColor(*a, std::nullopt);
    EXPECT_TRUE(bar->gradientColors().empty());
    EXPECT_EQ(bar->barTintColor(), kNavigationBarColor);

    qrb_colorize(*a, red);
    // A single colour is stored as a gradient with two equal ends, next to the plain bar tint.
    EXPECT_EQ(bar->gradientColors(), (std::vector { red, red }));
    EXPECT_EQ(bar->barTintColor(), red);
    EXPECT_EQ(a->view()->tintColor(), red);
    // Other stacks keep the shared colours.
    auto other = wrapInNavigationController(namedScreen("B"));
    EXPECT_EQ(other->navigationBar()->barTintColor(), kNavigationBarColor);

    // A bar of another class takes the colour as its tint.
    auto plainScreen = namedScreen("C");
    // Made with create instead of wrapInNavigationController, so that its bar is not a
    // CRGradientNavigationBar.
    auto plain = NavigationController::create(plainScreen);
    show(plain);
    qrb_setNavigationBarColor(*plainScreen, red);
    EXPECT_EQ(plain->navigationBar()->tintColor(), red);
    EXPECT_TRUE(plain->navigationBar()->gradientColors().empty());

    // Before system 7 the screen's own tint is left alone.
    platform::Device::current().setSystemVersion("6.1");
    auto old = namedScreen("D");
    show(wrapInNavigationController(old));
    // The tint is compared with its value from before the call, so the check does not depend on
    // what the default is.
    const auto before = old->view()->tintColor();
    qrb_colorize(*old, red);
    EXPECT_EQ(old->view()->tintColor(), before);
}
