#pragma once
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    // Returning false refuses the edit.
    virtual bool textViewShouldChangeText(TextView&, TextRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual void textViewDidChange(TextView&) { }
    virtual void textViewDidChangeSelection(TextView&) { }
};

constexpr const char* kTextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
constexpr const char* kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Multi-line editable (or read-only) text that scrolls. Return inserts a
// line break through the same delegate question as typing.
class TextView : public ScrollView, public TextInput {
public:
    explicit TextView(Rect frame = {});
    ~TextView() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    // Extra points between the lines of the text (the paragraph style's line
    // spacing of an attributed text).
    double lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(double points);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(EdgeInsets inset);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range);
    bool isEditing() const { return editing_; }
    std::shared_ptr<View> inputAccessoryView() const override { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessory_ = std::move(view); }
    // Shown in the keyboard's place, at its own height; takes effect when the
    // view next becomes first responder or reloads its input views. A view
    // with one stays first responder while not editable (text cannot be typed
    // then), as a board of buttons needs.
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }

    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    // --- TextInput ---
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void pressReturn() override { insertText("\n"); }
    bool hasText() const override { return !text_.empty(); }
    void setMarkedText(std::string_view text) override;
    void unmarkText() override;
    std::optional<TextRange> markedTextRange() const override { return marked_; }

    bool canBecomeFirstResponder() const override { return editable_ || (selectable_ && inputView_); }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool isTextInput() const override { return editable_; }
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void touchesEnded(const std::vector<Touch>& touches) override;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    // `marks`: the new text stays marked (composition goes on).
    bool replace(TextRange range, const std::string& with, bool marks = false);
    void postChange();
    void updateContentSize();
    AttributedString spacedText() const;

    std::string text_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    double lineSpacing_ = 0;
    EdgeInsets inset_ { 8, 5, 8, 5 };
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    TextRange selection_;
    std::optional<TextRange> marked_;
    std::weak_ptr<TextViewDelegate> delegate_;
    std::shared_ptr<View> accessory_;
    std::shared_ptr<View> inputView_;
    bool editable_ = true;
    bool selectable_ = true;
    bool editing_ = false;
};

} // namespace platform
