/*
 * Checks the view helpers a form relies on: making room for the keyboard, measuring text, and
 * colouring a search bar. The keyboard tests share a fixture with a scrolling form, and either
 * raise the keyboard by tapping its field or hand a notification straight to the handler. The text
 * tests first measure one character and then express their expectations in that line height and
 * glyph width, so they hold for whatever font metrics are in use. The system version is shared
 * state that changes how a text view is measured, so it has to be set before measuring.
 */
#include "SDK/categories/views/LabelDynamicHeight.h"
#include "SDK/categories/views/ScrollViewAvoidKeyboard.h"
#include "SDK/categories/views/SearchBarCommon.h"
#include "SDK/categories/views/TextViewAdditions.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <cmath>
#include <string>
#include <vector>

using platform::EdgeInsets;
using platform::Rect;
using platform::Size;

namespace {

// A form that scrolls, with a field near its bottom that the keyboard would
// cover.
class FormViewAdditionsTest : public apptest::AppTest {
protected:
    // The window is made key before the views are added, and the final settle lays everything out
    // so that the field can be tapped.
    FormViewAdditionsTest()
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        form->setContentSize({ 375, 900 });
        field->setPlaceholder("项目名称");
        form->addSubview(field);
        screen->view()->addSubview(form);
        driver.settle();
    }

    // Tapping the field gives it the focus, which raises the keyboard and posts its notifications.
    // A failed ASSERT leaves only this helper, not the test that called it.
    void showKeyboard()
    {
        ASSERT_TRUE(driver.tap(field));
        ASSERT_TRUE(window->isKeyboardShown());
    }
    void hideKeyboard()
    {
        field->resignFirstResponder();
        driver.settle();
        ASSERT_FALSE(window->isKeyboardShown());
    }

    // Members are built in the order they are declared, so the clock is in place before the window
    // and the views and is destroyed after them.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::ScrollView> form = std::make_shared<platform::ScrollView>(Rect(0, 0, 375, 667));
    std::shared_ptr<platform::TextField> field = std::make_shared<platform::TextField>(Rect(15, 560, 345, 44));
    // Takes the window in its initialiser and therefore has to be declared after it.
    platform::testing::ScreenDriver driver { window };
};

// Room at the bottom only; the insets are given in the order top, left, bottom, right.
const EdgeInsets kKeyboardRoom { 0, 0, platform::Keyboard::kHeight, 0 };

} // namespace

TEST_F(FormViewAdditionsTest, KeyboardMakesRoomUnderTheFormWhileRegistered)
{
    // An inset the form had before is replaced, not kept.
    form->setContentInset({ 64, 0, 0, 0 });
    kvd_registerAutoAvoidKeyboard(*form);

    showKeyboard();
    EXPECT_EQ(form->contentInset(), kKeyboardRoom);
    EXPECT_EQ(form->scrollIndicatorInsets(), kKeyboardRoom);
    // The form now scrolls far enough to bring its last field above the keyboard.
    EXPECT_EQ(form->maximumContentOffset().y, 900 + platform::Keyboard::kHeight - 667);
    // Scrolls to the very end, where the field should be clear of the keyboard.
    form->setContentOffset(form->maximumContentOffset());
    // Converts from content to screen position. The field ends at 604 and the offset is 233 plus
    // the keyboard height, so its bottom comes to 371 minus that height, well above the keyboard's
    // top edge at 667 minus the height.
    const double fieldBottomOnScreen = field->frame().maxY() - form->contentOffset().y;
    EXPECT_LE(fieldBottomOnScreen, 667 - platform::Keyboard::kHeight);

    hideKeyboard();
    // Hiding clears the insets to zero. The top inset of 64 from before the keyboard does not come
    // back.
    EXPECT_EQ(form->contentInset(), EdgeInsets {});
    EXPECT_EQ(form->scrollIndicatorInsets(), EdgeInsets {});
    EXPECT_EQ(form->maximumContentOffset().y, 900 - 667);

    // Once the screen unregisters, the keyboard leaves the form alone.
    kvd_unregisterAutoAvoidKeyboard(*form);
    // Set again after unregistering, so that a handler still listening would overwrite it on
    // either showing or hiding.
    form->setContentInset({ 64, 0, 0, 0 });
    showKeyboard();
    EXPECT_EQ(form->contentInset(), (EdgeInsets { 64, 0, 0, 0 }));
    hideKeyboard();
    EXPECT_EQ(form->contentInset(), (EdgeInsets { 64, 0, 0, 0 }));
}

TEST_F(FormViewAdditionsTest, KeyboardNotificationOfAGoneFormReachesNobody)
{
    auto gone = std::make_shared<platform::ScrollView>(Rect(0, 0, 375, 300));
    kvd_registerAutoAvoidKeyboard(*gone);
    kvd_registerAutoAvoidKeyboard(*form);
    // The form goes away while still registered. Registration must neither keep it alive nor let a
    // later notification reach it.
    gone.reset();
    showKeyboard();
    // The form that still exists gets its room, which proves that the notification was really
    // delivered.
    EXPECT_EQ(form->contentInset(), kKeyboardRoom);
    kvd_unregisterAutoAvoidKeyboard(*form);
}

