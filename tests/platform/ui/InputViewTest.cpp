#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

class InputViewTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
        text = std::make_shared<TextView>(Rect(10, 600, 300, 30));
        root->view()->addSubview(text);
        NotificationCenter::defaultCenter().addObserver(this, kKeyboardWillShowNotification,
            [this](const Notification& n) { shown.push_back(Keyboard::endFrame(n).height()); });
        NotificationCenter::defaultCenter().addObserver(this, kKeyboardWillHideNotification,
            [this](const Notification&) { shown.push_back(0); });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<TextView> text;
    std::vector<double> shown;  // the keyboard heights announced; 0 for a hide
};

TEST_F(InputViewTest, ABoardTakesTheKeyboardsPlaceAtItsOwnHeight)
{
    auto board = std::make_shared<View>(Rect(0, 0, 375, 220));
    auto key = std::make_shared<Button>(Rect(10, 10, 60, 60));
    int taps = 0;
    key->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    board->addSubview(key);

    // Focus brings the system keyboard.
    ASSERT_TRUE(text->becomeFirstResponder());
    // Swapped while focused: reloading tells the new height and shows the board.
    text->setInputView(board);
    text->reloadInputViews();
    EXPECT_EQ(window->shownInputView(), board);
    EXPECT_EQ(board->frame(), Rect(0, window->bounds().height() - 220, window->bounds().width(), 220));
    EXPECT_EQ(window->keyboardFrame().height(), 220);
    ASSERT_TRUE(driver.tap(key));
    EXPECT_EQ(taps, 1);

    // A board of buttons keeps the focus with the text not editable; typing
    // goes nowhere then.
    text->setEditable(false);
    EXPECT_TRUE(text->isFirstResponder());
    driver.type("x");
    EXPECT_EQ(text->text(), "");

    // Back to the system keyboard, then everything closes.
    text->setEditable(true);
    text->setInputView(nullptr);
    text->reloadInputViews();
    EXPECT_FALSE(window->shownInputView());
    EXPECT_FALSE(board->superview());
    ASSERT_TRUE(text->resignFirstResponder());
    EXPECT_EQ(shown, (std::vector<double> { Keyboard::kHeight, 220, Keyboard::kHeight, 0 }));

    // Becoming first responder with a board shows the board at once; a text
    // view that cannot be edited and has none cannot take the focus.
    text->setInputView(board);
    text->setEditable(false);
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_EQ(window->shownInputView(), board);
    EXPECT_EQ(shown.back(), 220);
    text->setInputView(nullptr);
    text->resignFirstResponder();
    EXPECT_FALSE(text->becomeFirstResponder());
    // Reloading when not first responder changes nothing.
    const auto announced = shown.size();
    text->reloadInputViews();
    EXPECT_EQ(shown.size(), announced);
}

} // namespace
