/*
 * Checks which edit actions a text field offers for a given text, selection, state and pasteboard,
 * and where its caret stands. The first test walks a table and makes a new field for each row,
 * while the pasteboard is one shared object that each row has to set or clear. The second compares
 * the caret's rectangle at several positions, then gives the field focus, renders it and reads a
 * single pixel.
 */
#include "ScreenFixture.h"

#include "platform/foundation/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewRenderer.h"

using platform::EditAction;
using platform::Rect;

namespace {
class TextFieldEditMenu : public ScreenFixture { };
}

TEST_F(TextFieldEditMenu, OffersWhatTheFieldAndPasteboardAllow)
{
    struct Case {
        const char* name;
        // No value makes the row clear the pasteboard instead of setting a string.
        std::optional<std::string> pasteboard;
        std::string text;
        platform::TextRange selection;
        bool secure, enabled;
        // The expected answers; erase is compared with EditAction::Delete.
        bool cut, copy, paste, select, selectAll, erase;
    };
    // The secure row differs from the plain selection just in cut and copy, the two actions that
    // would put the hidden text on the pasteboard. The disabled field offers nothing, even with
    // text there to paste.
    const Case cases[] = {
        { "empty field, empty pasteboard", std::nullopt, "", { 0, 0 }, false, true, false, false, false, false, false, false },
        { "text on the pasteboard", "粘贴", "", { 0, 0 }, false, true, false, false, true, false, false, false },
        { "text without selection", std::nullopt, "abc", { 3, 0 }, false, true, false, false, false, true, true, false },
        { "a selection", "x", "abc", { 0, 2 }, false, true, true, true, true, true, true, true },
        { "a secure selection", "x", "abc", { 0, 2 }, true, true, false, false, true, true, true, true },
        { "a disabled field", "x", "", { 0, 0 }, false, false, false, false, false, false, false, false },
    };
    for (auto& c : cases) {
        if (c.pasteboard)
            platform::Pasteboard::general().setString(*c.pasteboard);
        else
            platform::Pasteboard::general().clear();
        auto field = std::make_shared<platform::TextField>(Rect(0, 0, 200, 30));
        field->setText(c.text);
        // Follows setText because the range counts within that text: { 3, 0 } is a caret behind
        // abc with nothing selected.
        field->setSelectedRange(c.selection);
        field->setSecureTextEntry(c.secure);
        field->setEnabled(c.enabled);
        EXPECT_EQ(field->canPerformAction(EditAction::Cut), c.cut) << c.name;
        EXPECT_EQ(field->canPerformAction(EditAction::Copy), c.copy) << c.name;
        EXPECT_EQ(field->canPerformAction(EditAction::Paste), c.paste) << c.name;
        EXPECT_EQ(field->canPerformAction(EditAction::Select), c.select) << c.name;
        EXPECT_EQ(field->canPerformAction(EditAction::SelectAll), c.selectAll) << c.name;
        EXPECT_EQ(field->canPerformAction(EditAction::Delete), c.erase) << c.name;
    }
    // The last row leaves x on the shared pasteboard, where later tests would find it.
    platform::Pasteboard::general().clear();
}

TEST_F(TextFieldEditMenu, CaretFollowsThePositionAndIsDrawnWhileEditing)
{
    auto field = std::make_shared<platform::TextField>(Rect(20, 100, 200, 30));
    field->setText("12345");
    Rect start = field->caretRectForPosition(0);
    Rect middle = field->caretRectForPosition(2);
    Rect end = field->caretRectForPosition(5);
    EXPECT_EQ(start.x(), field->textRect().x());
    EXPECT_LT(start.x(), middle.x());
    EXPECT_LT(middle.x(), end.x());
    EXPECT_EQ(field->caretRectForPosition(99), end) << "past the end is the end";
    EXPECT_FALSE(end.isEmpty());

    auto root = std::make_shared<platform::ViewController>();
    show(root);
    root->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.settle();
    auto image = platform::ViewRenderer::render(*field, 2);
    // One point in from the caret's left edge at half its height, times the render scale of 2: a
    // caret at x 50 is read at pixel 102. The rectangle is that of position 5, so the caret has to
    // stand at the end of the text once the field has focus.
    platform::Color caret = image->colorAt(int((end.x() + 1) * 2), int(end.midY() * 2));
    EXPECT_EQ(caret, field->tintColor());
}
