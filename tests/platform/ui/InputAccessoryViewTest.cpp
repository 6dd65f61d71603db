/*
 * Checks a strip of controls attached to a text input: it sits directly above the keyboard or the
 * custom input view, counts towards the keyboard's height, and goes when its input loses focus.
 * Focus drives all of this: becoming first responder puts the strip into the window and posts the
 * keyboard notification, whose end-frame height the fixture records. The system keyboard height is
 * global state, so it is restored after each test.
 */
#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

class InputAccessoryViewTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        field = std::make_shared<TextField>(Rect(10, 100, 300, 30));
        plain = std::make_shared<TextField>(Rect(10, 140, 300, 30));
        root->view()->addSubview(field);
        root->view()->addSubview(plain);
        // The width of 100 is not kept: when shown, the strip is stretched to the window's width,
        // and only its height of 44 counts.
        strip = std::make_shared<View>(Rect(0, 0, 100, 44));
        key = std::make_shared<Button>(Rect(5, 5, 60, 34));
        key->addTarget(ControlEvent::TouchUpInside, [this](Control&) { ++taps; });
        strip->addSubview(key);
        field->setInputAccessoryView(strip);
        // The observer is registered under the fixture's address and its callback writes to the
        // fixture, so TearDown has to remove it before the fixture is destroyed.
        NotificationCenter::defaultCenter().addObserver(this, kKeyboardWillShowNotification,
            [this](const Notification& n) { announced.push_back(Keyboard::endFrame(n).height()); });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        Keyboard::setSystemKeyboardHeight(Keyboard::kHeight);
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<TextField> field;
    std::shared_ptr<TextField> plain;
    std::shared_ptr<View> strip;
    std::shared_ptr<Button> key;
    int taps = 0;
    std::vector<double> announced;  // the keyboard heights told to observers
};

// The strip stands on whatever is in the keyboard's place, is part of the
// keyboard frame the screens make room for, and takes taps.
TEST_F(InputAccessoryViewTest, TheStripRidesOnTopOfTheKeyboardOrTheInputView)
{
    struct Case {
        const char* name;
        double systemHeight;
        double inputViewHeight;  // 0: none
        double below;            // what stands under the strip
    };
    // With a system height of 0 the strip stands on the window's bottom edge, and a keyboard frame
    // 44 points high is still announced.
    const Case cases[] {
        { "system keyboard", Keyboard::kHeight, 0, Keyboard::kHeight },
        { "desktop keyboard covering nothing", 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the comparison below also proves that one focus announces
        // exactly one height.
        announced.clear();
        Keyboard::setSystemKeyboardHeight(c.systemHeight);
        ASSERT_TRUE(field->becomeFirstResponder());
        const double height = window->bounds().height();
        EXPECT_EQ(window->shownAccessoryView(), strip);
        EXPECT_EQ(strip->superview().get(), window.get());
        EXPECT_EQ(strip->frame(), Rect(0, height - c.below - 44, window->bounds().width(), 44));
        EXPECT_EQ(window->keyboardFrame(), Rect(0, height - c.below - 44, window->bounds().width(), c.below + 44));
        EXPECT_EQ(announced, std::vector<double> { c.below + 44 });
        const int before = taps;
        ASSERT_TRUE(driver.tap(key));
        EXPECT_EQ(taps, before + 1);
        ASSERT_TRUE(field->resignFirstResponder());
        EXPECT_FALSE(window->shownAccessoryView());
        EXPECT_FALSE(strip->superview());
    }
}

TEST_F(InputAccessoryViewTest, TheStripStandsOnAnInputViewAndLeavesWithItsField)
{
    auto text = std::make_shared<TextView>(Rect(10, 200, 300, 60));
    root->view()->addSubview(text);
    auto board = std::make_shared<View>(Rect(0, 0, 375, 220));
    text->setInputView(board);
    // The same strip is already set on the field; two inputs can share it here because it is shown
    // only for the one that has focus.
    text->setInputAccessoryView(strip);
    ASSERT_TRUE(text->becomeFirstResponder());
    const double height = window->bounds().height();
    EXPECT_EQ(board->frame().y(), height - 220);
    EXPECT_EQ(strip->frame().y(), height - 220 - 44);
    EXPECT_EQ(announced.back(), 264);

    // Another field without a strip takes the focus while the keyboard stays.
    ASSERT_TRUE(plain->becomeFirstResponder());
    EXPECT_FALSE(window->shownAccessoryView());
    EXPECT_FALSE(strip->superview());
    // The keyboard stays up, yet its changed height is announced again: first 220 + 44 = 264, now
    // the keyboard without a strip.
    EXPECT_EQ(announced.back(), Keyboard::kHeight);
    // And back to one with it.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(window->shownAccessoryView(), strip);
    EXPECT_EQ(strip->frame().y(), height - Keyboard::kHeight - 44);
}

} // namespace
