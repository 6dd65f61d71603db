/*
 * Checks the message box that appears over the window: which calls show it, how long it stays, how
 * it is replaced or dismissed, how its mask follows it, and how its size and place are worked out.
 * A timed box stays for its seconds, fades for 0.3 s and then leaves the window together with its
 * mask. Showing another box removes the earlier one at once. Time moves only on the virtual clock,
 * so tests stop just before and just after a limit.
 */
#include "SDK/customViews/AlertBox.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>

using platform::Rect;

namespace {

// A key window with a plain white screen on a virtual clock.
class AlertBoxTest : public apptest::AppTest {
protected:
    AlertBoxTest()
    {
        auto root = std::make_shared<platform::ViewController>();
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // Looks at the window's direct subviews only; a box that is fading out is still among them.
    std::vector<std::shared_ptr<AlertBox>> boxesOnScreen() const
    {
        std::vector<std::shared_ptr<AlertBox>> boxes;
        for (auto& view : window->subviews())
            if (auto box = std::dynamic_pointer_cast<AlertBox>(view))
                boxes.push_back(box);
        return boxes;
    }
    // Asks for the direct parent, so it says whether the view is attached, not whether it can be
    // seen.
    bool inWindow(const platform::View& view) const { return view.superviewPtr() == window.get(); }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// Restores the screen the other tests expect.
class AlertBoxScreenSize {
public:
    // The old size is stored by the initialisers, before the body changes it.
    AlertBoxScreenSize(double w, double h)
        : w_(platform::Screen::main().width())
        , h_(platform::Screen::main().height())
    {
        platform::Screen::main().setSize(w, h);
    }
    // Runs on any way out of the scope, also when a failed ASSERT returns early.
    ~AlertBoxScreenSize() { platform::Screen::main().setSize(w_, h_); }

private:
    double w_, h_;
};

} // namespace

TEST_F(AlertBoxTest, PlainFormNeverShowsTheOfflineText)
{
    EXPECT_EQ(AlertBox::showMessage(AlertBox::kOfflineText, 2), nullptr);
    EXPECT_TRUE(boxesOnScreen().empty());
    EXPECT_EQ(driver.visibleToast(), nullptr);

    // A box already showing stays: nothing was shown in its place.
    auto saved = AlertBox::showMessage("保存成功", 2);
    ASSERT_TRUE(saved);
    EXPECT_EQ(AlertBox::showMessage(AlertBox::kOfflineText, 2), nullptr);
    EXPECT_EQ(boxesOnScreen(), std::vector { saved });

    // The titled and iconed forms show it like any text.
    auto titled = AlertBox::showMessageWithTitle(AlertBox::kOfflineText, std::nullopt, 2);
    ASSERT_TRUE(titled);
    // Each form replaces the box before it, so the text read here belongs to the newest one.
    EXPECT_EQ(driver.toastText(), AlertBox::kOfflineText);
    auto iconed = AlertBox::showMessageWithIcon(AlertBox::kOfflineText, platform::Image::solid({ 50, 50 }, platform::Color::whiteColor()), 2);
    ASSERT_TRUE(iconed);
    EXPECT_EQ(driver.toastText(), AlertBox::kOfflineText);
}

TEST_F(AlertBoxTest, ShowsFadesInAndHidesAfterItsSecondsPlusTheFade)
{
    for (double seconds : { 1.0, 1.5, 2.0, 3.0 }) {
        SCOPED_TRACE(seconds);
        auto box = AlertBox::showMessage("保存成功", seconds);
        ASSERT_TRUE(box);
        EXPECT_TRUE(inWindow(*box));
        EXPECT_EQ(box->alpha(), 1);
        EXPECT_EQ(driver.toastText(), "保存成功");
        // A box shown for a time keeps its button hidden; the button belongs to boxes put up with
        // show().
        EXPECT_TRUE(box->button()->isHidden());

        clock.advance(seconds - 0.01);
        EXPECT_TRUE(driver.isVisible(*box)) << "still up just before its time";
        clock.advance(0.01);
        // For 2 s: visible at 1.99, no longer counted as visible at 2.0, still attached until 2.3.
        // That is why visibility and attachment are checked separately.
        EXPECT_FALSE(driver.isVisible(*box)) << "fading out once its time is up";
        EXPECT_TRUE(inWindow(*box)) << "the fade takes 0.3 s";
        clock.advance(0.3);
        EXPECT_FALSE(inWindow(*box));
        // The mask is a separate view in the window, so it has to be removed along with the box.
        EXPECT_EQ(box->mask()->superview(), nullptr);
    }
}

TEST_F(AlertBoxTest, NewBoxReplacesTheShownOneAtOnceWithoutFade)
{
    auto first = AlertBox::showMessage("第一条", 2);
    // The first box was due at 2 s; the second now starts at 1 s and is due at 3 s.
    clock.advance(1);
    auto second = AlertBox::showMessage("第二条", 2);
    EXPECT_FALSE(inWindow(*first)) << "removed at once, no fade";
    EXPECT_EQ(boxesOnScreen(), std::vector { second });
    EXPECT_EQ(driver.toastText(), "第二条");

    // The first box's own time passing leaves the second alone.
    clock.advance(1.5);
    // At 2.5 s the first box's end and fade are past; its timer must act on its own box only.
    EXPECT_TRUE(driver.isVisible(*second));
    // Reaches 3.3 s, the second box's 3 s plus its fade.
    clock.advance(0.8);
    EXPECT_TRUE(boxesOnScreen().empty());
}

TEST_F(AlertBoxTest, ZeroOrNegativeSecondsStayUntilTapped)
{
    for (double seconds : { 0.0, -1.0 }) {
        SCOPED_TRACE(seconds);
        auto box = AlertBox::showMessage("请稍候", seconds);
        // Ten minutes without a timer firing; zero and negative seconds behave alike.
        clock.advance(600);
        ASSERT_TRUE(driver.isVisible(*box));

        ASSERT_TRUE(driver.tap(box));
        EXPECT_FALSE(driver.isVisible(*box));
        EXPECT_FALSE(inWindow(*box)) << "the tap hid it with the 0.3 s fade";
    }
}

TEST_F(AlertBoxTest, MaskDimsTheWindowAndATapOnItHidesTheBox)
{
    auto box = AlertBox::showMessageWithTitle("线索已转为客户", std::string("提示"), 10);
    // Kept by the test, so it can still be checked after the box has gone.
    auto mask = box->mask();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(inWindow(*mask)) << "the mask lives in the window, not in the box";
    // The mask is attached together with the box but stays hidden until it is asked for.
    EXPECT_TRUE(mask->isHidden());
    EXPECT_EQ(mask->frame(), window->bounds());

    box->setHasMask(true);
    EXPECT_TRUE(box->hasMask());
    EXPECT_TRUE(driver.isVisible(*mask));
    EXPECT_FLOAT_EQ(mask->alpha(), 0.3f);

    // Below the box, so a tap there lands on the mask.
    ASSERT_TRUE(driver.tapAt({ 20, 640 }));
    // A tap on the mask takes the same way out as one on the box, and the mask goes too.
    EXPECT_FALSE(inWindow(*box));
    EXPECT_EQ(mask->superview(), nullptr);
}

// `first` keeps the replaced box alive, so its timer goes on running outside the window. At 3 +
// 0.3 s it ends and clears the mask, while the second box still has time left.
TEST_F(AlertBoxTest, ReplacedBoxTakesItsMaskAwayWhenItsTimeRunsOut)
{
    auto first = AlertBox::showMessageWithTitle("第一条", std::string("提示"), 3);
    first->setHasMask(true);
    auto firstMask = first->mask();
    AlertBox::showMessage("第二条", 10);
    EXPECT_TRUE(driver.isVisible(*firstMask)) << "the replaced box still holds its mask";
    clock.advance(3.3);
    EXPECT_EQ(firstMask->superview(), nullptr);
}

// The window holds the mask as a subview, so the mask would survive its box unless the box removes
// it when it is destroyed. This already applies to a box that was never shown.
TEST_F(AlertBoxTest, ReleasedBoxRemovesItsMask)
{
    std::weak_ptr<platform::View> mask;
    {
        auto box = AlertBox::create("未显示的");
        mask = box->mask();
        EXPECT_TRUE(inWindow(*mask.lock()));
    }
    EXPECT_TRUE(mask.expired());

    // A box that stays is released once replaced; its mask goes with it.
    auto staying = AlertBox::showMessage("请稍候", 0);
    staying->setHasMask(true);
    mask = staying->mask();
    // With 0 seconds there is no timer, so the replacement below is what releases the box.
    staying.reset();
    AlertBox::showMessage("完成", 2);
    EXPECT_TRUE(mask.expired());
}

TEST_F(AlertBoxTest, VisibleButtonRemovesTheBoxOnTouchDown)
{
    auto box = AlertBox::create("已提交审批");
    box->show();
    ASSERT_TRUE(inWindow(*box));
    EXPECT_EQ(box->alpha(), 1) << "show() does not fade";
    // The button's own default title; the test taps it by this text further down.
    EXPECT_EQ(box->button()->currentTitle(), "知道了");

    // A touch on the panel leaves a box with its button alone.
    ASSERT_TRUE(driver.tap(box->textView()));
    EXPECT_TRUE(inWindow(*box));
    clock.advance(600);
    EXPECT_TRUE(inWindow(*box)) << "show() sets no timer";

    // The box is gone right after the tap, through its button; elsewhere in this box only the
    // panel was touched, which did nothing.
    ASSERT_TRUE(driver.tap("知道了"));
    EXPECT_FALSE(inWindow(*box));
}

TEST_F(AlertBoxTest, SetTextReplacesTheTextAndLaysOutAgain)
{
    auto box = AlertBox::showMessage("短", 0);
    const double narrow = box->frame().size.width;
    box->setText("一条长得多的消息文本");
    EXPECT_EQ(driver.toastText(), "一条长得多的消息文本");
    // The panel fits its text, so a longer one widens it until the greatest width is reached.
    EXPECT_GT(box->frame().size.width, narrow);
    EXPECT_TRUE(inWindow(*box));
}

TEST_F(AlertBoxTest, PanelSizeFollowsTitleIconAndText)
{
    // Not square on purpose of the check: the icon view is expected at 50 x 50 whatever the
    // picture's shape.
    const auto icon = platform::Image::solid({ 80, 40 }, platform::Color::whiteColor());
    struct Case {
        const char* what;
        double screenWidth;
        std::optional<std::string> title;
        bool withIcon;
        std::string text;
        // Expected size; a width or height of 0 is checked by the rules below.
        double width, height;
    };
    const std::string longText(60, 'x');
    const std::string longWords = "The quick brown fox jumps over the lazy dog and keeps on running far away";
    // The margins are 15 on each side, so an empty box is 30 x 30. With a title the width is 0.6 x
    // 375 + 30 = 255, or 0.6 x 320 + 30 = 222. An icon gives 50 + 30 = 80 wide and, with 12 below
    // it and no text, 92 high.
    const Case cases[] = {
        { "empty text: an empty 30 x 30 panel", 375, std::nullopt, false, "", 30, 30 },
        { "a title makes it 0.6 x screen + 30 wide", 375, std::string("提示"), false, "好", 255, 0 },
        { "the same on a 320-point screen", 320, std::string("提示"), false, "", 222, 0 },
        { "an icon is at least 50 wide", 375, std::nullopt, true, "", 80, 15 + 50 + 12 + 0 + 15 },
        { "long words wrap within 0.6 x screen", 375, std::nullopt, false, longWords, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before the box is made, which takes its width limit and position from the
        // screen; the old size returns at the end of each round.
        AlertBoxScreenSize screen(c.screenWidth, 667);
        auto box = AlertBox::showMessageWithTitleIcon(c.text, c.title, c.withIcon ? icon : nullptr, 2);
        const auto frame = box->frame();
        if (c.width > 0) {
            EXPECT_DOUBLE_EQ(frame.size.width, c.width);
        } else {
            EXPECT_LE(frame.size.width, static_cast<float>(0.6 * c.screenWidth) + 30);
        }
        if (c.height > 0) {
            EXPECT_DOUBLE_EQ(frame.size.height, c.height);
        }
        EXPECT_EQ(box->background()->frame(), Rect(0, 0, frame.size.width, frame.size.height));
        // For the 30 x 30 panel on 375 x 667: x is 345 / 2 = 172.5, and y is 637 / 2 - 44 = 274.5.
        EXPECT_DOUBLE_EQ(frame.origin.x, (c.screenWidth - frame.size.width) / 2);
        EXPECT_DOUBLE_EQ(frame.origin.y, (667 - frame.size.height) / 2 - 44) << "44 points above the middle";
        if (box->iconView()) {
            EXPECT_EQ(box->iconView()->frame(), Rect((frame.size.width - 50) / 2, 15, 50, 50));
        }
        if (box->title()) {
            EXPECT_EQ(box->title()->frame().origin.y, 15);
            EXPECT_DOUBLE_EQ(box->textView()->frame().origin.y, box->title()->frame().maxY() + 15);
            EXPECT_DOUBLE_EQ(box->title()->font().pointSize(), 18);
        }
        EXPECT_DOUBLE_EQ(box->textView()->font().pointSize(), 16);
    }

    // Wrapping makes the box taller, never wider than the greatest width.
    auto oneLine = AlertBox::showMessage("The quick brown fox", 2);
    auto wrapped = AlertBox::showMessage(longWords, 2);
    // More than 15 points taller stands for at least one further line of the 16-point font.
    EXPECT_GT(wrapped->frame().size.height, oneLine->frame().size.height + 15);
    EXPECT_LE(wrapped->frame().size.width, static_cast<float>(0.6 * 375) + 30);
    // The limits put the wrapped width between 217.5 and 255, so lines break near the limit and
    // not far too early.
    EXPECT_GT(wrapped->frame().size.width, 0.5 * 375 + 30) << "wrapped lines nearly fill the greatest width";
    EXPECT_NE(driver.toastText().find("lazy dog"), std::string::npos);
}

TEST_F(AlertBoxTest, RendersAsADarkRoundedPanelOverTheScreen)
{
    AlertBox::showMessageWithTitle("审批已提交，等待上级处理。The quick brown fox jumps", std::string("提交成功"), 2);
    const auto dir = std::filesystem::current_path() / "screens";
    // Does nothing when the directory is already there, so repeated runs work.
    std::filesystem::create_directories(dir);
    const auto path = (dir / "alert_box.png").string();
    ASSERT_TRUE(driver.screenshot(path));

    auto image = platform::Image::fromFile(path);
    ASSERT_TRUE(image);
    // The panel's middle is dark (black at 0.65 over white); the screen
    // around it stays white.
    auto box = boxesOnScreen().at(0);
    // Frames are in points and the picture is in pixels, so each sample position is multiplied by
    // the scale.
    const auto scale = platform::Screen::main().scale();
    // Five points in from the left edge lies within the 15-point margin, clear of text, and half
    // way down it is clear of the rounded corners.
    const auto panel = image->colorAt(int((box->frame().minX() + 5) * scale), int(box->frame().center().y * scale));
    // Black at 0.65 over white leaves 0.35, with some room up to 0.45.
    EXPECT_LT(panel.r, 0.45);
    const auto outside = image->colorAt(int(5 * scale), int(5 * scale));
    EXPECT_GT(outside.r, 0.95);
}
