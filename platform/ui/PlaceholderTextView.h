#pragma once
#include <memory>
#include <string>

#include "platform/ui/TextView.h"

namespace platform {

class Label;

// A text view that shows a grey hint while it holds no text, in its own font
// at the text's inset.
class PlaceholderTextView : public TextView {
public:
    explicit PlaceholderTextView(Rect frame = {});
    ~PlaceholderTextView() override;

    const std::string& placeholder() const;
    void setPlaceholder(std::string text);
    Color placeholderColor() const;
    void setPlaceholderColor(Color color);
    // The hint shows only while the text is empty.
    bool isPlaceholderShown() const;

    // TextView::setText and setFont hidden on purpose: the hint follows the
    // new text and shows in the text's font.
    void setText(std::string text);
    void setFont(Font font);
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void layoutSubviews() override;

private:
    void updatePlaceholder();

    std::shared_ptr<Label> placeholderLabel_;
};

} // namespace platform
