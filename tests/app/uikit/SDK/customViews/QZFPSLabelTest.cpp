/*
 * Checks a small badge that counts display refreshes and shows the rate as coloured text.
 * Refreshes reach the label in two ways: by advancing the virtual clock, or from a separate
 * display link fired by hand at chosen times and forwarded to tick. The text changes once a whole
 * second of timestamps has passed, so the tests feed at least one second before reading it.
 * Colours are judged by hue, which is computed here from the RGB channels.
 */
#include "SDK/customViews/QZFPSLabel.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>

using platform::Color;
using platform::Rect;

namespace {

class QZFPSLabelTest : public apptest::AppTest {
protected:
    // The label's text runs: the number, the narrow space, "FPS".
    static const platform::AttributedString& shownText(const QZFPSLabel& label)
    {
        EXPECT_TRUE(label.attributedText());
        return *label.attributedText();
    }
    // Hue as a fraction of the colour circle, from 0 up to 1. For (0.5, 1, 0) green is largest, so
    // 2 + (0 - 0.5) / 1 = 1.5, and 1.5 / 6 = 0.25. When red is largest and blue exceeds green the
    // result is negative and is wrapped by adding 1.
    static double hueOf(Color c)
    {
        const double mx = std::max({ c.r, c.g, c.b }), mn = std::min({ c.r, c.g, c.b });
        // Greys have no hue and would divide by zero below; they return 0, the same as pure red.
        if (mx == mn)
            return 0;
        double h = mx == c.r ? (c.g - c.b) / (mx - mn) : mx == c.g ? 2 + (c.b - c.r) / (mx - mn) : 4 + (c.r - c.g) / (mx - mn);
        h /= 6;
        return h < 0 ? h + 1 : h;
    }

    testsupport::VirtualClock clock;
};

} // namespace

TEST_F(QZFPSLabelTest, ZeroFrameBecomesTheBadgeSize)
{
    auto label = QZFPSLabel::create(Rect(10, 30, 0, 0));
    EXPECT_EQ(label->frame(), Rect(10, 30, 55, 20));
    EXPECT_EQ(label->sizeThatFits({ 300, 300 }), (platform::Size { 55, 20 }));
    // A size that is not zero is kept; the badge size replaces an empty one.
    EXPECT_EQ(QZFPSLabel::create(Rect(0, 0, 80, 30))->frame(), Rect(0, 0, 80, 30));

    EXPECT_EQ(label->cornerRadius(), 5);
    EXPECT_TRUE(label->clipsToBounds());
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(label->backgroundColor(), Color::white(0, 0.7));
    EXPECT_EQ(label->mainFont().pointSize(), 14);
    EXPECT_EQ(label->subFont().pointSize(), 4);
}

TEST_F(QZFPSLabelTest, SixtyRefreshesInASecondShowSixtyInYellowGreen)
{
    auto label = QZFPSLabel::create(Rect(10, 30, 0, 0));
    EXPECT_EQ(label->text(), "");
    clock.advance(0.5);
    EXPECT_EQ(label->text(), "") << "nothing before a whole second";
    // Brings the total to 1.1 s, just past the first whole second.
    clock.advance(0.6);
    EXPECT_EQ(label->text(), "60 FPS");

    const auto& text = shownText(*label);
    ASSERT_EQ(text.length(), 6u);
    // In "60 FPS" positions 0 and 1 are the number, 2 is the space and 3 to 5 are the unit.
    const auto number = text.attributesAt(0), space = text.attributesAt(2), unit = text.attributesAt(3);
    EXPECT_EQ(number.font.pointSize(), 14);
    EXPECT_EQ(number.alignment, platform::TextAlignment::Center) << "centred in the badge";
    EXPECT_EQ(space.font.pointSize(), 4) << "the narrow space";
    EXPECT_EQ(space.color, number.color);
    EXPECT_EQ(unit.color, Color::whiteColor());
    EXPECT_EQ(text.attributesAt(5).color, Color::whiteColor());
    EXPECT_NEAR(hueOf(number.color), 0.216, 0.005) << "yellow-green";
    EXPECT_NEAR(std::max({ number.color.r, number.color.g, number.color.b }), 0.9, 0.001) << "brightness";

    // Released, the label stops counting: the loop holds nothing of it.
    std::weak_ptr<QZFPSLabel> gone = label;
    label.reset();
    EXPECT_TRUE(gone.expired());
    // Two more seconds of refreshes after the release would show up a callback that still reaches
    // for the label.
    clock.advance(2);
}

TEST_F(QZFPSLabelTest, SlowScreensTurnTheNumberRed)
{
    auto label = QZFPSLabel::create(Rect(0, 0, 0, 0));
    // Driven by hand at other rates, as a busy main thread would deliver.
    auto link = platform::DisplayLink::create([&](platform::DisplayLink& l) { label->tick(l); });
    struct Case {
        int perSecond;
        const char* shown;
        double hue;
    };
    double t = 1000;
    // Opens the first second; this firing is the starting mark and is not part of the count.
    link->fireAt(t);
    // The expected hues fit 0.27 * (rate / 60 - 0.2), with negatives held at 0: 20 gives 0.036, 45
    // gives 0.1485, and 5 would be negative, so 0.
    for (const auto& c : { Case { 20, "20 FPS", 0.036 }, Case { 45, "45 FPS", 0.148 }, Case { 5, "5 FPS", 0 } }) {
        for (int i = 1; i <= c.perSecond; ++i)
            link->fireAt(t + double(i) / c.perSecond);
        // The last firing landed exactly on t + 1, so it also opens the next case's second.
        t += 1;
        EXPECT_EQ(label->text(), c.shown);
        EXPECT_NEAR(hueOf(shownText(*label).attributesAt(0).color), c.hue, 0.005) << c.shown;
    }
    EXPECT_EQ(QZFPSLabel::colorForRate(20).r, 0.9) << "red at 20";
}

TEST_F(QZFPSLabelTest, DrawsTheBadgeOverAScreen)
{
    auto window = std::make_shared<platform::Window>();
    auto root = std::make_shared<platform::ViewController>();
    root->view()->setBackgroundColor(Color::rgb(240, 242, 245));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto smooth = QZFPSLabel::create(Rect(10, 30, 0, 0));
    root->view()->addSubview(smooth);
    clock.advance(1.1);
    // A second badge on a screen that manages 22 refreshes a second.
    auto slow = QZFPSLabel::create(Rect(10, 60, 0, 0));
    root->view()->addSubview(slow);
    auto link = platform::DisplayLink::create([&](platform::DisplayLink& l) { slow->tick(l); });
    const double start = clock.now();
    // Makes 23 firings: the first marks the start and the other 22 are counted, the last one a
    // full second later.
    for (int i = 0; i <= 22; ++i)
        link->fireAt(start + i / 22.0);

    platform::testing::ScreenDriver driver { window };
    driver.settle();
    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "fps_label.png").string()));
    EXPECT_EQ(slow->text(), "22 FPS");
}
