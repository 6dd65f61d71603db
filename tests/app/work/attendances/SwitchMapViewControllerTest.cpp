/*
 * Tests the menu for choosing a map source, which is a single shared instance that is shown with
 * the code in use and a block for the answer. Codes 0, 1 and 2 stand for the three buttons in
 * order. A test shows the menu, taps through the screen driver, and checks the frames, the answers
 * and whether the menu is still up. As the instance outlives each test, TearDown closes it.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "work/attendances/SwitchMapViewController.h"

namespace {

class SwitchMapViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setRootViewController(std::make_shared<platform::ViewController>());
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    // A test may end with the menu still up, and the shared instance would carry it into the next
    // test's window.
    void TearDown() override { SwitchMapViewController::instance()->dismissMaskView(); }

    // Which of the three buttons carry the selection frame.
    std::vector<bool> framed() const
    {
        auto menu = SwitchMapViewController::instance();
        std::vector<bool> result;
        // The order of the buttons matches the codes, so entry 1 of the result belongs to code 1.
        // A button counts as framed only with both the border and the rounded corner.
        for (const auto& button : { menu->baiduButton(), menu->gaodeButton(), menu->iOSButton() })
            result.push_back(button->borderWidth() == 1.5 && button->cornerRadius() == 5);
        return result;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(SwitchMapViewControllerTest, FramesTheSourceInUseAndNoneForAnUnknownCode)
{
    struct Case {
        int selector;
        std::vector<bool> framed;
    };
    const Case cases[] = {
        { 0, { true, false, false } },
        { 1, { false, true, false } },
        { 2, { false, false, true } },
        { 7, { false, false, false } },
        { -1, { false, false, false } },
    };
    // The menu is not closed between the cases, so showing it again has to clear the old frame: 7
    // follows 2 and must leave no button framed. A null block is accepted, as nothing is chosen
    // here.
    for (const auto& c : cases) {
        SwitchMapViewController::showSwitchMapWithSel(c.selector, nullptr);
        driver->settle();
        EXPECT_TRUE(SwitchMapViewController::instance()->isShowing());
        EXPECT_EQ(framed(), c.framed) << c.selector;
    }
    // The dimming reaches its end state at once.
    EXPECT_EQ(SwitchMapViewController::instance()->mashControl()->backgroundColor(),
              platform::Color::black().withAlpha(0.44));
}

TEST_F(SwitchMapViewControllerTest, AChoiceAnswersItsCodeAndClosesTheMenu)
{
    struct Case {
        const char* title;
        int selector;
    };
    for (const auto& c : { Case { "百度地图", 0 }, Case { "高德地图", 1 }, Case { "苹果地图", 2 } }) {
        std::vector<int> answers;
        // The source already in use is answered too.
        SwitchMapViewController::showSwitchMapWithSel(c.selector, [&](int s) { answers.push_back(s); });
        driver->settle();
        ASSERT_TRUE(driver->tap(c.title)) << c.title;
        EXPECT_EQ(answers, std::vector<int> { c.selector }) << c.title;
        EXPECT_FALSE(SwitchMapViewController::instance()->isShowing());
    }
}

TEST_F(SwitchMapViewControllerTest, CloseAndBackgroundAnswerNothingAndTheNewerBlockWins)
{
    std::vector<std::string> answers;
    for (const char* how : { "close", "background" }) {
        // The block must stay silent on both ways out, so one entry in answers is enough to fail
        // the check after the loop.
        SwitchMapViewController::showSwitchMapWithSel(1, [&](int s) { answers.push_back("old" + std::to_string(s)); });
        driver->settle();
        // The background shows around the menu, not under its middle.
        ASSERT_TRUE(how == std::string("close") ? driver->tap("SwitchMap.close") : driver->tapAt({ 10, 20 })) << how;
        EXPECT_FALSE(SwitchMapViewController::instance()->isShowing()) << how;
    }
    EXPECT_TRUE(answers.empty());

    auto first = SwitchMapViewController::instance();
    SwitchMapViewController::showSwitchMapWithSel(0, [&](int s) { answers.push_back("old" + std::to_string(s)); });
    // Shown again without closing, the menu keeps its instance and its one view and takes over the
    // newer block. The tap on the third button gives code 2, hence "new2", with nothing from the
    // older block.
    SwitchMapViewController::showSwitchMapWithSel(0, [&](int s) { answers.push_back("new" + std::to_string(s)); });
    driver->settle();
    EXPECT_EQ(SwitchMapViewController::instance(), first);
    EXPECT_EQ(driver->findAll([](const platform::View& v) { return v.accessibilityIdentifier() == "SwitchMap.menu"; })
                  .size(),
              1u);
    ASSERT_TRUE(driver->tap("苹果地图"));
    EXPECT_EQ(answers, std::vector<std::string> { "new2" });
}
