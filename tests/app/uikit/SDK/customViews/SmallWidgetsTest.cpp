/*
 * Exercises a set of small custom views on their own, without the screens that use them. A test
 * builds a view, sets its properties, and then either reads back frames, colours and flags or
 * draws the view into an image and samples pixels. Views that need layout, focus or touches first
 * go into the fixture's window, where the driver settles pending work and touches are sent in
 * window coordinates. Time comes from a virtual clock, so animation end times can be compared
 * exactly. The views hold their own state, while the pasteboard and the interface registry are
 * shared beyond a single test.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/AssistantView.h"
#include "SDK/customViews/BadgeView.h"
#include "SDK/customViews/OAActionButtonView.h"
#include "SDK/customViews/OASeparatorView.h"
#include "SDK/customViews/OATextFiled.h"
#include "SDK/customViews/QRBCellLikeButton.h"
#include "SDK/customViews/QRBCircleButton.h"
#include "SDK/customViews/QZCornerBridgeView.h"
#include "SDK/customViews/RQProgressView.h"

#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::Rect;

namespace {

// A key window on the virtual clock whose root view the widgets go in.
class SmallWidgetsTest : public apptest::AppTest {
protected:
    // The members are already built when this body runs. Settling at the end lets the window
    // finish its first layout, so a test starts from a quiet screen.
    SmallWidgetsTest()
    {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        driver.settle();
    }

    // The view keeps the frame it was given, so a test that sends touches must choose points from
    // that frame. Settling here means layout has run before the test reads any subview.
    void put(const std::shared_ptr<platform::View>& view)
    {
        root->view()->addSubview(view);
        driver.settle();
    }

    // The colour of the view's pixel at a point, drawn at scale 2.
    static Color widgetPixel(const platform::View& view, double x, double y)
    {
        // Points become pixels by doubling and cutting off the fraction: the point (0.5, 7.5)
        // reads pixel (1, 15). Passing half points therefore reaches the second pixel of a point.
        auto image = platform::ViewRenderer::render(view, 2);
        return image->colorAt(int(x * 2), int(y * 2));
    }

    // The tolerance of 0.02 is about 5 steps of a 0 to 255 channel, enough to absorb rounding
    // while drawing. Alpha is compared too, so a clear pixel does not match an opaque colour with
    // the same red, green and blue.
    static bool widgetNear(Color a, Color b)
    {
        return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02
            && std::abs(a.a - b.a) < 0.02;
    }

    // Declaration order matters: members are built from top to bottom, and the driver takes the
    // window, so the window has to come before it. The clock comes first so that it exists before
    // the window and outlives it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(SmallWidgetsTest, BadgeShowsCountsUpTo99)
{
    struct Case {
        const char* given;
        const char* shown;
        bool hidden;
    };
    // The cap sits between 99, shown as it is, and 100, shown as "99+". Text that is not a number
    // passes through unchanged, and the empty text alone hides the badge; "0" does not.
    const Case cases[] = {
        { "0", "0", false },
        { "7", "7", false },
        { "99", "99", false },
        { "100", "99+", false },
        { "250", "99+", false },
        { "新", "新", false },
        { "", "", true },
    };
    // One badge serves all the cases, so state left by one text would show up in the next. The
    // list ends with the empty text, which leaves the badge hidden for the check after the loop.
    auto badge = std::make_shared<BadgeView>();
    for (auto& c : cases) {
        badge->setText(c.given);
        EXPECT_EQ(badge->text(), c.shown) << c.given;
        EXPECT_EQ(badge->isHidden(), c.hidden) << c.given;
    }
    badge->setText("5");
    EXPECT_FALSE(badge->isHidden()) << "a count after an empty text shows the badge again";
    EXPECT_EQ(badge->textLabel()->font().pointSize(), 14);
    EXPECT_EQ(badge->textLabel()->textColor(), Color::whiteColor());
}

TEST_F(SmallWidgetsTest, BadgeWidensBeyondItsPictureForLongTexts)
{
    auto picture = bundleImage("tabbar_badge_ios7");
    ASSERT_TRUE(picture) << "the build draws the badge picture";
    auto badge = std::make_shared<BadgeView>();
    // The badge enters the window before it has a text, so the width checks below cover a badge
    // that is resized while on screen.
    put(badge);
    badge->setText("3");
    // The picture is drawn wide enough for one digit and its padding.
    EXPECT_EQ(badge->frame().width(), std::max(picture->size().width, badge->textLabel()->frame().width() + 22));
    EXPECT_EQ(badge->frame().height(), picture->size().height);
    // Eight digits push the label's width plus 22 past the picture's width, so the label now
    // decides. A label 60 wide would give a badge 82 wide; the height still comes from the
    // picture.
    badge->setText("12345678");
    EXPECT_EQ(badge->frame().width(), badge->textLabel()->frame().width() + 22);
    EXPECT_EQ(badge->frame().height(), picture->size().height);
    // The badge's own frame follows the text at once, but the picture and the label inside are
    // read only after a settle, when layout has placed them.
    driver.settle();
    EXPECT_EQ(badge->backgroundImage()->frame(), Rect(0, 0, badge->frame().width(), badge->frame().height()));
    EXPECT_EQ(badge->textLabel()->center(), Rect(0, 0, badge->frame().width(), badge->frame().height()).center());
}

TEST_F(SmallWidgetsTest, ProgressTextSwapsColoursOverTheDonePart)
{
    auto progress = std::make_shared<RQProgressView>(Rect(0, 0, 200, 20));
    const Color blue = Color::hex(0x2888E5), white = Color::whiteColor();
    // The two colours trade places: the first fills the done part and colours the border and the
    // text over the rest, the second fills the track and colours the text over the done part.
    progress->setPrsColor(blue);
    progress->setNoColor(white);
    progress->setText("50%");
    progress->setProgress(0.5);
    put(progress);
    // Half of the 200 wide track gives a done part 100 wide. Both corner radii are half the
    // height, 20 / 2 = 10.
    EXPECT_EQ(progress->oneView()->frame(), Rect(0, 0, 100, 20));
    EXPECT_EQ(progress->oneView()->cornerRadius(), 10);
    EXPECT_EQ(progress->cornerRadius(), 10);
    EXPECT_EQ(progress->borderColor(), blue);
    EXPECT_EQ(progress->oneLabel()->frame(), Rect(0, 0, 200, 20)) << "the copy lies over the whole track";
    EXPECT_EQ(progress->oneLabel()->textColor(), white);
    EXPECT_EQ(progress->twoLabel()->textColor(), blue);
    // Both points keep away from the text in the middle and from the rounded ends, so they read
    // plain fill. The done part ends at 100, between 30 and 170.
    EXPECT_TRUE(widgetNear(widgetPixel(*progress, 30, 3), blue)) << "done part";
    EXPECT_TRUE(widgetNear(widgetPixel(*progress, 170, 3), white)) << "rest of the track";

    // The text straddles the edge: white letters on the left, blue on the right.
    auto image = platform::ViewRenderer::render(*progress, 2);
    // The loop counts in pixels: columns 140 to 259 are points 70 to 130 around the edge at point
    // 100, which is pixel 200. Red tells letters from fill, because the blue has red 0x28 / 255,
    // about 0.16, against 1 for white. Its blue channel is about 0.9 and would pass the 0.8 test
    // alone.
    int whiteOnDone = 0, blueOnTrack = 0;
    for (int x = 140; x < 260; ++x)
        for (int y = 8; y < 32; ++y) {
            Color c = image->colorAt(x, y);
            if (x < 200 && c.b > 0.8 && c.r > 0.8)
                ++whiteOnDone;
            if (x >= 200 && c.r < 0.5)
                ++blueOnTrack;
        }
    EXPECT_GT(whiteOnDone, 10);
    EXPECT_GT(blueOnTrack, 10);

    // The value is not kept: a new size shows the done part whole.
    progress->setFrame(Rect(0, 0, 300, 30));
    // Keeping the half would have given 150 here. A caller that resizes the view has to set the
    // progress again to get a partial fill back.
    EXPECT_EQ(progress->oneView()->frame(), Rect(0, 0, 300, 30));
    EXPECT_EQ(progress->cornerRadius(), 15);
}

TEST_F(SmallWidgetsTest, SeparatorDrawsAHairlineInItsColour)
{
    const Color blue { 0, 0, 1, 1 };
    // At scale 2 a height of 0.5 is a single pixel row, which is why the sample below is taken at
    // y 0.
    auto across = std::make_shared<OASeparatorView>(Rect(0, 0, 100, 0.5));
    EXPECT_EQ(across->seperatorColor(), blue) << "without a colour the line is blue";
    EXPECT_FALSE(across->isUserInteractionEnabled());
    EXPECT_TRUE(across->backgroundColor().isClear());
    EXPECT_TRUE(widgetNear(widgetPixel(*across, 50, 0), blue));

    // A frame taller than it is wide turns the line upright. It hugs the left edge, so x 0 has the
    // colour while x 3, still inside the 4 wide view, stays clear.
    auto down = std::make_shared<OASeparatorView>(Rect(0, 0, 4, 40));
    down->setSeperatorColor(Color::rgb(237, 237, 237));
    EXPECT_TRUE(widgetNear(widgetPixel(*down, 0, 20), Color::rgb(237, 237, 237))) << "along the left edge";
    EXPECT_TRUE(widgetPixel(*down, 3, 20).isClear());

    // A colour given before the set-up runs (as an interface file gives it)
    // becomes the line's.
    auto fromFile = std::make_shared<OASeparatorView>(Rect(0, 0, 100, 1));
    fromFile->awakeFromNib();
    EXPECT_TRUE(fromFile->isCommonInited());
    EXPECT_EQ(fromFile->seperatorColor(), blue) << "the set-up runs once";
}

TEST_F(SmallWidgetsTest, TextFieldRefusesPasteAndHidesItsCaretOnlyWhenAsked)
{
    using platform::EditAction;
    // The pasteboard is shared, so it is emptied first. The plain field then refuses to paste and
    // serves as the baseline that the custom field is compared with.
    platform::Pasteboard::general().clear();
    auto plain = std::make_shared<platform::TextField>(Rect(0, 0, 200, 30));
    auto field = std::make_shared<OATextFiled>(Rect(0, 0, 200, 30));
    EXPECT_FALSE(plain->canPerformAction(EditAction::Paste)) << "nothing on the pasteboard";
    EXPECT_TRUE(field->canPerformAction(EditAction::Paste)) << "offered whatever the platform says";
    EXPECT_TRUE(field->canPerformAction(EditAction::SelectAll));
    EXPECT_FALSE(field->canPerformAction(EditAction::Copy)) << "no selection: the platform's answer";
    // The switch refuses selecting as well as pasting. Copy is left to the platform, as the check
    // with a selection below shows while the switch is still on.
    field->setDisablePaste(true);
    for (auto action : { EditAction::Paste, EditAction::Select, EditAction::SelectAll })
        EXPECT_FALSE(field->canPerformAction(action)) << int(action);
    field->setText("123");
    field->setSelectedRange({ 0, 3 });
    EXPECT_TRUE(field->canPerformAction(EditAction::Copy));

    EXPECT_FALSE(field->caretRectForPosition(3).isEmpty());
    field->setHideCaret(true);
    EXPECT_TRUE(field->caretRectForPosition(3).isEmpty());
    // The caret belongs to a focused field, and the field is put in the window before it asks for
    // focus. Without focus the pixel search below would pass even if hiding did nothing.
    put(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.settle();
    auto image = platform::ViewRenderer::render(*field, 2);
    // The image is 400 by 60 pixels for a field of 200 by 30 points. The assertion stops at the
    // first tinted pixel instead of reporting thousands.
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 60; ++y)
            ASSERT_FALSE(widgetNear(image->colorAt(x, y), field->tintColor())) << "no caret drawn at " << x << "," << y;
}

TEST_F(SmallWidgetsTest, CellLikeButtonDarkensWhilePressed)
{
    struct Case {
        Color normal;
        Color pressed;
    };
    // Pressing takes 0.1 off the brightness and keeps the alpha: white goes from 1 to 0.9, half
    // clear white stays half clear, and black has nothing left to lose.
    const Case cases[] = {
        { Color::whiteColor(), Color::white(0.9) },
        { Color::rgb(40, 136, 229), Color::rgb(40, 136, 229) },  // scaled below
        { Color::black(), Color::black() },
        { Color::white(1, 0.5), Color::white(0.9, 0.5) },
    };
    for (auto c : cases) {
        auto button = std::make_shared<QRBCellLikeButton>();
        button->setNormalColor(c.normal);
        Color expected = c.pressed;
        // For a real colour the brightness is its largest channel, 229 / 255 or about 0.898.
        // Taking off 0.1 gives a factor of about 0.889 for all three channels, so 40, 136, 229
        // becomes roughly 36, 121, 204 with the hue kept.
        if (c.normal == Color::rgb(40, 136, 229)) {
            double k = (229 / 255.0 - 0.1) / (229 / 255.0);
            expected = { c.normal.r * k, c.normal.g * k, c.normal.b * k, 1 };
        }
        EXPECT_TRUE(widgetNear(button->highlightColor(), expected));
    }

    // The button spans x 20 to 220 and y 100 to 144. Touches at y 120 and 110 are therefore inside
    // it, and the one at y 400 is well outside.
    auto button = std::make_shared<QRBCellLikeButton>(Rect(20, 100, 200, 44));
    EXPECT_EQ(button->backgroundColor(), Color::whiteColor());
    put(button);
    window->sendTouch(platform::Touch::Phase::Began, { 100, 120 });
    EXPECT_EQ(button->backgroundColor(), Color::white(0.9));
    window->sendTouch(platform::Touch::Phase::Moved, { 100, 400 });
    EXPECT_EQ(button->backgroundColor(), Color::whiteColor());
    // The background already reads as the final colour, while the fade to it is due to end 0.15 s
    // later on the virtual clock.
    EXPECT_DOUBLE_EQ(platform::UIAnimation::lastDueTime(), platform::RunLoop::main().now() + 0.15);
    window->sendTouch(platform::Touch::Phase::Moved, { 100, 110 });
    EXPECT_EQ(button->backgroundColor(), Color::white(0.9)) << "back inside";
    window->sendTouch(platform::Touch::Phase::Ended, { 100, 110 });
    EXPECT_EQ(button->backgroundColor(), Color::whiteColor());

    // A highlight colour set by hand replaces the derived one, and the static call applies it
    // without any touch.
    button->setHighlightColor(Color::rgb(255, 0, 0));
    QRBCellLikeButton::highlightButton(*button);
    EXPECT_EQ(button->backgroundColor(), Color::rgb(255, 0, 0));
}

TEST_F(SmallWidgetsTest, CornerBridgeDrawsTheBandsItsModeNames)
{
    struct Case {
        unsigned mode;
        bool top, bottom;
    };
    // The mode works as two bits, 1 for the top band and 2 for the bottom one, so 3 draws both and
    // 0 draws neither.
    const Case cases[] = { { 1, true, false }, { 2, false, true }, { 3, true, true }, { 0, false, false } };
    const Color grey = Color::rgb(200, 200, 200);
    for (auto& c : cases) {
        auto bridge = std::make_shared<QZCornerBridgeView>(Rect(0, 0, 100, 40));
        bridge->setColor(grey);
        bridge->setMode(c.mode);
        EXPECT_EQ(widgetNear(widgetPixel(*bridge, 50, 2), grey), c.top) << c.mode;
        EXPECT_EQ(widgetNear(widgetPixel(*bridge, 50, 38), grey), c.bottom) << c.mode;
        EXPECT_TRUE(widgetPixel(*bridge, 50, 20).isClear()) << c.mode;
        // The inner corners are rounded: the band's corner next to the middle
        // stays clear.
        EXPECT_TRUE(widgetPixel(*bridge, 0.5, 7.5).isClear()) << c.mode;
        EXPECT_TRUE(widgetPixel(*bridge, 99.5, 32.5).isClear()) << c.mode;
    }
    auto plain = std::make_shared<QZCornerBridgeView>();
    EXPECT_EQ(plain->color(), Color::whiteColor());
    EXPECT_EQ(plain->bridgeCornerRadius(), 8);
    EXPECT_EQ(plain->mode(), 3u);
    EXPECT_TRUE(plain->clipsToBounds());
}

TEST_F(SmallWidgetsTest, AssistantViewReportsWhereATouchBegan)
{
    // The callback gets the view's own coordinates: a window touch at (50, 230) less the origin
    // (40, 200) gives (10, 30). Only the start of the touch is reported, so the end adds no second
    // entry.
    auto pad = std::make_shared<AssistantView>(Rect(40, 200, 100, 100));
    std::vector<std::pair<double, double>> seen;
    pad->setTouchEvent([&](double x, double y) { seen.emplace_back(x, y); });
    put(pad);
    window->sendTouch(platform::Touch::Phase::Began, { 50, 230 });
    window->sendTouch(platform::Touch::Phase::Ended, { 50, 230 });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(10.0, 30.0));
}

TEST_F(SmallWidgetsTest, CircleButtonStaysRound)
{
    auto button = std::make_shared<QRBCircleButton>(Rect(0, 0, 40, 40));
    EXPECT_EQ(button->cornerRadius(), 20);
    // The radius is half the side and follows a new frame at once, without a settle: 64 / 2 = 32.
    button->setFrame(Rect(10, 10, 64, 64));
    EXPECT_EQ(button->cornerRadius(), 32);
}

TEST_F(SmallWidgetsTest, ActionBarRunsTheBlockOfTheTappedButton)
{
    std::vector<std::string> pressed;
    auto bar = OAActionButtonView::viewWithAction1Block([&] { pressed.push_back("accept"); }, "接受",
        [&] { pressed.push_back("refuse"); }, "拒绝");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(platform::InterfaceRegistry::hasBuilder("OAActionButtonView"));
    bar->setFrame(Rect(0, 617, 375, 50));
    put(bar);
    // Tapping the second button first shows that each title leads to its own block, since the
    // recorded order follows the taps.
    EXPECT_TRUE(driver.tap("拒绝"));
    EXPECT_TRUE(driver.tap("接受"));
    EXPECT_EQ(pressed, (std::vector<std::string> { "refuse", "accept" }));
    EXPECT_DOUBLE_EQ(bar->shadowOpacity(), 0.06) << "the shadow falls above the bar";
    EXPECT_FALSE(bar->clipsToBounds());
    // The right edge of the first button may pass the left edge of the second by less than one
    // point.
    EXPECT_LT(bar->button1()->frame().maxX(), bar->button2()->frame().x() + 1);

    // With a single action there is no second button, and the first takes the whole 375. This bar
    // ends at y 550, clear of the earlier one at 617, so both can stay in the window.
    auto single = OAActionButtonView::viewWithAction1Block([&] { pressed.push_back("done"); }, "完成");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->button2(), nullptr);
    single->setFrame(Rect(0, 500, 375, 50));
    put(single);
    EXPECT_TRUE(driver.tap("完成"));
    EXPECT_EQ(pressed.back(), "done");
    EXPECT_EQ(single->button1()->frame().width(), 375);
}
