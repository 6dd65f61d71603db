/*
 * Holds text fields and text views to a maximum length under typing, pasting, input-method
 * composition and direct delegate calls. An input is registered either with qrb_setMaxLength(),
 * which warns by toast, or with regiterTextViewOrField(), which takes a change block and a warning
 * block. The shared delegator then refuses an insertion before it lands, or cuts text that has
 * already arrived. Lengths are in UTF-16 units. The last test leaves limits aside and covers the
 * underlined field and the search for the focused view.
 */
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBMaximumLength.h"
#include "SDK/customViews/OASeparatorView.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "SDK/customViews/textLimits/QRBTextLengthDelegator.h"
#include "SDK/customViews/textLimits/ViewFocus.h"

#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using platform::Rect;

namespace {

class LengthLimitTest : public apptest::AppTest {
protected:
    LengthLimitTest()
    {
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(field);
        root->view()->addSubview(textView);
        driver.settle();
    }
    // Toasts do not belong to the fixture, so one left showing could be found by the next test.
    // The window and clock still exist while this body runs.
    ~LengthLimitTest() override { AlertBox::removeBoxes(); }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::TextField> field = std::make_shared<platform::TextField>(Rect(20, 100, 300, 40));
    std::shared_ptr<platform::TextView> textView = std::make_shared<platform::TextView>(Rect(20, 200, 300, 120));
    platform::testing::ScreenDriver driver { window };
};

// Overrides nothing; a test needs it just as a different delegate that registration must replace.
class OtherFieldDelegate : public platform::TextFieldDelegate { };

} // namespace