TEST_F(FormViewAdditionsTest, WillShowTakesTheEndFrameHeightOverItsDuration)
{
    // The JSON is what the notification carries, and insets is what the form must have afterwards.
    struct Case {
        Json userInfo;
        EdgeInsets insets;
    };
    const Case cases[] = {
        { { { platform::kKeyboardFrameEndUserInfoKey, platform::Keyboard::frameJson(Rect(0, 451, 375, 216)) },
              { platform::kKeyboardAnimationDurationUserInfoKey, 0.4 } },
            { 0, 0, 216, 0 } },
        // A notification without its details gives no room.
        { nullptr, {} },
        { { { platform::kKeyboardFrameEndUserInfoKey, "tall" } }, {} },
    };
    for (const auto& c : cases) {
        // All four sides start at 10, so the result shows that the handler replaces each of them,
        // even when it has no room to give.
        form->setContentInset({ 10, 10, 10, 10 });
        // Called directly, with no keyboard on screen. From the frame (0, 451, 375, 216) the
        // height 216 becomes the bottom inset; a missing frame or one that is not a rectangle
        // counts as height 0.
        kvdak_keyboardWillShow(*form, platform::Notification { platform::kKeyboardWillShowNotification, nullptr, c.userInfo });
        // Read before settling: the new insets are in effect as soon as the handler returns,
        // though the change runs over 0.4 seconds in the first case.
        EXPECT_EQ(form->contentInset(), c.insets) << c.userInfo.dump();
        EXPECT_EQ(form->scrollIndicatorInsets(), c.insets) << c.userInfo.dump();
        // Lets that animation end before the next case sets its own starting insets.
        driver.settle();
    }
}

TEST(TextSizeAdditionsTest, MultiLineSizesWrapAtTheWidth)
{
    testsupport::TempHome home;
    const auto font = platform::Font::systemFont(17);
    const double line = sizeOfMultiLine("字", 300, font).height;
    const double glyph = sizeOfMultiLine("字", 300, font).width;
    // Guards the expectations below, which are multiples of these two values and would mean little
    // if measuring gave zero.
    ASSERT_GT(line, 17);
    ASSERT_GT(glyph, 10);
    struct Case {
        std::string text;
        int width;
        int lines;
        double maxWidth;  // the widest line stays within this
    };
    const Case cases[] = {
        { "", 100, 0, 0 },
        { "你好", 300, 1, 2 * glyph + 0.01 },
        { "一二三四五六七八九十", 5 * int(std::ceil(glyph)), 2, 5 * std::ceil(glyph) },
        { "一二三四五六七八九十", 2 * int(std::ceil(glyph)), 5, 2 * std::ceil(glyph) },
        // A trailing line break opens an empty last line.
        { "第一行\n第二行\n", 300, 3, 300 },
        // Words stay whole while they fit.
        { "hello world", int(sizeOfMultiLine("hello w", 0, font).width), 2, sizeOfMultiLine("hello w", 0, font).width },
        // Without a width each paragraph keeps to one line.
        { "一二三四五六七八九十", 0, 1, 10 * glyph + 0.01 },
        { "一二三\n四五六", -20, 2, 3 * glyph + 0.01 },
    };
    for (const auto& c : cases) {
        const Size size = sizeOfMultiLine(c.text, c.width, font);
        EXPECT_NEAR(size.height, c.lines * line, 0.5) << c.text << " @" << c.width;
        EXPECT_LE(size.width, c.maxWidth) << c.text << " @" << c.width;

        // A label measures its own text at its frame's width, unrounded.
        auto label = std::make_shared<platform::Label>(Rect(0, 0, c.width, 21));
        // The label's height of 21 doesn't cap the result, since a text of five lines must still
        // measure the same as the free function does.
        label->setFont(font);
        label->setText(c.text);
        EXPECT_EQ(sizeOfMultiLineLabel(*label), size) << c.text;
    }
}

