/*
 * Checks the two shared colours, how project screens recolour the navigation bar as they come and
 * go, and the values of the card shadow. The bar tests push and pop controllers on a stack and
 * read the bar after each step: green while a project screen is on top, blue once the list is
 * back. The property that holds the colour depends on the bar, its gradient stops if it has been
 * given some and a plain colour otherwise.
 */
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/KVDViewController.h"
#include "SDK/customViews/CBNavigationController.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

TEST(ProjectStyleTest, ColoursAreTheModulesGreenAndTheAppsBlue)
{
    EXPECT_EQ(KVDGreen(), platform::Color::rgb(26, 179, 148));
    EXPECT_EQ(QRBBlue(), platform::Color::rgb(40, 136, 229));
    // Equal addresses show that each call returns a reference to one lasting colour and not a new
    // copy.
    EXPECT_EQ(&KVDGreen(), &KVDGreen());
}

TEST(ProjectStyleTest, ProjectScreensPaintTheBarGreenAndLeaveItBlue)
{
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    // Each round builds its own window and stack, so the bar painted in the first round has no
    // part in the second.
    for (bool gradient : { false, true }) {
        auto window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        auto list = std::make_shared<platform::ViewController>();
        auto navigation = platform::NavigationController::create(list);
        window->setRootViewController(navigation);
        platform::testing::ScreenDriver driver(window);
        driver.settle();
        auto bar = navigation->navigationBar();
        // The stops are set before a project screen arrives. The last one, 2888E5, is 40, 136, 229
        // and so equals QRBBlue.
        if (gradient)
            bar->setGradientColors({ platform::Color::hex(0x3A9BFF), platform::Color::hex(0x2888E5) });
        auto colourOfBar = [&] { return gradient ? bar->gradientColors().back() : bar->tintColor(); };

        auto project = std::make_shared<KVDViewController>();
        navigation->pushViewController(project, true);
        driver.settle();
        EXPECT_EQ(colourOfBar(), KVDGreen()) << gradient;
        if (gradient) {
            EXPECT_EQ(bar->gradientColors(), (std::vector<platform::Color> { KVDGreen(), KVDGreen() }));
        }

        // With one project screen over another, the first leaves as the second arrives. The blue
        // of the one leaving must not be what stays on the bar.
        navigation->pushViewController(std::make_shared<KVDViewController>(), true);
        driver.settle();
        EXPECT_EQ(colourOfBar(), KVDGreen()) << gradient;

        ASSERT_TRUE(driver.goBack());
        ASSERT_TRUE(driver.goBack());
        EXPECT_EQ(driver.topController(), list);
        // The list is a plain controller with no colours of its own, so the blue has to come from
        // the project screen as it goes.
        EXPECT_EQ(colourOfBar(), QRBBlue()) << gradient;
    }

    // Outside a navigation stack nothing is painted.
    KVDViewController alone;
    // There is no bar to reach here, so the check is just that the call returns.
    KVDUI::colorizeBarForViewController(alone, KVDGreen());
}

TEST(ProjectStyleTest, TheAppsOwnBarTurnsGreenToo)
{
    // The app's bar takes its gradient from the appearance until a screen
    // paints it; a project screen still turns it green.
    testsupport::TempHome home;
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto list = std::make_shared<platform::ViewController>();
    auto navigation = styleNavigationController(list, CBNavigationController::create());
    window->setRootViewController(navigation);
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    auto bar = navigation->navigationBar();
    // As the bar holds no stops of its own, the checks below read barTintColor.
    EXPECT_TRUE(bar->gradientColors().empty());
    navigation->pushViewController(std::make_shared<KVDViewController>(), true);
    driver.settle();
    EXPECT_EQ(bar->barTintColor(), KVDGreen());
    ASSERT_TRUE(driver.goBack());
    EXPECT_EQ(bar->barTintColor(), QRBBlue());
}

TEST(ProjectStyleTest, CardShadowIsFaintAndUnclipped)
{
    platform::View card(platform::Rect(0, 0, 300, 80));
    // Clipping would cut off a shadow that falls outside the card, so it is turned on first to see
    // that shadowIt turns it off.
    card.setClipsToBounds(true);
    // The 7 does not become the shadow's radius, which is 2 all the same.
    KVDUI::shadowIt(card, 7, { 300, 80 });
    EXPECT_EQ(card.shadowOffset(), (platform::Size { 0, 3 }));
    EXPECT_EQ(card.shadowOpacity(), 0.05);
    EXPECT_EQ(card.shadowRadius(), 2);
    EXPECT_FALSE(card.clipsToBounds());
}