// Typed a character at a time: a character that would pass the limit is
// refused, counting as the product counts (an emoji outside the basic plane
// is two units, a Chinese character or a letter one).
TEST_F(LengthLimitTest, TypingStopsAtTheCharacterThatWouldPassTheLimit)
{
    struct Case {
        const char* name;
        int maxLength;
        std::string start;
        std::string typed;
        std::string expected;
        // Whether the toast must be showing after the typing, not how often it appeared.
        bool warned;
    } cases[] = {
        { "letters up to the limit", 5, "", "abcdefg", "abcde", true },
        { "Chinese count one each", 4, "", "企信工作台", "企信工作", true },
        { "one more fits exactly", 30, std::string(29, 'x'), "好", std::string(29, 'x') + "好", false },
        { "emoji with one unit left", 3, "ab", "😀", "ab", true },
        { "emoji with two units left", 4, "ab", "😀", "ab😀", false },
        { "emoji after Chinese", 5, "", "你好😀😀", "你好😀", true },
        { "a later short character still fits", 3, "ab", "😀c", "abc", true },
        { "zero accepts nothing", 0, "", "a", "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A toast left from an earlier row would spoil a row that expects none: two rows share the
        // maximum 4, and so the same text, but just the first of them warns.
        AlertBox::removeBoxes();
        // Text set from code is not checked. The row starting with 29 letters is set while the
        // previous row's maximum of 4 is still registered, and it stays whole.
        field->setText(c.start);
        qrb_setMaxLength(field, c.maxLength);
        // With maximum 3 and "ab" in place, the emoji would make 2 + 2 = 4 and is refused; the "c"
        // typed after it makes 3 and is taken. One refusal does not block later input.
        ASSERT_TRUE(driver.typeInto(field, c.typed));
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_LE(platform::utf16Length(field->text()), static_cast<std::size_t>(c.maxLength));
        const std::string warning = "最多输入" + std::to_string(c.maxLength) + "个字";
        EXPECT_EQ(driver.isShown(warning), c.warned);
        field->resignFirstResponder();
    }
}

TEST_F(LengthLimitTest, RefusedPasteWarnsWithTheMaximumForOneSecond)
{
    field->setText(std::string(29, 'x'));
    qrb_setMaxLength(field, 30);
    ASSERT_TRUE(driver.tap(field));
    field->insertText("两字");  // a paste arrives as one insertion
    // 29 + 2 = 31 passes 30, so the insertion is refused as a whole, although its first character
    // alone would fit.
    EXPECT_EQ(field->text(), std::string(29, 'x'));
    EXPECT_EQ(driver.toastText(), "最多输入30个字");
    clock.advance(1.0);
    clock.advance(0.3);
    EXPECT_FALSE(driver.isShown("最多输入30个字"));

    // A replaced selection counts what goes out: 5 units out, 3 in.
    field->setText(std::string(30, 'y'));
    field->setSelectedRange({ 10, 5 });
    field->insertText("abc");
    // A full field still accepts this, because the length is judged after the replacement: 30 - 5
    // + 3 = 28.
    EXPECT_EQ(platform::utf16Length(field->text()), 28u);

    // Another warning text, filled with the maximum.
    qrb_setMaxLength(field, 28, "标题最多%d字");
    // The field already holds 28 units and the new maximum is 28, so one more letter is refused.
    // The maximum takes the place of %d in the text.
    field->insertText("z");
    EXPECT_EQ(driver.toastText(), "标题最多28字");
}

TEST_F(LengthLimitTest, BlocksRunInOrderAndOnEveryDecision)
{
    std::vector<std::string> calls;
    QRBTextLengthDelegator::regiterTextViewOrField(field, 2, [&] { calls.push_back("change"); },
                                                  [&] { calls.push_back("warning"); });
    ASSERT_TRUE(driver.typeInto(field, "abc"));
    EXPECT_EQ(field->text(), "ab");
    // "a" and "b" each report a change. "c" is refused with a warning, and the change block runs
    // after it even though the text stayed the same.
    EXPECT_EQ(calls, (std::vector<std::string> { "change", "change", "warning", "change" }));
}

TEST_F(LengthLimitTest, TextViewRefusesAWholePasteAndCutsAnOverlongChange)
{
    textView->setText(std::string(498, 'x'));
    qrb_setMaxLength(textView, 500);
    ASSERT_TRUE(driver.tap(textView));
    // 498 + 3 = 501 is one unit too many.
    textView->insertText("一二三");
    EXPECT_EQ(textView->text(), std::string(498, 'x')) << "refused whole, not cut";
    EXPECT_EQ(driver.toastText(), "最多输入500个字");

    // Text that arrives past the limit anyway (an input method finishing its
    // composition) is cut to the maximum, then warned about and reported.
    std::vector<std::string> calls;
    // This replaces the maximum of 500 and its toast with a maximum of 4 and two blocks.
    QRBTextLengthDelegator::regiterTextViewOrField(textView, 4, [&] { calls.push_back("change"); },
                                                  [&] { calls.push_back("warning"); });
    textView->setText("工作😀汇报");
    // Called by hand because setText() does not reach the delegator: the list below holds just the
    // one pair of calls from here.
    QRBTextLengthDelegator::sharedInstance()->textViewDidChange(*textView);
    // The two characters and the emoji make 1 + 1 + 2 = 4, so the cut falls right after the emoji.
    EXPECT_EQ(textView->text(), "工作😀");
    EXPECT_EQ(calls, (std::vector<std::string> { "warning", "change" }));
    // An emoji is never cut in half.
    textView->setText("工作工😀");
    QRBTextLengthDelegator::sharedInstance()->textViewDidChange(*textView);
    // The text is 3 + 2 = 5 units long, and a cut at 4 would split the emoji's surrogate pair. The
    // test asks for valid text within the limit, not for one exact result.
    EXPECT_TRUE(platform::isValidUtf8(textView->text()));
    EXPECT_LE(platform::utf16Length(textView->text()), 4u);
}

// An input method shows pinyin before the characters: the composition goes
// on past the limit unchecked, and what it confirms is cut to the maximum.
TEST_F(LengthLimitTest, AComposedTextIsCheckedOnlyOnceConfirmed)
{
    struct Case {
        const char* name;
        int maxLength;
        const char* committed;  // nullptr: the composition is kept as shown
        std::string expected;
        bool warned;
    };
    const Case cases[] = {
        { "the characters fit", 4, "中国", "工作中国", false },
        { "the characters pass the limit", 3, "中国", "工作中", true },
        { "the pinyin kept as shown", 4, nullptr, "工作zh", true },
    };
    for (const bool inField : { true, false }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inField ? " (field)" : " (text view)"));
            AlertBox::removeBoxes();
            std::shared_ptr<platform::View> input = inField ? std::static_pointer_cast<platform::View>(field) : textView;
            // The input is held as a plain view; the cast reaches its text-input interface and
            // would give null for a view without one.
            auto& text = *dynamic_cast<platform::TextInput*>(input.get());
            auto shown = [&] { return inField ? field->text() : textView->text(); };
            if (inField)
                field->setText("工作");
            else
                textView->setText("工作");
            int changes = 0;
            int warnings = 0;
            // The blocks refer to counters local to this turn of the loop, so the registration has
            // to be removed before the turn ends.
            QRBTextLengthDelegator::regiterTextViewOrField(input, c.maxLength, [&] { ++changes; }, [&] { ++warnings; });
            ASSERT_TRUE(driver.tap(input));
            for (const char* step : { "z", "zh", "zho", "zhon", "zhong", "zhongg", "zhonggu", "zhongguo" })
                ASSERT_TRUE(driver.compose(step));
            // Each step replaces the one before. The last leaves 2 + 8 = 10 units, well past
            // either maximum.
            EXPECT_EQ(shown(), "工作zhongguo") << "composing goes on past the limit";
            EXPECT_EQ(warnings, 0);
            if (c.committed) {
                // The committed characters take the place of the pinyin: two plus two fit a
                // maximum of 4, while a maximum of 3 cuts the last one.
                text.insertText(c.committed);  // the input method commits its choice at once
            } else {
                // The composition shrinks to three letters and is then confirmed as it stands: 2 +
                // 3 = 5 passes 4, so one letter is cut.
                ASSERT_TRUE(driver.compose("zho"));
                ASSERT_TRUE(driver.confirmComposition());
            }
            driver.settle();
            EXPECT_EQ(shown(), c.expected);
            EXPECT_FALSE(text.hasMarkedText());
            EXPECT_EQ(warnings, c.warned ? 1 : 0);
            // Eight steps are composed in each case. Committing or confirming may add further
            // changes, hence a lower bound.
            EXPECT_GE(changes, 8) << "each step of the composition is a change";
            input->resignFirstResponder();
            QRBTextLengthDelegator::unRegiterTextViewOrField(input);
        }
    }
}