TEST(TextSizeAdditionsTest, TextViewHeightIsWholePointsPlusEight)
{
    testsupport::TempHome home;
    const auto font = platform::Font::systemFont(15);
    const double line = sizeOfMultiLine("字", 300, font).height;
    // Exactly wide enough for two characters, so four of them need two lines.
    auto view = std::make_shared<platform::TextView>(Rect(0, 0, 2 * std::ceil(sizeOfMultiLine("字", 0, font).width), 40));
    view->setFont(font);
    struct Case {
        const char* version;
        std::string text;
        double height;
    };
    // Two lines are rounded up to whole points before the 8 is added, and an empty text leaves
    // just the 8. The 6.1 case gets the bare height of one line, neither rounded nor padded,
    // although its text would wrap.
    const Case cases[] = {
        { "8.1", "一二三四", std::ceil(2 * line) + 8 },
        { "8.1", "一二\n", std::ceil(2 * line) + 8 },
        { "8.1", "", 8 },
        // Systems up to 7.0 measured one line, as it came.
        { "6.1", "一二三四", line },
    };
    for (const auto& c : cases) {
        // The helper looks at the version when it measures, so this must come before the call.
        platform::Device::current().setSystemVersion(c.version);
        view->setText(c.text);
        EXPECT_NEAR(qrb_contentHeight(*view), c.height, 0.01) << c.version << " " << c.text;
    }
    // The device object is shared, so the version is put back for the tests that follow.
    platform::Device::current().setSystemVersion("10.3.3");
}

TEST(TextSizeAdditionsTest, HostileTextsAreMeasuredAndAnswered)
{
    testsupport::TempHome home;
    const auto font = platform::Font::systemFont(14);
    const double line = sizeOfMultiLine("字", 300, font).height;
    std::string huge;
    // Places a break at every 50th position: 49 characters and a break, 2,000 times over, which
    // adds up to the 100,000.
    for (int i = 0; i < 100000; ++i)
        huge += i % 50 == 49 ? "\n" : "字";
    platform::Device::current().setSystemVersion("10.3.3");
    // The text with a zero byte is built with its length, 3 + 1 + 3 = 7 bytes, because it would
    // otherwise end at the zero. The two after it are not valid UTF-8 and must still be measured.
    const std::string cases[] = {
        huge,
        // One word as wide as many lines breaks between characters.
        std::string(16000, 'a'),
        std::string("前\0后", 7),
        "\xED\xA0\x80 unpaired \xED\xB0\x80",
        "\xFF\xFE broken \xC3",
        std::string(20000, '\n'),
    };
    for (const auto& text : cases) {
        const Size size = sizeOfMultiLine(text, 320, font);
        EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
        // Holds even for the single word of 16,000 letters, which has to be broken to stay within
        // the width.
        EXPECT_LE(size.width, 320.01);
        EXPECT_GE(size.height, line - 0.5);
        auto view = std::make_shared<platform::TextView>(Rect(0, 0, 320, 100));
        view->setFont(font);
        view->setText(text);
        // The text view rounds the same text up and adds 8, so it can't come out smaller than the
        // bare measurement.
        EXPECT_GE(qrb_contentHeight(*view), size.height);
    }
    // 2,000 lines of 50 characters: no line is lost on the way.
    EXPECT_NEAR(sizeOfMultiLine(huge, 0, font).height, 2000 * line, 2000 * 0.01);
}

TEST(SearchBarCommonTest, OneColourViewInFrontOfTheBarsBackground)
{
    testsupport::TempHome home;
    auto bar = std::make_shared<platform::SearchBar>(Rect(0, 64, 375, 44));
    // The bar keeps its background and its field inside this first subview, so the colour view is
    // looked for there and not in the bar itself.
    auto container = bar->subviews().front();
    // Reads the subviews afresh at each call, so it can be used again after every change.
    auto colourViews = [&] {
        std::vector<std::shared_ptr<platform::View>> out;
        for (auto& v : container->subviews())
            if (v->tag() == kSearchBarColorViewTag)
                out.push_back(v);
        return out;
    };

    // Colours the bar twice in a row: the second call must replace the first view, not add
    // another. The single view and its pixel colour below confirm both.
    insertBGColor(*bar, platform::Color::rgb(240, 240, 240));
    insertBGColor(*bar, platform::Color::rgb(26, 179, 148));
    auto views = colourViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(container->subviews()[0]->className(), "SearchBarBackground");
    EXPECT_EQ(container->subviews()[1], views[0]);
    // Starts 20 points above the bar and ends at its lower edge: 20 + 44 = 64 high.
    EXPECT_EQ(views[0]->frame(), Rect(0, -20, 375, 64));
    auto image = std::static_pointer_cast<platform::ImageView>(views[0])->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size { 375, 64 }));
    EXPECT_EQ(image->colorAt(10, 50), platform::Color::rgb(26, 179, 148));
    // The field still shows in front of the colour.
    EXPECT_GT(std::find(container->subviews().begin(), container->subviews().end(), bar->searchField())
            - container->subviews().begin(), 1);

    // Passing no colour takes the view away and puts nothing in its place.
    insertBGColor(*bar, std::nullopt);
    EXPECT_TRUE(colourViews().empty());

    // Without the bar's background view the colour goes behind everything.
    container->subviews()[0]->removeFromSuperview();
    insertBGColor(*bar, platform::Color::rgb(255, 0, 0));
    // The size is asserted first because the next line takes the first element.
    ASSERT_EQ(colourViews().size(), 1u);
    EXPECT_EQ(container->subviews()[0], colourViews()[0]);
}
