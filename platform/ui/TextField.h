#pragma once
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    // Returning false refuses the edit (typing, deleting, pasting).
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
// What the edit menu may offer on a text input.
enum class EditAction { Cut, Copy, Paste, Select, SelectAll, Delete };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// One line of editable text. A tap makes it first responder (the keyboard
// comes up); typed text goes through the delegate, which may refuse it; the
// control sends EditingDidBegin/Changed/DidEnd and posts the text
// notifications with itself as object.
class TextField : public Control, public TextInput {
public:
    explicit TextField(Rect frame = {});
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Programmatic: no delegate question, no change event.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    Color placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(Color color) { placeholderColor_ = color; }
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode mode) { clearMode_ = mode; }
    std::shared_ptr<View> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode mode) { leftMode_ = mode; setNeedsLayout(); }
    std::shared_ptr<View> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode mode) { rightMode_ = mode; setNeedsLayout(); }
    std::shared_ptr<View> inputAccessoryView() const override { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessory_ = std::move(view); }

    bool isEditing() const { return editing_; }
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range);

    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    // Clear button: asks the delegate, then empties the text.
    void clear();

    // Whether the edit menu offers the action now: paste with text on the
    // pasteboard, cut/copy/delete with a selection (not of a secure text),
    // select/select-all with text.
    virtual bool canPerformAction(EditAction action) const;
    // Where the caret shows for a UTF-16 position of the text; an empty
    // rectangle shows none.
    virtual Rect caretRectForPosition(std::size_t position) const;

    // --- TextInput ---
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void pressReturn() override;
    bool hasText() const override { return !text_.empty(); }
    void setMarkedText(std::string_view text) override;
    void unmarkText() override;
    std::optional<TextRange> markedTextRange() const override { return marked_; }

    // --- Responder ---
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool isTextInput() const override { return true; }
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void drawContent(Canvas& canvas) const override;
    Rect textRect() const;

protected:
    void tapped(const Touch& touch) override;
    void describe(std::string& line) const override;

private:
    // `marks`: the new text stays marked (composition goes on).
    bool replace(TextRange range, const std::string& with, bool marks = false);
    void postChange();
    std::string shownText() const;

    std::string text_;
    std::string placeholder_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::black();
    Color placeholderColor_ = Color::white(0.7);
    TextAlignment alignment_ = TextAlignment::Natural;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
    TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> rightView_;
    std::shared_ptr<View> accessory_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    TextRange selection_;
    std::optional<TextRange> marked_;
    bool secure_ = false;
    bool editing_ = false;
};

} // namespace platform