// Registering again replaces the entry: one cut, one warning.
TEST_F(LengthLimitTest, ARegisteredAgainFieldCutsAConfirmedCompositionOnce)
{
    int warnings = 0;
    // The change block is left empty, and the delegator must cope with that as the composition
    // changes the text.
    for (int i = 0; i < 3; ++i)
        QRBTextLengthDelegator::regiterTextViewOrField(field, 2, {}, [&] { ++warnings; });
    ASSERT_TRUE(driver.tap(field));
    for (const char* step : { "g", "go", "gongzuo" })
        ASSERT_TRUE(driver.compose(step));
    field->insertText("工作台");
    EXPECT_EQ(field->text(), "工作");
    EXPECT_EQ(warnings, 1);
    QRBTextLengthDelegator::unRegiterTextViewOrField(field);
    for (const char* step : { "g", "go", "gongzuo" })
        ASSERT_TRUE(driver.compose(step));
    // Unregistering did not end editing, so the composition goes into the same field: 2 + 3 = 5
    // units, none of them cut.
    field->insertText("工作台");
    EXPECT_EQ(field->text(), "工作工作台") << "no longer held to a maximum";
}

TEST_F(LengthLimitTest, RegistrationReplacesTheDelegateAndDiesWithTheView)
{
    auto other = std::make_shared<OtherFieldDelegate>();
    field->setDelegate(other);
    qrb_setMaxLength(field, 3);
    auto shared = QRBTextLengthDelegator::sharedInstance();
    // The delegator serves both fields and text views, so it is cast to the field's delegate type
    // before the comparison.
    EXPECT_EQ(field->delegate(), std::static_pointer_cast<platform::TextFieldDelegate>(shared));
    EXPECT_TRUE(shared->registered(field.get()));
    EXPECT_EQ(shared->maxLengthForTextViewOrField(field.get()), 3);

    // Only inputs can be registered.
    auto label = std::make_shared<platform::Label>();
    QRBTextLengthDelegator::regiterTextViewOrField(label, 3, nullptr, nullptr);
    EXPECT_FALSE(shared->registered(label.get()));

    QRBTextLengthDelegator::unRegiterTextViewOrField(field);
    EXPECT_FALSE(shared->registered(field.get()));
    // The delegate is cleared; the one set before registration does not come back.
    EXPECT_EQ(field->delegate(), nullptr);
    // An unregistered view answers 0, the same as a real maximum of zero. Use registered() to tell
    // the two apart.
    EXPECT_EQ(shared->maxLengthForTextViewOrField(field.get()), 0);

    auto shortLived = std::make_shared<platform::TextField>();
    const platform::View* address = shortLived.get();
    qrb_setMaxLength(shortLived, 3);
    // Drops the last reference. The registration must not keep the view alive, and the saved
    // address serves just as a lookup key afterwards.
    shortLived.reset();
    EXPECT_FALSE(shared->registered(address));
}

TEST_F(LengthLimitTest, UnderlineTurnsBlueWhileEditingAndFocusIsFoundInNestedViews)
{
    auto underlined = std::make_shared<QRBTextFieldWithSeparator>(Rect(20, 10, 300, 40));
    auto nested = std::make_shared<platform::View>(Rect(0, 350, 375, 200));
    nested->addSubview(underlined);
    root->view()->addSubview(nested);
    driver.settle();
    // The line starts 5 points below the 40-point field and is half a point thick.
    EXPECT_EQ(underlined->separator()->frame(), Rect(0, 45, 300, 0.5));
    EXPECT_EQ(underlined->separator()->seperatorColor(), platform::Color::hex(0xBFBFBF));
    EXPECT_EQ(getFocus(root->view()), nullptr);

    ASSERT_TRUE(driver.tap(underlined));
    EXPECT_EQ(underlined->separator()->seperatorColor(), platform::Color::hex(0x289BF0));
    // The search starts at the root view and has to go down through the nested container.
    EXPECT_EQ(getFocus(root->view()), underlined);

    ASSERT_TRUE(driver.tap(textView));
    EXPECT_EQ(underlined->separator()->seperatorColor(), platform::Color::hex(0xBFBFBF));
    EXPECT_EQ(getFocus(root->view()), textView);

    // Set while the text view has the focus, so the colour first shows at the next tap into the
    // field.
    underlined->setHighLightColorForSeparator(platform::Color::rgb(255, 0, 0));
    ASSERT_TRUE(driver.tap(underlined));
    EXPECT_EQ(underlined->separator()->seperatorColor(), platform::Color::rgb(255, 0, 0));
}
