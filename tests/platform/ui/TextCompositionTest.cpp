/*
 * Replays the steps of a Chinese keyboard against a text field and a text view, and compares the
 * text and the marked range after each step with a table. One fixture method plays a table row; it
 * takes the input once as a view, to put it on the screen, and once as a text input, to read its
 * mark. Both kinds of input carry the same length check, hooked up by a control event for the
 * field and by a delegate for the view, so the expected texts already include its cuts. The last
 * test looks at a composition that is refused or replaced.
 */
#include "ScreenFixture.h"

#include "platform/foundation/Utf16.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <functional>

using namespace platform;

namespace {

// A length check of four UTF-16 units written as screens write it: on every
// change, but not while an input method still holds marked text.
struct CutAtFour : TextViewDelegate {
    std::vector<bool> markedAtChange;
    void check(TextInput& input, const std::string& text, const std::function<void(std::string)>& set)
    {
        // Logged whether or not a cut follows, so a test can prove that the check also ran while
        // text was marked.
        markedAtChange.push_back(input.hasMarkedText());
        // 客户名zhang is eight units and must stay whole until a candidate is chosen; a cut before
        // that would replace the text under the input method.
        if (!input.hasMarkedText() && utf16Length(text) > 4)
            set(utf16Substr(text, 0, 4));
    }
    void textViewDidChange(TextView& view) override
    {
        check(view, view.text(), [&](std::string t) { view.setText(std::move(t)); });
    }
};

// One step a user takes with a Chinese keyboard.
enum class Step { Compose, Type, Back, Confirm, Resign };
struct Action {
    Step step;
    std::string text;
    // The whole text after the step, with any cut already made.
    std::string expectText;
    // Start and length in UTF-16 units; no value means that nothing is marked.
    std::optional<TextRange> expectMarked;
};

struct Case {
    const char* name;
    std::string start;
    std::vector<Action> actions;
};

// A Chinese character here is one unit, so after 客户名 the mark for zhang is { 3, 5 }. Choosing 张三
// gives five units, and the check cuts them to 客户名张.
const std::vector<Case> kCases = {
    { "a candidate chosen replaces the pinyin",
      "",
      { { Step::Compose, "n", "n", TextRange { 0, 1 } },
        { Step::Compose, "ni", "ni", TextRange { 0, 2 } },
        { Step::Type, "你", "你", std::nullopt } } },
    { "a cut waits while composing and acts at the choice",
      "客户名",
      { { Step::Compose, "zhang", "客户名zhang", TextRange { 3, 5 } },
        { Step::Type, "张三", "客户名张", std::nullopt } } },
    { "text kept as shown is cut when confirmed",
      "abc",
      { { Step::Compose, "de", "abcde", TextRange { 3, 2 } }, { Step::Confirm, "", "abcd", std::nullopt } } },
    { "backspace while composing takes from the marked text only",
      "甲",
      { { Step::Compose, "ni", "甲ni", TextRange { 1, 2 } },
        { Step::Back, "", "甲n", TextRange { 1, 1 } },
        { Step::Back, "", "甲", std::nullopt },
        { Step::Back, "", "", std::nullopt } } },
    { "leaving the input confirms the composition",
      "ab",
      { { Step::Compose, "hao", "abhao", TextRange { 2, 3 } }, { Step::Resign, "", "abha", std::nullopt } } },
};

} // namespace

class TextComposition : public ScreenFixture {
protected:
    void SetUp() override
    {
        root = std::make_shared<ViewController>();
        show(root);
    }

    // An ASSERT that fails in here returns from this method alone, so the caller's loop goes on
    // with the next case.
    void run(const std::shared_ptr<View>& input, const Case& c, const std::function<std::string()>& text,
             TextInput& composer)
    {
        SCOPED_TRACE(c.name);
        root->view()->addSubview(input);
        // The steps below name no input, so this one has to be the driver's target first. Typing
        // an empty string does that and leaves the starting text as it is.
        ASSERT_TRUE(driver.typeInto(input, ""));
        for (const auto& a : c.actions) {
            switch (a.step) {
            case Step::Compose: EXPECT_TRUE(driver.compose(a.text)); break;
            case Step::Type: EXPECT_TRUE(driver.type(a.text)); break;
            // The mark shrinks first: 甲ni becomes 甲n, then 甲 without a mark, and the next step
            // takes 甲 itself.
            case Step::Back: composer.deleteBackward(); break;
            case Step::Confirm: EXPECT_TRUE(driver.confirmComposition()); break;
            case Step::Resign: input->resignFirstResponder(); break;
            }
            EXPECT_EQ(text(), a.expectText);
            EXPECT_EQ(composer.markedTextRange(), a.expectMarked);
            EXPECT_EQ(composer.hasMarkedText(), a.expectMarked.has_value());
        }
        // The next case brings its own input and should not share the screen with this one.
        input->removeFromSuperview();
    }

    std::shared_ptr<ViewController> root;
};

TEST_F(TextComposition, ATextFieldCutsOnlyWhatIsConfirmed)
{
    for (const auto& c : kCases) {
        auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
        field->setText(c.start);
        auto checker = std::make_shared<CutAtFour>();
        // The handler refers to this turn's field and checker, so it is valid only until the turn
        // ends; run has played the steps and taken the field off the screen by then.
        field->addTarget(ControlEvent::EditingChanged, [&](Control&) {
            checker->check(*field, field->text(), [&](std::string t) { field->setText(std::move(t)); });
        });
        run(field, c, [&] { return field->text(); }, *field);
    }
}

TEST_F(TextComposition, ATextViewCutsOnlyWhatIsConfirmed)
{
    for (const auto& c : kCases) {
        auto view = std::make_shared<TextView>(Rect(20, 100, 300, 80));
        // Set before the delegate, so the starting text adds nothing to the checker's log.
        view->setText(c.start);
        auto checker = std::make_shared<CutAtFour>();
        view->setDelegate(checker);
        run(view, c, [&] { return view->text(); }, *view);
        // Each composing step was a change the delegate saw as marked.
        EXPECT_NE(std::find(checker->markedAtChange.begin(), checker->markedAtChange.end(), true),
                  checker->markedAtChange.end());
    }
}

// A delegate that refuses the marked text leaves the earlier composition as it
// was; setting text drops the composition.
TEST_F(TextComposition, RefusedOrReplacedCompositionLeavesNoStaleMark)
{
    struct Refuse : TextFieldDelegate {
        bool refuse = false;
        bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string&) override { return !refuse; }
    };
    auto refuse = std::make_shared<Refuse>();
    auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    field->setDelegate(refuse);
    root->view()->addSubview(field);
    ASSERT_TRUE(driver.typeInto(field, "a"));
    ASSERT_TRUE(driver.compose("x"));
    refuse->refuse = true;
    // True although the delegate refuses: the result does not tell whether the text changed. The
    // text stays ax, with the one unit x marked at 1.
    EXPECT_TRUE(driver.compose("xi"));
    EXPECT_EQ(field->text(), "ax");
    EXPECT_EQ(field->markedTextRange(), (TextRange { 1, 1 }));
    field->setText("新");
    EXPECT_FALSE(field->hasMarkedText());
    // With the mark gone there is nothing left to confirm, and the driver answers false.
    EXPECT_FALSE(driver.confirmComposition());
}
